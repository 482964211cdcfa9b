/*
 * Lets the user pick one or more stations and writes the open set (Dat, Cfg) to them through
 * TWriteAllJob. The write mode and the boxes are loaded from the stored WriteParam settings on
 * construction and stored back in done(). FormShow refills the list, keeping rowStation_ and
 * rowTitle_ in step with its rows, and preselects the editor's station. OK gathers the selected
 * rows, fills the job's options, listed codes and journal source, and starts the write. Station
 * replies go through Response to AfterJob, which settles questions, mirrors progress, returns to
 * idle when no station was accepted, and reports skipped or missing codes before closing.
 */
#include "transfer/WriteInvSel1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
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

TWriteInvSel1::TWriteInvSel1(TViewHost* host, QWidget* parent)
    : QDialog(parent), host_(host), link_(vantel::transfer::MakeLink(host)) {
    setObjectName(QStringLiteral("WriteInvSel1"));
    setWindowTitle(QStringLiteral("Write all parameters to inverter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    listBoxInv_ = new QListWidget(this);
    listBoxInv_->setObjectName(QStringLiteral("ListBoxInv"));
    listBoxInv_->setSelectionMode(QAbstractItemView::MultiSelection);
    top->addWidget(listBoxInv_, 1);

    auto* side = new QVBoxLayout;
    cmbWriteMode_ = new QComboBox(this);
    cmbWriteMode_->setObjectName(QStringLiteral("CmbWriteMode"));
    cmbWriteMode_->setToolTip(QStringLiteral("Select writing parameter"));
    // The combo items follow the order of kModeNames, so the current index is cast directly to
    // TWriteMode wherever the mode is read.
    for (const char* m : TWriteOptions::kModeNames) cmbWriteMode_->addItem(QString::fromLatin1(m));
    side->addWidget(cmbWriteMode_);
    chkUsrParam_ = new QCheckBox(QStringLiteral("User parameter"), this);
    chkUsrParam_->setObjectName(QStringLiteral("ChkUsrParam"));
    chkUnshowParam_ = new QCheckBox(QStringLiteral("Unlisted parameter"), this);
    chkUnshowParam_->setObjectName(QStringLiteral("ChkUnshowParam"));
    side->addWidget(chkUsrParam_);
    side->addWidget(chkUnshowParam_);
    grpExclude_ = new QGroupBox(QStringLiteral("Exclude parameter"), this);
    auto* grp = new QVBoxLayout(grpExclude_);
    chkVoltage_ = new QCheckBox(QStringLiteral("Voltage related"), grpExclude_);
    chkVoltage_->setObjectName(QStringLiteral("ChkVoltage"));
    chkMotor_ = new QCheckBox(QStringLiteral("Motor data related"), grpExclude_);
    chkMotor_->setObjectName(QStringLiteral("ChkMotor"));
    chkoption_ = new QCheckBox(QStringLiteral("Option related"), grpExclude_);
    chkoption_->setObjectName(QStringLiteral("Chkoption"));
    chkMaker_ = new QCheckBox(QStringLiteral("Manufacture use"), grpExclude_);
    chkMaker_->setObjectName(QStringLiteral("ChkMaker"));
    // The manufacturer box stays hidden, but its value is still loaded from and stored back to the
    // settings.
    chkMaker_->setVisible(false);
    for (QCheckBox* c : {chkVoltage_, chkMotor_, chkoption_, chkMaker_}) grp->addWidget(c);
    side->addWidget(grpExclude_);
    side->addStretch();
    top->addLayout(side);
    layout->addLayout(top, 1);

    lblParamName_ = new QLabel(this);
    lblParamName_->setObjectName(QStringLiteral("LblParamName"));
    lblParamName_->setStyleSheet(QStringLiteral("color: navy;"));
    layout->addWidget(lblParamName_);
    lblMessage_ = new QLabel(QString::fromLatin1(TWriteAllJob::kIdleMessage), this);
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
    btnOK_->setToolTip(QStringLiteral("Start to write"));
    btnOK_->setDefault(true);
    btnOK_->setEnabled(false);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCANCEL"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    setFixedSize(520, 330);

    // The stored mode and boxes, and the mode rule.
    const TWriteOptions o = TWriteOptions::FromSettings(host_->Sys()->KorvanIniFile1.WriteParam);
    cmbWriteMode_->setCurrentIndex(static_cast<int>(o.Mode));
    chkVoltage_->setChecked(o.Voltage);
    chkMotor_->setChecked(o.Motor);
    chkoption_->setChecked(o.Option);
    chkMaker_->setChecked(o.Maker);
    chkUnshowParam_->setChecked(o.UnShowParam);
    chkUsrParam_->setChecked(o.UsrParam);
    // This is applied once by hand before the signal is connected, so the boxes match the stored
    // mode from the start.
    CmbWriteModeChange();
    connect(cmbWriteMode_, &QComboBox::currentIndexChanged, this, [this](int) { CmbWriteModeChange(); });

    if (link_) {
        job_ = std::make_unique<TWriteAllJob>(*host_->Sys(), *link_);
        link_->SetHandler([this](std::uint32_t w, std::int32_t l) { Response(w, l); });
        job_->OnChanged = [this] { Mirror(); };
        // Each write is recorded in the host's journal under the JournalSource set in BtnOKClick.
        job_->Journal = host_->Journal();
    }

    connect(btnOK_, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCANCELClick(); });
    connect(listBoxInv_, &QListWidget::itemSelectionChanged, this, [this] { Mirror(); });
    connect(listBoxInv_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The double click's second press toggled the row off again.
        item->setSelected(true);
        Mirror();
        if (btnOK_->isEnabled()) {
            listBoxInv_->setEnabled(false);
            BtnOKClick();
        }
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { host_->ShowHelpTopic(HelpContext()); });
    // Each tooltip also becomes the widget's status tip.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setStatusTip(w->toolTip());
}

TWriteInvSel1::~TWriteInvSel1() {
    if (job_) job_->OnChanged = nullptr;
    if (link_) link_->SetHandler({});
}

void TWriteInvSel1::SetParamName(const QString& name) { lblParamName_->setText(name); }

void TWriteInvSel1::CmbWriteModeChange() {
    // All six boxes are enabled or disabled together, as BoxesEnabled decides for the chosen mode.
    const bool on = TWriteOptions::BoxesEnabled(static_cast<TWriteMode>(cmbWriteMode_->currentIndex()));
    for (QCheckBox* c : {chkUsrParam_, chkUnshowParam_, chkVoltage_, chkMotor_, chkoption_, chkMaker_})
        c->setEnabled(on);
}

TWriteOptions TWriteInvSel1::OptionsFromControls() const {
    TWriteOptions o;
    // An empty combo reports index -1, which max clamps to the first mode.
    o.Mode = static_cast<TWriteMode>(std::max(0, cmbWriteMode_->currentIndex()));
    o.Voltage = chkVoltage_->isChecked();
    o.Motor = chkMotor_->isChecked();
    o.Option = chkoption_->isChecked();
    o.Maker = chkMaker_->isChecked();
    o.UnShowParam = chkUnshowParam_->isChecked();
    o.UsrParam = chkUsrParam_->isChecked();
    return o;
}

// Runs from done(), so the choices reach the host's WriteParam settings whether the dialog was
// accepted or rejected.
void TWriteInvSel1::StoreOptions() { OptionsFromControls().ToSettings(host_->Sys()->KorvanIniFile1.WriteParam); }

void TWriteInvSel1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TWriteInvSel1::FormShow() {
    closing_ = false;
    vantel::transfer::CenterOverHost(this, host_);
    lblParamName_->setVisible(true);
    listBoxInv_->clear();
    rowStation_.clear();
    rowTitle_.clear();
    // texts collects the row texts for PreselectRow.
    std::vector<std::string> texts;
    for (const TTransferStation& s : TransferStations(*host_->Sys())) {
        listBoxInv_->addItem(Q(s.Text));
        rowStation_.push_back(s.InvNo);
        rowTitle_.push_back(s.Title);
        texts.push_back(s.Text);
    }
    BackToIdle();
    // The station the active editor window came from is chosen already.
    if (!texts.empty()) {
        // PreselectRow matches EditorStationPanel against the row texts; a negative result means
        // no row matched.
        const int row = TWriteAllJob::PreselectRow(texts, EditorStationPanel);
        if (row >= 0) {
            listBoxInv_->setCurrentRow(row, QItemSelectionModel::Select);
        } else {
            // With no match, row 0 becomes current without being selected, so OK stays disabled
            // until the user selects a station.
            listBoxInv_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        }
    }
    Mirror();
}

// The idle state: as on showing, also after no station was accepted.
void TWriteInvSel1::BackToIdle() {
    // The range is the number of parameter definitions in the set, with a minimum of 1 so that an
    // empty set does not give Qt's 0..0 busy bar; for example, 250 definitions give 0..250.
    bar_->setRange(0, std::max<int>(1, static_cast<int>(Cfg.ParamDef.size())));
    bar_->setValue(0);
    // The user and unlisted boxes are visible only in system mode.
    const bool sys = host_->Sys()->KorvanIniFile1.SysMode;
    chkUsrParam_->setVisible(sys);
    chkUnshowParam_->setVisible(sys);
    lblMessage_->setText(QString::fromLatin1(TWriteAllJob::kIdleMessage));
    lblParamName_->setVisible(true);
    listBoxInv_->setEnabled(true);
    listBoxInv_->setFocus();
}

void TWriteInvSel1::Mirror() {
    const bool writing = job_ && job_->Writing();
    // Unlike the read dialog, any number of selected rows enables OK.
    btnOK_->setEnabled(job_ && !writing && !job_->NeedsDecision() && !listBoxInv_->selectedItems().isEmpty());
    if (!job_) return;
    // The message, parameter name and bar follow the job only while it writes; otherwise
    // BackToIdle's values stay.
    if (writing) {
        listBoxInv_->setEnabled(false);
        lblMessage_->setText(Q(job_->Message()));
        lblParamName_->setVisible(job_->ParamNameVisible());
        if (job_->Total() > 0) {
            bar_->setRange(0, job_->Total());
            bar_->setValue(std::min(job_->Position(), job_->Total()));
        }
    }
    if (isVisible()) host_->SetPanelText(3, Q(job_->StatusText()));
}

void TWriteInvSel1::BtnOKClick() {
    if (!job_ || job_->Writing()) return;
    std::vector<int> stations;
    resultTitle_.clear();
    // Rows are walked in list order, and resultTitle_ ends as the title of the last selected row;
    // for example, selecting rows 0 and 2 gives stations rowStation_[0] and rowStation_[2] and the
    // title of row 2.
    for (int r = 0; r < listBoxInv_->count(); ++r) {
        if (!listBoxInv_->item(r)->isSelected()) continue;
        stations.push_back(rowStation_[static_cast<size_t>(r)]);
        resultTitle_ = rowTitle_[static_cast<size_t>(r)];
    }
    if (stations.empty()) return;
    btnOK_->setEnabled(false);
    listBoxInv_->setEnabled(false);
    job_->Options = OptionsFromControls();
    job_->ListedCodes = ListedCodes;
    // The words follow the TWriteMode order; for example, list mode with a journal file gives
    // "write all (list)" followed by a space and the file name.
    static const char* const kModeWords[] = {"all", "select", "list"};
    job_->JournalSource = std::string("write all (") + kModeWords[static_cast<int>(job_->Options.Mode)] + ")" +
                          (JournalFile.empty() ? std::string() : " " + JournalFile);
    job_->StartWrite(Dat, Cfg, stations);
    // Calling AfterJob straight after the start handles a question or an end that the job raised
    // at once.
    AfterJob();
}

void TWriteInvSel1::Response(std::uint32_t wParam, std::int32_t lParam) {
    if (!job_) return;
    job_->OnResponse(wParam, lParam);
    // A reply that arrives while Settle has a box open is only recorded; the Settle loop handles
    // what it raises.
    if (!settling_) AfterJob();
}

void TWriteInvSel1::AfterJob() {
    // closing_ stops a reply after a close from opening boxes or reporting a second time.
    if (!job_ || closing_) return;
    if (job_->NeedsDecision()) {
        settling_ = true;
        vantel::transfer::Settle(*job_, host_, this, link_.get());
        settling_ = false;
    }
    Mirror();
    switch (job_->Phase()) {
        case TJob::TPhase::Idle:
            // No station was accepted: choose again.
            BackToIdle();
            Mirror();
            break;
        case TJob::TPhase::Done:
            closing_ = true;
            // The report is offered on success as well as on failure or cancel; TellReport shows
            // nothing when there is nothing to tell.
            TellReport();
            accept();
            break;
        case TJob::TPhase::Failed:
        case TJob::TPhase::Cancelled:
            closing_ = true;
            TellReport();
            reject();
            break;
        default:
            break;
    }
}

void TWriteInvSel1::TellReport() {
    // What a plain success or a bare "Cancel" would hide: codes skipped
    // after a refusal, codes the set has no value for, and, when the write
    // stopped, how far each station got.
    const TWriteReport& r = job_->Report();
    const bool done = job_->Phase() == TJob::TPhase::Done;
    std::string text;
    auto line = [&text](const std::string& s) {
        if (!text.empty()) text += "\n\r";
        text += s;
    };
    // Every station was planned the same list of codes, so one count serves all of them.
    const size_t planned = r.Planned.size();
    for (const TStationWriteReport& s : r.Stations) {
        const std::string address = StationAddress(s.InvNo);
        // The progress line appears only when the write stopped, and only for an unfinished
        // station that wrote or skipped at least one code; for example, 40 written of 120 planned
        // gives "Address <a>: 40 of 120 codes written before the stop".
        if (!done && !s.Finished && (!s.Written.empty() || !s.Skipped.empty()))
            line("Address " + address + ": " + std::to_string(s.Written.size()) + " of " + std::to_string(planned) +
                 " codes written before the stop");
        if (!s.Skipped.empty())
            line("Address " + address + ": skipped " + vantel::transfer::JoinCodes(s.Skipped));
    }
    if (!r.MissingInSet.empty())
        line("Not in the parameter set, not written: " + vantel::transfer::JoinCodes(r.MissingInSet));
    if (text.empty()) return;
    // The heading tells a finished but partial write apart from one that stopped.
    text = std::string(done ? "Writing is incomplete" : "Writing was stopped") + "\n\r" + text;
    host_->ShowMessageBox(this, text, TMsgButtons::OK, "information");
}

void TWriteInvSel1::BtnCANCELClick() {
    if (closing_) return;
    closing_ = true;
    // Writing is read before Cancel ends it, so only a write in progress gets the report; closing_
    // keeps a later AfterJob from showing it again.
    const bool writing = job_ && job_->Writing();
    if (job_) job_->Cancel();
    if (writing) TellReport();
    reject();
}

void TWriteInvSel1::CancelFromHost() {
    if (isVisible()) BtnCANCELClick();
}

void TWriteInvSel1::keyPressEvent(QKeyEvent* e) {
    // Escape cancels as the button does.
    if (e->key() == Qt::Key_Escape) {
        BtnCANCELClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TWriteInvSel1::closeEvent(QCloseEvent* e) {
    // The close box cancels without a report, unlike the Cancel button during a write.
    if (!closing_) {
        closing_ = true;
        if (job_) job_->Cancel();
    }
    QDialog::closeEvent(e);
}

void TWriteInvSel1::done(int result) {
    // QDialog's accept and reject both end here, so the options are stored whichever way the
    // dialog was closed.
    StoreOptions();
    QDialog::done(result);
}

void TWriteInvSel1::hideEvent(QHideEvent* e) {
    // The main window's panel 3 is emptied however the dialog ended.
    host_->SetPanelText(3, QString());
    QDialog::hideEvent(e);
}
