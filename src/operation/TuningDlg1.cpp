/*
 * Drives a TTuningJob from a modal progress dialog: showing it starts the job and a timer that
 * ticks the job with the elapsed milliseconds, while link replies come in through OnResponse.
 * After each tick, reply or host cancel, Settle puts the job's pending questions to the user
 * through the host and then Mirror copies the message, bar and Cancel visibility into the widgets.
 * The job's OnClose ends the dialog, Accepted only when the phase is Done.
 */
#include "operation/TuningDlg1.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/DialogPos.h"
#include "controls/ViewHost.h"
#include "model/SysData1.h"

TTuningDlg1::TTuningDlg1(TViewHost& host, TTuningLink& link, const TTuningRequest& request, QWidget* parent)
    : QDialog(parent), host_(host), link_(link) {
    setObjectName(QStringLiteral("TuningDlg1"));
    setWindowTitle(QStringLiteral("Autotuning"));
    setModal(true);
    job_ = std::make_unique<TTuningJob>(link, request, &host_.Sys()->TuningBusy);
    auto* l = new QVBoxLayout(this);
    lblMessage_ = new QLabel(this);
    lblMessage_->setObjectName(QStringLiteral("LblMessage"));
    lblMessage_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setTextVisible(false);
    btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    l->addWidget(lblMessage_);
    l->addWidget(bar_);
    l->addWidget(btnCancel_, 0, Qt::AlignCenter);
    setMinimumWidth(360);
    connect(btnCancel_, &QPushButton::clicked, this, [this] { job_->Cancel(); });
    job_->OnChanged = [this] { Mirror(); };
    job_->OnClose = [this] {
        // Closed from inside the job's own call: leave the loop afterwards.
        const int result = job_->Phase() == TJob::TPhase::Done ? QDialog::Accepted : QDialog::Rejected;
        QTimer::singleShot(0, this, [this, result] { done(result); });
    };
    timer_ = new QTimer(this);
    timer_->setInterval(TTuningJob::kProgressMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        job_->Tick(clock_.elapsed());
        Settle();
    });
}

TTuningDlg1::~TTuningDlg1() {
    // Cleared first so the job can no longer call back into this dialog while its members are torn
    // down.
    job_->OnChanged = nullptr;
    job_->OnClose = nullptr;
}

void TTuningDlg1::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    job_->OnResponse(wParam, lParam);
    Settle();
}

void TTuningDlg1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (parentWidget()) CenterOver(this, parentWidget());
    // Only the first show starts the job; once past Idle a later show just re-centres, and the
    // timer stopped in hideEvent stays stopped.
    if (job_->Phase() != TJob::TPhase::Idle) return;
    clock_.start();
    job_->Start();
    timer_->start();
    Settle();
}

void TTuningDlg1::hideEvent(QHideEvent* e) {
    timer_->stop();
    QDialog::hideEvent(e);
}

void TTuningDlg1::CancelFromHost() {
    // Often called from inside a reply of another window: cancel after that
    // call has returned, so the job is not re-entered.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || job_->Finished()) return;
        job_->Cancel();
        Settle();
    });
}

void TTuningDlg1::reject() {
    // Escape or the close box act as the Cancel button while it is shown.
    if (!job_->Finished() && btnCancel_->isVisible()) job_->Cancel();
    else if (job_->Finished()) QDialog::reject();
}

void TTuningDlg1::Settle() {
    // A message box opened below runs a nested loop in which ticks or replies call Settle again;
    // those calls return at once.
    if (settling_) return;
    settling_ = true;
    SettleDecisions(
        *job_, [this](bool hold) { link_.SetSuspend(hold); },
        [this](const TDecision& q) { return host_.ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
    settling_ = false;
    Mirror();
}

void TTuningDlg1::Mirror() {
    lblMessage_->setText(QString::fromStdString(job_->Message()));
    btnCancel_->setVisible(job_->CancelVisible());
    // Clamped to at least 1, since a maximum of 0 with minimum 0 turns QProgressBar into a busy
    // indicator.
    bar_->setMaximum(std::max(1, job_->BarMax()));
    bar_->setValue(job_->Bar());
}
