/*
 * Runs a parameter comparison in a modal progress dialog. Once the dialog is shown, it starts
 * TCompareJob against either a station through the link or a data file. It then runs AfterJob
 * after the start and after every station reply the link handler passes on. AfterJob settles the
 * job's open questions in message boxes, mirrors the message and progress, and closes with accept
 * on Done or reject on Failed or Cancelled. closing_ stops a second close and any work after a
 * close has begun; settling_ stops replies that arrive during a box from entering AfterJob again.
 */
#include "transfer/ParamComp1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ViewHost.h"
#include "jobs/TransferLink.h"
#include "model/SysData1.h"
#include "transfer/TransferView.h"

using vantel::transfer::Q;

TParamComp1::TParamComp1(TViewHost* host, QWidget* parent)
    : QDialog(parent), host_(host), link_(vantel::transfer::MakeLink(host)) {
    setObjectName(QStringLiteral("ParamComp1"));
    setWindowTitle(QStringLiteral("Parameter comparison"));
    // A fixed dialog without border icons that stays on top.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    lblText_ = new QLabel(this);
    lblText_->setObjectName(QStringLiteral("LblText"));
    layout->addWidget(lblText_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(16);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setDefault(true);
    buttons->addWidget(btnCancel_);
    buttons->addStretch();
    layout->addLayout(buttons);
    setFixedSize(340, 110);

    // host_ and its system data are used without a check here, so this dialog needs both; only the
    // link may be null.
    const TKorvanIniFile& ini = host_->Sys()->KorvanIniFile1;
    job_ = std::make_unique<TCompareJob>(link_.get(), ini.TransmitInfo.AnsInterval, ini.SysMode);
    job_->OnChanged = [this] { Mirror(); };
    // Without a link no reply reaches the job, and only the AfterJob call in StartWork moves the
    // dialog on.
    if (link_) link_->SetHandler([this](std::uint32_t w, std::int32_t l) { Response(w, l); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

TParamComp1::~TParamComp1() {
    // The callbacks are cleared so that neither the job nor the link can call back into a dialog
    // that is being destroyed.
    job_->OnChanged = nullptr;
    if (link_) link_->SetHandler({});
}

void TParamComp1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // These are reset on every show; the 0..1 range keeps the bar empty until the job reports a
    // Total.
    closing_ = false;
    bar_->setRange(0, 1);
    bar_->setValue(0);
    vantel::transfer::CenterOverHost(this, host_);
    // The work begins once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { StartWork(); });
}

void TParamComp1::StartWork() {
    // The deferred call can arrive after the dialog was cancelled or hidden in the meantime.
    if (closing_ || !isVisible()) return;
    if (WithStation) {
        if (!link_) {
            // Nothing to read from without a station set.
            closing_ = true;
            reject();
            return;
        }
        job_->StartWithStation(StationNo, SrcDat, SrcCfg);
    } else {
        job_->StartWithFile(FileName, SrcDat, SrcCfg);
    }
    AfterJob();
}

void TParamComp1::Mirror() {
    lblText_->setText(Q(job_->Message()));
    // A Total of zero keeps the range set in showEvent; the position is clamped so the bar never
    // passes its maximum.
    if (job_->Total() > 0) {
        bar_->setRange(0, job_->Total());
        bar_->setValue(std::min(job_->Position(), job_->Total()));
    }
    if (isVisible()) {
        // Panel 3 of the main window shows the job message while the job runs and is emptied once
        // it has finished; repaint draws the label at once rather than at the next pass of the
        // event loop.
        host_->SetPanelText(3, job_->Finished() ? QString() : Q(job_->Message()));
        lblText_->repaint();
    }
}

void TParamComp1::Response(std::uint32_t wParam, std::int32_t lParam) {
    job_->OnResponse(wParam, lParam);
    // A reply that arrives while Settle has a box open is only recorded by the job; the Settle
    // loop deals with what it raises.
    if (!settling_) AfterJob();
}

void TParamComp1::AfterJob() {
    if (closing_) return;
    if (job_->NeedsDecision()) {
        settling_ = true;
        // The boxes run their own event loops, and settling_ marks that span for Response.
        vantel::transfer::Settle(*job_, host_, this, link_.get());
        settling_ = false;
    }
    Mirror();
    // Any other phase means the job is still at work, so the dialog stays open for the next reply.
    switch (job_->Phase()) {
        case TJob::TPhase::Done:
            closing_ = true;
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

void TParamComp1::BtnCancelClick() {
    if (closing_) return;
    closing_ = true;
    job_->Cancel();
    reject();
}

void TParamComp1::CancelFromHost() {
    // Only a shown dialog is cancelled; a hidden one is left as it is.
    if (isVisible()) BtnCancelClick();
}

void TParamComp1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        BtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TParamComp1::closeEvent(QCloseEvent* e) {
    // When accept or reject has already set closing_, the job is not cancelled a second time.
    if (!closing_) {
        closing_ = true;
        job_->Cancel();
    }
    QDialog::closeEvent(e);
}

void TParamComp1::hideEvent(QHideEvent* e) {
    // The panel is emptied however the dialog ended.
    host_->SetPanelText(3, QString());
    QDialog::hideEvent(e);
}
