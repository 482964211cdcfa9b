/*
 * Builds the commissioning report dialog and drives one report run at a time. Make collects the
 * checked station numbers, the PDF path and an optional journal period, creates a TReportJob and
 * starts a 5 ms timer. Each Tick hands the job a steady-clock time until the job finishes. Ended
 * then prints the job's data into an in-memory PDF and writes it through TAtomicFile. The job's
 * OnChanged callback feeds the progress bar and the status text. Close cancels an unfinished job
 * instead of closing, and the destructor does the same.
 */
#include "workspace/ReportDlg.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "model/CountText.h"
#include "controls/ViewHost.h"
#include "jobs/Journal.h"
#include "jobs/ReportJob.h"
#include "link/Inverters1.h"
#include "model/AtomicFile.h"
#include "model/SysData1.h"
#include "printing/ReportPrint.h"

namespace {

// Steady-clock milliseconds, so wall-clock changes do not disturb the job's timing; only
// differences between these values mean anything.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TReportDlg::TReportDlg(TViewHost* host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("ReportDlg"));
    setWindowTitle(QStringLiteral("Commissioning report"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Stations:"), this));
    stations_ = new QListWidget(this);
    stations_->setObjectName(QStringLiteral("ReportStations"));
    // With no system data the list stays empty, and Make then refuses to run.
    if (TSysData1* sys = host_->Sys())
        for (const auto& e : sys->ConnectedStations()) {
            auto* item = new QListWidgetItem(QString::fromStdString(e.text), stations_);
            // The station index goes in UserRole; Make reads it back as the number it passes to
            // the job.
            item->setData(Qt::UserRole, e.index);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    layout->addWidget(stations_);
    auto* form = new QFormLayout;
    since_ = new QLineEdit(this);
    since_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    until_ = new QLineEdit(this);
    until_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    form->addRow(QStringLiteral("Journal since:"), since_);
    form->addRow(QStringLiteral("Journal until:"), until_);
    auto* out = new QHBoxLayout;
    output_ = new QLineEdit(this);
    output_->setObjectName(QStringLiteral("ReportOutput"));
    browse_ = new QPushButton(QStringLiteral("Browse..."), this);
    out->addWidget(output_);
    out->addWidget(browse_);
    form->addRow(QStringLiteral("PDF file:"), out);
    layout->addLayout(form);
    bar_ = new QProgressBar(this);
    bar_->setValue(0);
    layout->addWidget(bar_);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    make_ = new QPushButton(QStringLiteral("&Make report"), this);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch();
    buttons->addWidget(make_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    timer_ = new QTimer(this);
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(make_, &QPushButton::clicked, this, [this] { Make(); });
    connect(close_, &QPushButton::clicked, this, [this] {
        // Close stops a run in progress; nothing is written then.
        if (job_ && !job_->Finished()) {
            job_->Cancel();
            timer_->stop();
            SetRunning(false);
            message_->setText(QStringLiteral("Cancelled: no report was written."));
            return;
        }
        reject();
    });
    // The default chooser is a non-native save dialog that appends .pdf when the name has no
    // suffix; an empty string means cancelled.
    ChoosePdf = [this](const QString& current) {
        QFileDialog dlg(this, QStringLiteral("Write commissioning report"), current);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("pdf"));
        dlg.setNameFilter(QStringLiteral("PDF document (*.pdf)"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    };
    resize(460, 420);
}

TReportDlg::~TReportDlg() {
    // Cancels the job before job_ is destroyed together with the dialog.
    if (job_ && !job_->Finished()) job_->Cancel();
}

void TReportDlg::Browse() {
    // A null ChoosePdf counts as cancelled, so the path stays unchanged.
    const QString f = ChoosePdf ? ChoosePdf(output_->text()) : QString();
    if (!f.isEmpty()) output_->setText(f);
}

void TReportDlg::SetRunning(bool on) {
    make_->setEnabled(!on);
    browse_->setEnabled(!on);
    stations_->setEnabled(!on);
    // While a run is on, Close reads Cancel; its handler tells the two cases apart by the job's
    // state, not by this text.
    close_->setText(on ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TReportDlg::Make() {
    std::vector<int> invNos;
    for (int i = 0; i < stations_->count(); ++i)
        if (stations_->item(i)->checkState() == Qt::Checked) invNos.push_back(stations_->item(i)->data(Qt::UserRole).toInt());
    if (invNos.empty()) {
        message_->setText(QStringLiteral("Check the stations of the report."));
        return;
    }
    // An empty path opens the chooser once; if the path is still empty afterwards, the run is
    // refused.
    if (output_->text().trimmed().isEmpty()) Browse();
    if (output_->text().trimmed().isEmpty()) {
        message_->setText(QStringLiteral("Choose the PDF file of the report."));
        return;
    }
    const QString sinceText = since_->text().trimmed(), untilText = until_->text().trimmed();
    std::optional<std::int64_t> since, until;
    // ParseTime gives an empty optional on a bad date; the assignment inside the condition both
    // stores the value and tests it. An empty field leaves its bound unset.
    if (!sinceText.isEmpty() && !(since = TJournal::ParseTime(sinceText.toStdString()))) {
        message_->setText(QStringLiteral("Journal since: not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM)."));
        return;
    }
    if (!untilText.isEmpty() && !(until = TJournal::ParseTime(untilText.toStdString(), true))) {
        message_->setText(QStringLiteral("Journal until: not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM)."));
        return;
    }
    // Example: a since text A and an until text B give "since A, until B"; only B gives "until B".
    std::string period;
    if (since) period = "since " + sinceText.toStdString();
    if (until) period += (period.empty() ? "until " : ", until ") + untilText.toStdString();
    TSysData1* sys = host_->Sys();
    TInverters1* inverters = host_->Inverters();
    // Returns without any message when the host has no system data or no inverters.
    if (!sys || !inverters) return;
    inverters->RetryPort();
    // Make is disabled while a run is on, so the job replaced here has already finished.
    job_ = std::make_unique<TReportJob>(*sys, *inverters, invNos, ReportLineOf(*sys));
    job_->SetJournal(JournalPath.empty() ? TJournal::DefaultPath() : JournalPath, since, until, period);
    job_->OnChanged = [this] {
        // max(1, Total) keeps the bar's range non-zero when the total is 0.
        bar_->setMaximum(std::max(1, job_->Total()));
        bar_->setValue(job_->Position());
        if (!job_->StatusText().empty()) message_->setText(QString::fromStdString(job_->StatusText()));
    };
    // Clearing these first means a failed run leaves Written empty and Pages at 0.
    written_.clear();
    pages_ = 0;
    SetRunning(true);
    // Tick comes before Start, so the job already has a current time when it starts.
    job_->Tick(NowMs());
    job_->Start();
    timer_->start();
}

void TReportDlg::Tick() {
    if (!job_) return;
    job_->Tick(NowMs());
    if (job_->Finished()) {
        timer_->stop();
        Ended();
    }
}

void TReportDlg::Ended() {
    SetRunning(false);
    // Any phase other than Done counts as failure. A Cancelled outcome gets its own text; every
    // other outcome is reported as the port being unusable.
    if (job_->Phase() != TJob::TPhase::Done) {
        message_->setText(job_->Outcome().Is(TJobResult::TKind::Cancelled)
                              ? QStringLiteral("Cancelled: no report was written.")
                              : QStringLiteral("The port could not be used: no report was written."));
        return;
    }
    TSysData1* sys = host_->Sys();
    // The PDF is rendered into memory first, so a failed print leaves no file behind.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("vantel"));
    std::string error;
    const int pages = PrintReport(job_->Data(), sys->KorvanIniFile1.ParamPrintInfo, QDateTime::currentDateTime(),
                                  writer, &error);
    const QString file = output_->text().trimmed();
    vantel::TAtomicFile pdf;
    // Short-circuit order: a print error skips the file entirely; otherwise Open, Write and Commit
    // each end the chain when they fail.
    if (pages < 0 || !pdf.Open(file.toStdString()) ||
        !pdf.Write(std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size()))) ||
        !pdf.Commit()) {
        // The reason is shown twice, in the label and in a modal box.
        const std::string why = pages < 0 ? error : pdf.Error();
        message_->setText(QStringLiteral("No report was written: ") + QString::fromStdString(why));
        host_->ShowMessageBox(this, why, TMsgButtons::OK, "Commissioning report");
        return;
    }
    written_ = file;
    pages_ = pages;
    const TReportData& d = job_->Data();
    // The placeholders are filled in order: file, page-count text, stations found, and stations in
    // the data.
    QString text = QStringLiteral("Report written: %1 (%2). %3 of %4 stations answered.")
                       .arg(file)
                       .arg(QString::fromStdString(vantel::Counted(pages, "page", "pages")))
                       .arg(d.Found())
                       .arg(d.Stations.size());
    message_->setText(text);
}
