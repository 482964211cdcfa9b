#include "transfer/InvSearch1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ViewHost.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "transfer/TransferView.h"

TInvSearch1::TInvSearch1(TViewHost* host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("InvSearch1"));
    setWindowTitle(QStringLiteral("Auto Inverter detection"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    lblText_ = new QLabel(QStringLiteral("Detecting inverter"), this);
    lblText_->setObjectName(QStringLiteral("LblText"));
    layout->addWidget(lblText_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setRange(0, TInverters1::kStations);
    bar_->setValue(0);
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
    setFixedSize(300, 110);

    if (host_ && host_->Inverters() && host_->Sys()) {
        const TTransmitInfo& t = host_->Sys()->KorvanIniFile1.TransmitInfo;
        job_ = std::make_unique<TDetectJob>(*host_->Inverters(), t.Retry, t.AnsInterval);
        job_->OnChanged = [this] { Mirror(); };
    }
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Sending stops when the port cannot be opened (the engine has said so
    // in its own box); no answer can come then, so the probing ends as if
    // cancelled instead of waiting for ever.
    heldTimer_ = new QTimer(this);
    heldTimer_->setInterval(200);
    connect(heldTimer_, &QTimer::timeout, this, [this] {
        if (host_ && host_->Inverters() && host_->Inverters()->KorvanTransmit1().Suspended()) {
            LinkHeld = true;
            BtnCancelClick();
        }
    });
}

TInvSearch1::~TInvSearch1() {
    // The job restores the engine's repetitions as it goes, however the
    // dialog ended.
    if (job_) {
        job_->OnChanged = nullptr;
        if (!job_->Finished() && job_->Phase() != TJob::TPhase::Idle) job_->Cancel();
    }
}

void TInvSearch1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    bar_->setValue(0);
    vantel::transfer::CenterOverHost(this, host_);
    // Probing starts once the dialog is on screen.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, [this] { StartProbing(); });
    }
}

void TInvSearch1::StartProbing() {
    if (!isVisible()) return;
    if (!job_) {
        // Nothing to ask without a station set: nothing found.
        reject();
        return;
    }
    bar_->setValue(0);
    LinkHeld = false;
    // Sending held after a port failure would leave every probe unanswered
    // without a word: the engine tries the port again and, when it still
    // cannot be opened, says why in its box and the probing ends.
    TKorvanTransmit& engine = host_->Inverters()->KorvanTransmit1();
    if (engine.Suspended()) engine.SetSuspend(false);
    heldTimer_->start();
    job_->Start();
}

void TInvSearch1::Mirror() {
    if (!job_) return;
    bar_->setValue(std::min(job_->Position(), TInverters1::kStations));
    if (job_->Phase() == TJob::TPhase::Done && isVisible()) {
        heldTimer_->stop();
        accept();
    } else if (job_->Phase() == TJob::TPhase::Failed && isVisible()) {
        // The port failed under the probing; its box has said why.
        heldTimer_->stop();
        LinkHeld = true;
        reject();
    }
}

void TInvSearch1::BtnCancelClick() {
    heldTimer_->stop();
    if (job_) {
        job_->OnChanged = nullptr;
        job_->Cancel();
    }
    reject();
}

void TInvSearch1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        BtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TInvSearch1::closeEvent(QCloseEvent* e) {
    // The window's close box stops the probing like Cancel.
    if (job_ && !job_->Finished()) {
        job_->OnChanged = nullptr;
        job_->Cancel();
    }
    QDialog::closeEvent(e);
}
