/*
 * Lets the user pick one station in use and reads its full parameter set through TReadAllJob.
 * FormShow refills the list from TransferStations and keeps rowStation_ in step with the list
 * rows. OK or a double click starts the read; each station reply from the link goes to the job and
 * then to AfterJob. AfterJob settles open questions in message boxes, mirrors the job into the
 * controls, and closes on Done, Failed or Cancelled. Mirror alone decides whether OK may be
 * pressed, so without a station set there is no link, no job, and OK stays disabled.
 */
#include "transfer/ReadInvSel1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/ViewHost.h"
#include "jobs/TransferLink.h"
#include "jobs/TransferStations.h"
#include "model/SysData1.h"
#include "transfer/TransferView.h"

using vantel::transfer::Q;

TReadInvSel1::TReadInvSel1(TViewHost* host, QWidget* parent)
    : QDialog(parent), host_(host), link_(vantel::transfer::MakeLink(host)) {
    setObjectName(QStringLiteral("ReadInvSel1"));
    setWindowTitle(QStringLiteral("Read all parameters from inverter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    listBoxInv_ = new QListWidget(this);
    listBoxInv_->setObjectName(QStringLiteral("ListBoxInv"));
    listBoxInv_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(listBoxInv_, 1);
    lblMessage_ = new QLabel(QString::fromLatin1(TReadAllJob::kIdleMessage), this);
    lblMessage_->setObjectName(QStringLiteral("LblMessage"));
    layout->addWidget(lblMessage_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(16);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("BtnOK"));
    btnOK_->setToolTip(QStringLiteral("Start to read"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCANCEL"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    // A fixed-size dialog box, wide enough for a station row with its
    // model name and comment.
    setFixedSize(420, 300);

    // The job and the reply handler exist only with a link; each method that touches job_ checks
    // it or is reached only after such a check.
    if (link_) {
        job_ = std::make_unique<TReadAllJob>(*host_->Sys(), *link_);
        link_->SetHandler([this](std::uint32_t w, std::int32_t l) { Response(w, l); });
        job_->OnChanged = [this] { Mirror(); };
    }

    connect(btnOK_, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCANCELClick(); });
    // A click and a selection change both refresh OK, because Mirror reads the current row and the
    // selection.
    connect(listBoxInv_, &QListWidget::itemClicked, this, [this] { Mirror(); });
    connect(listBoxInv_, &QListWidget::itemSelectionChanged, this, [this] { Mirror(); });
    // A double click acts as OK when OK may be pressed, and the list is locked before the read
    // starts.
    connect(listBoxInv_, &QListWidget::itemDoubleClicked, this, [this] {
        Mirror();
        if (btnOK_->isEnabled()) {
            listBoxInv_->setEnabled(false);
            BtnOKClick();
        }
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 opens help topic 10007 through the host.
    connect(f1, &QShortcut::activated, this, [this] { host_->ShowHelpTopic(HelpContext()); });
}

TReadInvSel1::~TReadInvSel1() {
    if (job_) job_->OnChanged = nullptr;
    if (link_) link_->SetHandler({});
}

void TReadInvSel1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TReadInvSel1::FormShow() {
    closing_ = false;
    vantel::transfer::CenterOverHost(this, host_);
    // rowStation_ is rebuilt together with the list, so list row r reads station rowStation_[r].
    listBoxInv_->clear();
    rowStation_.clear();
    for (const TTransferStation& s : TransferStations(*host_->Sys())) {
        listBoxInv_->addItem(Q(s.Text));
        rowStation_.push_back(s.InvNo);
    }
    // No row is preselected, so OK stays disabled until the user picks one.
    listBoxInv_->setCurrentRow(-1);
    listBoxInv_->clearSelection();
    bar_->setRange(0, 1);
    bar_->setValue(0);
    lblMessage_->setText(QString::fromLatin1(TReadAllJob::kIdleMessage));
    listBoxInv_->setEnabled(true);
    listBoxInv_->setFocus();
    Mirror();
}

void TReadInvSel1::Mirror() {
    const bool reading = job_ && job_->Reading();
    // A current row without a selected item does not count as a choice.
    const bool selected = listBoxInv_->currentRow() >= 0 && !listBoxInv_->selectedItems().isEmpty();
    // OK is also held while the job has a question open.
    btnOK_->setEnabled(job_ && !reading && selected && !job_->NeedsDecision());
    if (!job_) return;
    lblMessage_->setText(Q(job_->Message()));
    // Once reading starts, the list stays locked until AfterJob's Idle case or FormShow enables it
    // again.
    if (job_->Reading()) listBoxInv_->setEnabled(false);
    if (job_->Total() > 0) {
        bar_->setRange(0, job_->Total());
        bar_->setValue(std::min(job_->Position(), job_->Total()));
    }
    // The main window's progress panel follows the job while it reads.
    if (isVisible()) host_->SetPanelText(3, Q(job_->StatusText()));
}

// This guards against a second start and against a row outside rowStation_, such as one from a
// list that has since been rebuilt.
void TReadInvSel1::BtnOKClick() {
    if (!job_ || job_->Reading()) return;
    const int row = listBoxInv_->currentRow();
    if (row < 0 || row >= static_cast<int>(rowStation_.size())) return;
    btnOK_->setEnabled(false);
    listBoxInv_->setEnabled(false);
    job_->StartRead(rowStation_[static_cast<size_t>(row)], EditorCaptions);
    // Calling AfterJob straight after the start handles a question or an end that the job raised
    // at once.
    AfterJob();
}

void TReadInvSel1::Response(std::uint32_t wParam, std::int32_t lParam) {
    if (!job_) return;
    job_->OnResponse(wParam, lParam);
    // A reply that comes while a box is open is taken by the job; the box's
    // own loop asks whatever it raised next.
    if (!settling_) AfterJob();
}

void TReadInvSel1::AfterJob() {
    // closing_ stops a reply that arrives after a close from opening boxes or closing the dialog
    // again.
    if (!job_ || closing_) return;
    if (job_->NeedsDecision()) {
        settling_ = true;
        vantel::transfer::Settle(*job_, host_, this, link_.get());
        settling_ = false;
    }
    Mirror();
    switch (job_->Phase()) {
        case TJob::TPhase::Idle:
            // Back from the "already opened" message: choose again.
            listBoxInv_->setEnabled(true);
            listBoxInv_->setFocus();
            Mirror();
            break;
        case TJob::TPhase::Done:
            closing_ = true;
            TellLeftOut();
            accept();
            break;
        case TJob::TPhase::Failed:
        case TJob::TPhase::Cancelled:
            closing_ = true;
            reject();
            break;
        default:
            break;
    }
}

void TReadInvSel1::TellLeftOut() {
    // The station refused some codes: the set opens without them, and the
    // user is told which are missing rather than finding out later.
    const std::vector<std::string>& left = job_->LeftOut();
    // For example, three refused codes F03, F05 and E20 give "3 function code(s) could not be read
    // and are not in the set:" followed by a line "F03, F05, E20"; JoinCodes shows at most 24
    // codes.
    if (left.empty()) return;
    host_->ShowMessageBox(this,
                          std::to_string(left.size()) + " function code(s) could not be read and are not in the set:" +
                              "\n\r" + vantel::transfer::JoinCodes(left),
                          TMsgButtons::OK, "information");
}

void TReadInvSel1::BtnCANCELClick() {
    // A second Cancel, or a cancel from the host after the dialog has begun closing, does nothing.
    if (closing_) return;
    closing_ = true;
    if (job_) job_->Cancel();
    reject();
}

void TReadInvSel1::CancelFromHost() {
    // Only a shown dialog is cancelled; a hidden one is left as it is.
    if (isVisible()) BtnCANCELClick();
}

void TReadInvSel1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Escape closes without counting as an abort of the read.
        if (closing_) return;
        closing_ = true;
        if (job_) job_->Escape();
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TReadInvSel1::closeEvent(QCloseEvent* e) {
    // The window's close box acts as Cancel.
    if (!closing_) {
        closing_ = true;
        if (job_) job_->Cancel();
    }
    QDialog::closeEvent(e);
}

void TReadInvSel1::hideEvent(QHideEvent* e) {
    // The main window's panel 3 is emptied however the dialog ended.
    host_->SetPanelText(3, QString());
    QDialog::hideEvent(e);
}
