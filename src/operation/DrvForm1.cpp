/*
 * The drive window: a Qt view over TDriveJob that shows one station's monitor values, lamps, run
 * commands and maintenance data, and hosts the trend and autotuning pages. The constructor picks a
 * link (the station link when the host has inverters, otherwise a link that does nothing), builds
 * the job on it, builds the controls and starts a timer that ticks the job. Each user action goes
 * to the job and then to Settle, which asks the job's pending questions through the host, letting
 * them suspend the link, and then calls Mirror to copy the job's whole state into the widgets. The
 * job's OnChanged also calls Mirror, and mirroring_ keeps the signals that Mirror's own updates
 * raise from going back into the job. An event filter on every child control sends Alt keys and
 * Escape to the window's own key handlers first.
 */
#include "operation/DrvForm1.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "controls/DriveControls.h"
#include "controls/TextFit.h"
#include "controls/ViewHost.h"
#include "jobs/StationDriveLink.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "operation/TracePanel.h"
#include "operation/TuningDlg1.h"
#include "operation/TuningTab.h"
#include "jobs/StationTuningLink.h"

namespace {

// Converts a job string to a QString with fromStdString, which reads it as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Maps the job's colour names to RGB; any value not listed, for example a default one, gives
// black.
QColor ColourOf(TDriveColour c) {
    switch (c) {
        case TDriveColour::Red: return {255, 0, 0};
        case TDriveColour::Aqua: return {0, 255, 255};
        case TDriveColour::Lime: return {0, 255, 0};
        case TDriveColour::Grey: return {128, 128, 128};
        case TDriveColour::Silver: return {192, 192, 192};
        default: return {0, 0, 0};
    }
}

// Without a station set (a program run without a link) nothing is sent and
// nothing answers.
class TNoDriveLink : public TDriveLink {
public:
    void ReadMonitor(int, int, int) override {}
    void ReadFunctionCode(int, const std::string&, int) override {}
    void WriteFunctionCode(int, const std::string&, int, int) override {}
    void WriteCommandData(int, int, int, int, bool) override {}
    int MonitorValue(int, int) const override { return 0; }
    int CommandValue(int, int) const override { return 0; }
    int ParamValue(int, const std::string&) const override { return 0; }
    // No sign: a single space, so a field built from it keeps its width.
    std::string MonitorSign9(int) const override { return " "; }
    void SetSuspend(bool) override {}
    void RequestPortClose() override {}
    void CancelRunningOperations() override {}
    void NewBatch() override {}
};

// A value field: black with lime text, one line of its font high.
QLabel* ValueField(QWidget* parent) {
    // The 92-pixel minimum keeps the value columns from collapsing; the maintenance page widens
    // its two long fields to 260 after creating them.
    auto* l = new TValueField(parent);
    l->setMinimumWidth(92);
    return l;
}

}  // namespace

// The order of steps is fixed: link_ must exist before job_, which holds a reference to it; job_
// before Build, which reads lamp and terminal captions from it and gives the tuning tab a
// reference to it; Build before Mirror, which returns at once while cmbInvNo_ is still null.
TDrvForm1::TDrvForm1(TViewHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("DrvForm1"));
    setWindowTitle(QStringLiteral("Operation mode"));
    if (TInverters1* inv = host_.Inverters()) {
        auto link = std::make_unique<TStationDriveLink>(*inv, [this] { host_.CancelRunningOperations(); });
        // Every station answer goes to the job and then through Settle, so a question the answer
        // raises is asked and the widgets are refreshed at once; a length of 0 is read as a
        // time-out.
        link->OnResponse = [this](std::uint32_t w, std::int32_t l) {
            // A time-out stops the trend until the station is set up again.
            if (l == 0 && isVisible()) trace_->Interrupt();
            job_->OnResponse(w, l);
            Settle();
        };
        link_ = std::move(link);
    } else {
        // With no inverters nothing sets OnResponse, so the job never receives an answer and all
        // reads give 0.
        link_ = std::make_unique<TNoDriveLink>();
    }
    job_ = std::make_unique<TDriveJob>(*host_.Sys(), *link_);
    // Mirror does nothing while a Mirror is already running, so a job change raised by a widget
    // update cannot recurse.
    job_->OnChanged = [this] { Mirror(); };
    job_->OnBeep = [] { QApplication::beep(); };
    // The job can close the window itself; hideEvent then sees the job still visible and calls its
    // Hide.
    job_->OnHideWindow = [this] {
        if (cmbInvNo_) cmbInvNo_->setFocus();
        hide();
    };
    Build();
    // Designed for 640 x 420; it may grow, the trend plot taking the room.
    // Its layout keeps it from getting smaller than its controls need, and
    // the first showing makes it as tall as they ask (see showEvent).
    resize(640, 420);
    // Only the position is restored; the size stays the designed one until showEvent grows it.
    RestorePlacement();
    // The job is ticked with milliseconds since construction taken from a monotonic clock, so its
    // timings ignore changes to the wall clock.
    timer_ = new QTimer(this);
    timer_->setInterval(TDriveJob::kTickMs);
    clock_.start();
    connect(timer_, &QTimer::timeout, this, [this] { job_->Tick(clock_.elapsed()); });
    timer_->start();
    // While registered, the main window can start, stop, minimise and close this window; the
    // destructor unregisters it before anything else.
    host_.MonitorWindows().Register(this);
    Mirror();
}

// job_ is destroyed after this body, with the other members, so its callbacks into Mirror and hide
// are cleared here first.
TDrvForm1::~TDrvForm1() {
    host_.MonitorWindows().Unregister(this);
    job_->OnChanged = nullptr;
    job_->OnHideWindow = nullptr;
}

void TDrvForm1::Build() {
    // Top to bottom: the station row, the pages (stretch 1, so they take any extra height), the
    // command panel and the status bar.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(3, 4, 3, 0);
    top->setSpacing(3);

    auto* head = new QHBoxLayout;
    cmbInvNo_ = new QComboBox(this);
    cmbInvNo_->setObjectName(QStringLiteral("CmbInvNo"));
    cmbInvNo_->setToolTip(QStringLiteral("Select inverter monitor/operation mode"));
    cmbInvNo_->setMinimumWidth(300);
    cmbLink_ = new QComboBox(this);
    cmbLink_->setObjectName(QStringLiteral("CmbLink"));
    cmbLink_->setToolTip(QStringLiteral("Link function (remote operation)"));
    for (const char* item : TDriveJob::kLinkItems) cmbLink_->addItem(QString::fromLatin1(item));
    head->addWidget(cmbInvNo_, 1);
    head->addWidget(cmbLink_, 1);
    top->addLayout(head);
    // activated fires only for the user's choice, not for Mirror's setCurrentIndex; the trend is
    // interrupted before the station changes, and Mirror resumes it once the job has left set-up.
    connect(cmbInvNo_, &QComboBox::activated, this, [this](int i) {
        trace_->Interrupt();
        job_->SelectStation(i);
        Settle();
    });
    connect(cmbLink_, &QComboBox::activated, this, [this](int i) {
        job_->LinkChange(i);
        Settle();
    });

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    pages_->addTab(BuildOperationPage(), QStringLiteral("Operation mode"));
    QWidget* maintenance = BuildMaintenancePage();
    // The page each tab shows is kept as a property, so currentChanged and TabVisible work by page
    // even with tabs hidden; the operation page sets none, and an absent property reads as 0.
    maintenance->setProperty("drivePage", static_cast<int>(PageMaintenance));
    pages_->addTab(maintenance, QStringLiteral("Maintenance"));
    // Mirror's setTabVisible can move the current tab; mirroring_ keeps that from reaching the
    // job, and -1 (no current tab) is ignored.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) {
        if (!mirroring_ && i >= 0)
            job_->SetActivePage(static_cast<TDrivePage>(pages_->widget(i)->property("drivePage").toInt()));
    });
    trace_ = new TTracePage(host_, this);
    trace_->setProperty("drivePage", static_cast<int>(PageTrending));
    pages_->addTab(trace_, QStringLiteral("Real time trending"));
    // No page change while a trace runs.
    connect(trace_, &TTracePage::RunningChanged, this, [this](bool on) { pages_->tabBar()->setEnabled(!on); });
    // The trend's status goes to the second status panel; the first one shows the job's remote
    // text.
    connect(trace_, &TTracePage::StatusText, this, [this](const QString& t) {
        if (panels_[1]) panels_[1]->setText(t);
    });
    tuning_ = new TTuningTab(*job_, this);
    tuning_->setProperty("drivePage", static_cast<int>(PageAutotuning));
    pages_->addTab(tuning_, QStringLiteral("Autotuning"));
    // A RunTuningDialog hook, when set, replaces the dialog. Otherwise a modal dialog runs with
    // its own tuning link, whose answers go to the dialog only while exec runs; the handler is
    // cleared before the dialog goes out of scope. Without inverters the tuning reports false.
    tuning_->RunDialog = [this](const TTuningRequest& r) {
        if (RunTuningDialog) return RunTuningDialog(r);
        TInverters1* inv = host_.Inverters();
        if (!inv) return false;
        TStationTuningLink link(*inv, [this] { host_.CancelRunningOperations(); });
        TTuningDlg1 dlg(host_, link, r, this);
        link.OnResponse = [&dlg](std::uint32_t w, std::int32_t l) { dlg.OnResponse(w, l); };
        const bool ok = dlg.exec() == QDialog::Accepted;
        link.OnResponse = nullptr;
        return ok;
    };
    // The tuning job's questions are asked just as Settle asks the drive job's, but without a
    // Mirror afterwards.
    tuning_->Settle = [this] {
        SettleDecisions(
            job_->Tuning(), [this](bool hold) { link_->SetSuspend(hold); },
            [this](const TDecision& q) { return host_.ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
    };
    top->addWidget(pages_, 1);

    // Bottom panel.
    auto* panel = new QHBoxLayout;
    panel->setSpacing(2);
    // Exclusive, so exactly one of STOP, FWD and REV is shown pressed; Mirror checks the one the
    // job reports.
    runGroup_ = new QButtonGroup(this);
    runGroup_->setExclusive(true);
    const struct {
        TRunButton b;
        const char *name, *caption, *hint;
    } runs[] = {{TRunButton::Stop, "BtnSTOP", "STOP", "Stop command"},
                {TRunButton::Fwd, "BtnFWD", "FWD", "Forward operation command"},
                {TRunButton::Rev, "BtnREV", "REV", "Reverse operation command"}};
    // run_ is indexed by the TRunButton value, and the panel then adds run_ entries 1, 2 and 0 in
    // that order.
    for (const auto& r : runs) {
        auto* b = new QPushButton(QString::fromLatin1(r.caption), this);
        b->setObjectName(QString::fromLatin1(r.name));
        b->setToolTip(QString::fromLatin1(r.hint));
        b->setCheckable(true);
        // At least 40 pixels, or the caption's width in the button's font when that is wider.
        b->setFixedWidth(std::max(40, ButtonWidthFor(b, b->text())));
        runGroup_->addButton(b);
        run_[static_cast<int>(r.b)] = b;
        const TRunButton which = r.b;
        connect(b, &QPushButton::clicked, this, [this, which] {
            job_->RunClick(which);
            Settle();
        });
    }
    panel->addWidget(run_[1]);
    panel->addWidget(run_[2]);
    panel->addWidget(run_[0]);
    btnReset_ = new QPushButton(QStringLiteral("RESET"), this);
    btnReset_->setObjectName(QStringLiteral("BtnRESET"));
    btnReset_->setToolTip(QStringLiteral("Alarm reset"));
    btnReset_->setFixedWidth(std::max(48, ButtonWidthFor(btnReset_, btnReset_->text())));
    // RESET sends both edges: the job sees ResetDown on press and ResetUp on release, so the reset
    // lasts as long as the button is held.
    connect(btnReset_, &QPushButton::pressed, this, [this] {
        job_->ResetDown();
        Settle();
    });
    connect(btnReset_, &QPushButton::released, this, [this] {
        job_->ResetUp();
        Settle();
    });
    panel->addWidget(btnReset_);
    auto* checks = new QVBoxLayout;
    checks->setSpacing(0);
    chkAllOk_ = new QCheckBox(QStringLiteral("Multiple commands"), this);
    chkAllOk_->setObjectName(QStringLiteral("ChkAllOK"));
    chkAllOk_->setToolTip(QStringLiteral("Set all terminal command"));
    chkBroadcast_ = new QCheckBox(QStringLiteral("Broadcast"), this);
    chkBroadcast_->setObjectName(QStringLiteral("ChkBroadcast"));
    checks->addWidget(chkAllOk_);
    checks->addWidget(chkBroadcast_);
    panel->addLayout(checks);
    // The panel's two-line parts in the operation page's smaller font: in
    // the window's font they do not fit its designed width.
    QFont small = font();
    // 90 % of the window font's point size.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    chkAllOk_->setFont(small);
    chkBroadcast_->setFont(small);
    // toggled also fires for Mirror's setChecked; mirroring_ keeps that echo from reaching the
    // job.
    connect(chkAllOk_, &QCheckBox::toggled, this, [this](bool on) {
        if (!mirroring_) job_->SetAllOk(on);
    });
    connect(chkBroadcast_, &QCheckBox::toggled, this, [this](bool on) {
        if (!mirroring_) job_->SetBroadcast(on);
    });
    btnAllOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnAllOk_->setObjectName(QStringLiteral("BtnAllOK"));
    btnAllOk_->setToolTip(QStringLiteral("Lump command"));
    btnAllOk_->setFixedWidth(std::max(32, ButtonWidthFor(btnAllOk_, btnAllOk_->text())));
    connect(btnAllOk_, &QPushButton::clicked, this, [this] {
        job_->AllOkClick();
        Settle();
    });
    panel->addWidget(btnAllOk_);
    // Each edit event is handed to the job as it comes; only Return and the release of a spin step
    // are followed by Settle.
    edSpeed_ = new TFreqEntry(this);
    edSpeed_->setObjectName(QStringLiteral("EdSpeed"));
    edSpeed_->Edit()->setToolTip(QStringLiteral("Digital command"));
    edSpeed_->setFixedWidth(64);
    panel->addWidget(edSpeed_);
    panel->addWidget(new QLabel(QStringLiteral("Hz"), this));
    connect(edSpeed_, &TFreqEntry::FocusIn, this, [this] { job_->EntryFocus(); });
    connect(edSpeed_, &TFreqEntry::FocusOut, this, [this] { job_->EntryLeave(); });
    connect(edSpeed_, &TFreqEntry::Typed, this, [this] { job_->EntryTyped(); });
    connect(edSpeed_, &TFreqEntry::TextEdited, this,
            [this](const QString& t) { job_->EntryTextChanged(t.toStdString()); });
    connect(edSpeed_, &TFreqEntry::Step, this, [this](int d, bool shift) { job_->EntryStep(d, shift); });
    // The host's second status panel shows the key text the job gives for the current insert mode.
    connect(edSpeed_, &TFreqEntry::InsertToggled, this, [this](bool) {
        host_.SetPanelText(1, Q(job_->EntryInsertKey()));
    });
    connect(edSpeed_, &TFreqEntry::ReturnPressed, this, [this] {
        job_->EntryReturn();
        Settle();
    });
    connect(edSpeed_, &TFreqEntry::SpinStep, this, [this](int d) { job_->SpinStep(d); });
    connect(edSpeed_, &TFreqEntry::SpinReleased, this, [this] {
        job_->SpinRelease();
        Settle();
    });
    auto* bar = new QVBoxLayout;
    bar->setSpacing(1);
    cmbMonitaKind_ = new QComboBox(this);
    cmbMonitaKind_->setObjectName(QStringLiteral("CmbMonitaKind"));
    cmbMonitaKind_->setToolTip(QStringLiteral("Select operation monitor"));
    txtMonitaData_ = ValueField(this);
    txtMonitaData_->setObjectName(QStringLiteral("TxtMonitaData"));
    txtMonitaData_->setToolTip(QStringLiteral("Operation monitor"));
    cmbMonitaKind_->setFont(small);
    txtMonitaData_->setFont(small);
    bar->addWidget(cmbMonitaKind_);
    bar->addWidget(txtMonitaData_);
    panel->addLayout(bar, 1);
    connect(cmbMonitaKind_, &QComboBox::activated, this, [this](int i) { job_->SelectMonitorKind(i); });
    // Auto-fill makes the label paint its palette's Window colour, which Mirror sets to black
    // behind the state's colour.
    txtCondition_ = new QLabel(QStringLiteral("STOP"), this);
    txtCondition_->setObjectName(QStringLiteral("TxtCondition"));
    txtCondition_->setToolTip(QStringLiteral("Operation status"));
    txtCondition_->setAutoFillBackground(true);
    txtCondition_->setAlignment(Qt::AlignCenter);
    txtCondition_->setFixedWidth(60);
    QFont big = txtCondition_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    txtCondition_->setFont(big);
    // The station's state beside the station, in the top row: the bottom
    // panel has no room left for it and for the monitor bar's longest entry.
    head->addWidget(txtCondition_);
    top->addLayout(panel);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    // Panel 0 holds the remote text, panel 1 the trend's status; the stretch i lets panel 1 take
    // the spare width.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setMinimumWidth(i == 0 ? 60 : 200);
        statusBar_->addWidget(panels_[i], i);
    }
    top->addWidget(statusBar_);
    // Key preview: the window sees the keys of every control first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

QWidget* TDrvForm1::BuildOperationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabDrive"));
    // The page holds many small fields on a fixed-size window.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    page->setFont(small);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);

    // Each group stores its labels and fields at their TDriveField index; the object-name table is
    // indexed the same way, so its order must follow the enum's kDriveFields values.
    auto fieldGroup = [&](const char* title, std::initializer_list<std::pair<TDriveField, const char*>> rows) {
        auto* g = new QGroupBox(QString::fromLatin1(title), page);
        auto* l = new QGridLayout(g);
        l->setContentsMargins(4, 2, 4, 2);
        l->setVerticalSpacing(1);
        int r = 0;
        for (const auto& [f, caption] : rows) {
            labels_[f] = new QLabel(QString::fromLatin1(caption), g);
            fields_[f] = ValueField(g);
            static const char* const names[kDriveFields] = {
                "DrvSpeed", "DrvTrq", "DrvTrqCurrent", "DrvMotorOut", "DrvOutCurrent", "DrvOutVolt",
                "DrvDrvCondition", "DrvCmdSpeed", "DrvCmdTrq", "DrvCmdTrqCurrent", "DrvCmdMagnetic"};
            fields_[f]->setObjectName(QString::fromLatin1(names[f]));
            l->addWidget(labels_[f], r, 0);
            l->addWidget(fields_[f], r, 1);
            ++r;
        }
        l->setRowStretch(r, 1);  // rows at the top when the group is taller
        return g;
    };
    QGroupBox* actual = fieldGroup("Actual value monitor", {{DrvSpeed, "Frequency"},
                                                            {DrvTrq, "Torque"},
                                                            {DrvTrqCurrent, "Torque current"},
                                                            {DrvMotorOut, "Motor output"},
                                                            {DrvOutCurrent, "Output current"},
                                                            {DrvOutVolt, "Output voltage"},
                                                            {DrvDrvCondition, "Operation status"}});
    fields_[DrvDrvCondition]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont mono = fields_[DrvDrvCondition]->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    fields_[DrvDrvCondition]->setFont(mono);
    QGroupBox* command = fieldGroup("Command monitor", {{DrvCmdSpeed, "Frequency"},
                                                        {DrvCmdTrq, "Torque"},
                                                        {DrvCmdTrqCurrent, "Torque current"},
                                                        {DrvCmdMagnetic, "Magnetic flux"}});
    // The three monitor groups side by side: stacked, the command and meter
    // groups were a group's height taller than the actual values and pushed
    // the rows below off the window's designed height.
    grid->addWidget(actual, 0, 0);
    grid->addWidget(command, 0, 1);

    auto* meterBox = new QGroupBox(QStringLiteral("Meter output"), page);
    auto* ml = new QGridLayout(meterBox);
    ml->setContentsMargins(4, 2, 4, 2);
    ml->setVerticalSpacing(2);
    const char* meterNames[3] = {"DrvGaugeSpeed", "DrvGaugeTrq", "DrvGaugeCurrent"};
    const char* meterCaptions[3] = {"Frequency", "Torque", "Current"};
    // Each meter's range is 0 to its entry here; Mirror sets MeterSpeed, MeterTorque and
    // MeterCurrent into meters 0, 1 and 2.
    const int maxima[3] = {20000, 200, 200};
    for (int i = 0; i < 3; ++i) {
        meterLabels_[i] = new QLabel(QString::fromLatin1(meterCaptions[i]), meterBox);
        meters_[i] = new TBarMeter(meterBox);
        meters_[i]->setObjectName(QString::fromLatin1(meterNames[i]));
        meters_[i]->SetRange(0, maxima[i]);
        ml->addWidget(meterLabels_[i], i, 0);
        ml->addWidget(meters_[i], i, 1);
    }
    ml->setRowStretch(3, 1);
    grid->addWidget(meterBox, 0, 2);

    inputGroup_ = new QGroupBox(QStringLiteral("Input status"), page);
    auto* il = new QGridLayout(inputGroup_);
    il->setContentsMargins(4, 2, 4, 2);
    il->setSpacing(2);
    // All 16 lamps of each group are created here; PlaceLamps decides which are shown and in which
    // cell.
    for (int bit = 0; bit < 16; ++bit) inLamps_[bit] = new TLamp(Q(job_->InputLampCaption(bit)), inputGroup_);
    outputGroup_ = new QGroupBox(QStringLiteral("Output status"), page);
    auto* ol = new QGridLayout(outputGroup_);
    ol->setContentsMargins(4, 2, 4, 2);
    ol->setSpacing(2);
    for (int i = 0; i < 16; ++i) outLamps_[i] = new TLamp(Q(job_->OutputLampCaption(i)), outputGroup_);
    auto* opBox = new QGroupBox(QStringLiteral("Operation"), page);
    auto* opl = new QGridLayout(opBox);
    opl->setContentsMargins(4, 2, 4, 2);
    opl->setSpacing(2);
    // Nine buttons per row: X1..X9 on row 0, X10..X13 on row 1; for example n = 11 gives row 10 /
    // 9 = 1, column 10 % 9 = 1. With NoFocus a click leaves the keyboard focus where it was.
    for (int n = 1; n <= 13; ++n) {
        auto* b = new QPushButton(Q(job_->CmdXCaption(n)), opBox);
        b->setObjectName(QStringLiteral("CmdX%1").arg(n));
        b->setToolTip(QStringLiteral("X%1 terminal").arg(n));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 10);
        cmdX_[n - 1] = b;
        opl->addWidget(b, (n - 1) / 9, (n - 1) % 9);
        connect(b, &QPushButton::clicked, this, [this, n] {
            job_->CmdXClick(n);
            Settle();
        });
    }
    // Input and output lamps side by side, each group as wide as its
    // columns of whole captions need.
    lampRow_ = new QHBoxLayout;
    lampRow_->setSpacing(3);
    lampRow_->addWidget(inputGroup_);
    lampRow_->addWidget(outputGroup_);
    grid->addLayout(lampRow_, 1, 0, 1, 3);
    grid->addWidget(opBox, 2, 0, 1, 3);
    // Fixed heights for the lower groups, with row 0 stretched, so any extra height goes to the
    // three monitor groups.
    for (QGroupBox* g : {inputGroup_, outputGroup_, opBox}) g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->setRowStretch(0, 1);
    PlaceLamps();
    return page;
}

// Captions and object names come from TMaintenanceJob by field; the type and RS-485 fields get 260
// pixels, the rest 92.
QWidget* TDrvForm1::BuildMaintenancePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabMente"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);
    auto group = [&](const char* title, std::initializer_list<TMaintenanceField> rows, bool life) {
        auto* g = new QGroupBox(QString::fromLatin1(title), page);
        auto* l = new QGridLayout(g);
        l->setContentsMargins(4, 2, 4, 2);
        l->setVerticalSpacing(2);
        int r = 0;
        for (TMaintenanceField f : rows) {
            mntLabels_[f] = new QLabel(QString::fromLatin1(TMaintenanceJob::FieldCaption(f)), g);
            mntFields_[f] = ValueField(g);
            mntFields_[f]->setObjectName(QString::fromLatin1(TMaintenanceJob::FieldName(f)));
            mntFields_[f]->setMinimumWidth(f == MntType || f == MntRs485Err ? 260 : 92);
            l->addWidget(mntLabels_[f], r, 0);
            l->addWidget(mntFields_[f], r, 1);
            // k = f - MntLifeMain indexes the three life captions, so a life group may hold only
            // MntLifeMain, MntLifePrint and MntLifeCool, in that order.
            if (life) {
                static const char* const names[3] = {"LblLifeMain", "LblLifePrint", "LblLifeCool"};
                const int k = f - MntLifeMain;
                lifeCaptions_[k] = new QLabel(g);
                lifeCaptions_[k]->setObjectName(QString::fromLatin1(names[k]));
                l->addWidget(lifeCaptions_[k], r, 2);
            }
            ++r;
        }
        return g;
    };
    grid->addWidget(group("About Drive ", {MntType, MntRomVer}, false), 0, 0);
    grid->addWidget(group("Maintenance information", {MntDrvTime, MntMidVolt, MntMotorTemp}, false), 1, 0);
    grid->addWidget(group("RS-485 serial interface information", {MntRs485Err}, false), 2, 0);
    grid->addWidget(group("Lifetime information", {MntLifeMain, MntLifePrint, MntLifeCool}, true), 3, 0);
    grid->setRowStretch(4, 1);
    return page;
}

// The trend page stops along with the job; the check covers a call made before Build created it.
void TDrvForm1::StopOperation() {
    job_->StopOperation();
    if (trace_) trace_->StopOperation();
}

void TDrvForm1::PlaceLamps() {
    // The lamps the series has, in two rows: X1..X13, FWD, REV, RESET;
    // Y1..Y16. Each group's share of the row follows its columns.
    auto place = [this](QGroupBox* g, const std::vector<std::pair<TLamp*, bool>>& lamps) {
        auto* l = static_cast<QGridLayout*>(g->layout());
        for (const auto& [lamp, on] : lamps) l->removeWidget(lamp);
        int shown = 0;
        for (const auto& [lamp, on] : lamps) shown += on ? 1 : 0;
        // Two rows of ceil(shown / 2) columns, at least one: 13 shown lamps give 7 columns, 7 on
        // row 0 and 6 on row 1; none shown gives 1. Hidden lamps are taken out of the grid and not
        // put back.
        const int columns = std::max(1, (shown + 1) / 2);
        int slot = 0;
        for (const auto& [lamp, on] : lamps) {
            lamp->setVisible(on);
            if (!on) continue;
            l->addWidget(lamp, slot / columns, slot % columns);
            ++slot;
        }
        // The stretch equals the column count, so the two groups share the row's width in
        // proportion to their columns.
        if (lampRow_) lampRow_->setStretchFactor(g, columns);
    };
    std::vector<std::pair<TLamp*, bool>> in, out;
    // Bits 2 to 14 first, then 0, 1 and 15, which gives the caption order the comment above names.
    for (int bit : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1, 15})
        in.push_back({inLamps_[bit], job_->InputLampVisible(bit)});
    for (int i = 0; i < 16; ++i) out.push_back({outLamps_[i], job_->OutputLampVisible(i)});
    place(inputGroup_, in);
    place(outputGroup_, out);
}

// Any panel other than 0 or 1 gives an empty text.
QString TDrvForm1::StatusText(int panel) const {
    return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString();
}

// Copies the whole job state into the controls after each change. Programmatic updates raise no
// activated signals, and toggled and currentChanged check mirroring_, so nothing here goes back to
// the job.
void TDrvForm1::Mirror() {
    if (mirroring_ || !cmbInvNo_) return;
    mirroring_ = true;
    const TDriveJob& j = *job_;
    // Station list.
    if (cmbInvNo_->count() != static_cast<int>(j.Stations().size())) {
        cmbInvNo_->clear();
        for (const auto& e : j.Stations()) cmbInvNo_->addItem(Q(e.Text));
    }
    cmbInvNo_->setCurrentIndex(j.StationIndex());
    cmbLink_->setCurrentIndex(j.LinkIndex());
    for (int f = 0; f < kDriveFields; ++f) {
        fields_[f]->setText(Q(j.FieldText(static_cast<TDriveField>(f))));
        labels_[f]->setEnabled(j.LabelEnabled(static_cast<TDriveField>(f)));
    }
    labels_[DrvDrvCondition]->setEnabled(j.LabelEnabled(DrvDrvCondition));
    const int meterValues[3] = {j.MeterSpeed(), j.MeterTorque(), j.MeterCurrent()};
    for (int i = 0; i < 3; ++i) {
        meters_[i]->SetValue(meterValues[i]);
        meters_[i]->SetText(Q(j.MeterText(i)));
        meterLabels_[i]->setEnabled(j.MeterEnabled(i));
    }
    inputGroup_->setEnabled(j.InputStatusEnabled());
    outputGroup_->setEnabled(j.OutputStatusEnabled());
    unsigned shown = 0;
    // Input visibility in bits 0..15 and output visibility in bits 16..31: hiding input 3, for
    // example, changes bit 3, and only such a change moves the lamps again.
    for (int b = 0; b < 16; ++b) shown |= (j.InputLampVisible(b) ? 1u : 0u) << b | (j.OutputLampVisible(b) ? 1u : 0u) << (16 + b);
    if (shown != lampsShown_) {
        lampsShown_ = shown;
        PlaceLamps();
    }
    for (int b = 0; b < 16; ++b) {
        inLamps_[b]->SetOn(j.InputLamp(b));
        inLamps_[b]->SetCaption(Q(j.InputLampCaption(b)));
        outLamps_[b]->SetOn(j.OutputLamp(b));
        outLamps_[b]->SetCaption(Q(j.OutputLampCaption(b)));
    }
    for (int n = 1; n <= 13; ++n) {
        cmdX_[n - 1]->setChecked(j.CmdXDown(n));
        // Only a changed caption sets the text and minimum width, so each Mirror does not
        // recompute unchanged widths.
        if (cmdX_[n - 1]->text() != Q(j.CmdXCaption(n))) {
            cmdX_[n - 1]->setText(Q(j.CmdXCaption(n)));
            // As wide as the caption, not the style's minimum push button:
            // nine of those would not fit the window's width.
            cmdX_[n - 1]->setMinimumWidth(cmdX_[n - 1]->fontMetrics().horizontalAdvance(cmdX_[n - 1]->text()) + 10);
        }
        cmdX_[n - 1]->setVisible(j.CmdXVisible(n));
    }
    // The job's run state selects the button; the exclusive group unchecks the other two.
    run_[static_cast<int>(j.Run())]->setChecked(true);
    chkAllOk_->setChecked(j.AllOk());
    btnAllOk_->setEnabled(j.AllOkButtonEnabled());
    chkBroadcast_->setChecked(j.Broadcast());
    edSpeed_->SetText(Q(j.FreqText()));
    edSpeed_->SetTextColour(ColourOf(j.FreqColour()));
    edSpeed_->Edit()->SetOverWrite(j.Overwrite());
    // The monitor bar.
    if (cmbMonitaKind_->count() != static_cast<int>(j.MonitorKinds().size()) ||
        (cmbMonitaKind_->count() > 0 &&
         cmbMonitaKind_->itemText(0) !=
             QString::fromLatin1(TDriveJob::kMonitorKindTable[static_cast<std::size_t>(j.MonitorKinds()[0])].Name))) {
        cmbMonitaKind_->clear();
        for (int k : j.MonitorKinds())
            cmbMonitaKind_->addItem(QString::fromLatin1(TDriveJob::kMonitorKindTable[static_cast<std::size_t>(k)].Name));
    }
    cmbMonitaKind_->setCurrentIndex(j.MonitorKindIndex());
    txtMonitaData_->setText(Q(j.MonitorText()));
    // The status panel.
    txtCondition_->setText(Q(j.ConditionText()));
    // Black background, with the text in the job's condition colour.
    QPalette p = txtCondition_->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, ColourOf(j.ConditionColour()));
    txtCondition_->setPalette(p);
    panels_[0]->setText(Q(j.RemoteText()));
    const TMaintenanceJob& m = j.Maintenance();
    for (int f = 0; f < kMaintenanceFields; ++f) {
        mntFields_[f]->setText(Q(m.FieldText(static_cast<TMaintenanceField>(f))));
        mntLabels_[f]->setEnabled(m.LabelEnabled(static_cast<TMaintenanceField>(f)));
    }
    const std::string* life[3] = {&m.LblLifeMain(), &m.LblLifePrint(), &m.LblLifeCool()};
    for (int k = 0; k < 3; ++k) {
        lifeCaptions_[k]->setText(Q(*life[k]));
        lifeCaptions_[k]->setEnabled(m.LabelEnabled(static_cast<TMaintenanceField>(MntLifeMain + k)));
    }
    tuning_->Mirror();
    // Tabs are shown or hidden by the job, looked up through each tab's page property.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->setTabVisible(i, j.TabVisible(static_cast<TDrivePage>(pages_->widget(i)->property("drivePage").toInt())));
    // The trend follows the station once it is set up, and stays stopped
    // while a question about the link is open: it starts again only after
    // the answer, with the set-up that follows it.
    if (!j.SetupMode() && !j.NeedsDecision() && !settling_) {
        if (trace_->Job().Station() != j.CurrentInvNo()) trace_->SetStation(j.CurrentInvNo());
        trace_->Job().SetF03Decimals(j.F03Decimals());
        trace_->Resume();
    }
    mirroring_ = false;
}

// Asks the job's pending questions, letting them suspend the link, and then mirrors. settling_ is
// cleared before that Mirror, so the trend can resume only there, not in a Mirror the job raises
// while a question is still being asked; a nested Settle returns at once.
void TDrvForm1::Settle() {
    if (settling_) return;
    settling_ = true;
    SettleDecisions(
        *job_, [this](bool hold) { link_->SetSuspend(hold); },
        [this](const TDecision& q) { return host_.ShowMessageBox(this, q.Text, q.Buttons, q.Caption); });
    settling_ = false;
    Mirror();
}

// The first showing grows the window to its layout's minimum width and preferred height, never
// shrinking it. A later show while the job is already visible, as after a restore from minimised,
// stops here without showing the job again.
void TDrvForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The designed size holds for the program's font; with a font of larger
    // metrics (another family, a larger size) the window grows until every
    // control has the height it asks for. Only now are the controls
    // polished in the platform's style and fonts.
    if (!shownOnce_) resize(size().expandedTo(QSize(minimumSizeHint().width(), sizeHint().height())));
    shownOnce_ = true;
    if (job_->Visible()) return;
    ShowDemoMark(host_.Sys()->KorvanIniFile1.DemoMode);
    // Emptied so that the Mirror after job_->Show refills it from the job.
    cmbInvNo_->clear();
    job_->Show();
    host_.SetPanelText(1, job_->Overwrite() ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    emit VisibilityChanged(true);
    Settle();
}

// A spontaneous hide is a minimise, which leaves the job and trend running. Otherwise the trend is
// stopped, the job hidden and the main window's edit mode restored.
void TDrvForm1::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (e->spontaneous()) return;  // minimised, not hidden
    trace_->Stop();
    if (job_->Visible()) job_->Hide();
    // The main window's own edit mode again.
    host_.SetEditMode(host_.EditModeOverwrite());
    emit VisibilityChanged(false);
}

// Alt with 0-9, F, R, S or T; Shift may be held too, but Ctrl or Meta makes it no window key.
// Alt+Shift+S counts, Ctrl+Alt+S does not.
bool TDrvForm1::IsFormKey(const QKeyEvent* k) {
    if (!(k->modifiers() & Qt::AltModifier) || (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const int key = k->key();
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_F || key == Qt::Key_R || key == Qt::Key_S ||
           key == Qt::Key_T;
}

bool TDrvForm1::event(QEvent* e) {
    // The window's own Alt keys come before any control's mnemonic on any
    // page: STOP must never become "start" of whatever page is in front.
    if (e->type() == QEvent::ShortcutOverride && IsFormKey(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// Installed on every child. A key with Alt, Escape, or the T or Alt key while the reset key is
// held goes to the window's handlers first; once they accept it the control never sees it.
bool TDrvForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken here, the key is not matched against the shortcuts and
            // comes back as a key press.
            if (IsFormKey(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->modifiers() & Qt::AltModifier) || k->key() == Qt::Key_Escape ||
                (resetKeyHeld_ && (k->key() == Qt::Key_T || k->key() == Qt::Key_Alt))) {
                if (event->type() == QEvent::KeyPress) keyPressEvent(k);
                else keyReleaseEvent(k);
                if (k->isAccepted()) return true;
            }
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TDrvForm1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        job_->Escape();
        e->accept();
        return;
    }
    if (IsFormKey(e)) {
        // The window's keys never reach a control, not even those the job
        // does not take now (Alt+0 without "Multiple commands", a held key).
        e->accept();
        const int key = e->key();
        // Qt's digit and letter key codes run consecutively, so Key_7 gives '7' and Key_R gives
        // 'R'.
        const char c = key <= Qt::Key_9 ? static_cast<char>('0' + (key - Qt::Key_0))
                                        : static_cast<char>('A' + (key - Qt::Key_A));
        // Auto-repeat is ignored, so a held key acts once; AltKey reports whether the job took the
        // key, and only then is it settled.
        if (!e->isAutoRepeat() && job_->AltKey(c)) {
            // Alt+T starts a reset pulse that keyReleaseEvent ends.
            if (c == 'T') resetKeyHeld_ = true;
            Settle();
        }
        return;
    }
    // Ignored so other keys take their normal way.
    e->ignore();
}

void TDrvForm1::keyReleaseEvent(QKeyEvent* e) {
    // Whichever of the two keys goes up first ends the pulse, and the release
    // need not carry Alt (it is gone when Alt went up first, and X servers
    // differ): a RESET bit must never stay on after the keys are let go.
    if (resetKeyHeld_ && (e->key() == Qt::Key_T || e->key() == Qt::Key_Alt) && !e->isAutoRepeat()) {
        resetKeyHeld_ = false;
        // The job ends the reset pulse begun by Alt+T.
        job_->AltKeyUp('T');
        Settle();
        e->accept();
        return;
    }
    e->ignore();
}

// The state before minimising is kept for the restore. A hidden window only records it, and a
// restore while hidden changes nothing.
void TDrvForm1::SetMinimized(bool minimise) {
    if (minimise) {
        stateBeforeMinimise_ = windowState();
        if (isVisible()) showMinimized();
    } else if (isVisible()) {
        setWindowState(stateBeforeMinimise_);
    }
}

void TDrvForm1::CloseWindow() {
    // A window never shown in this run has nothing of its own to store: the
    // settings keep what they were read with (its placement, the monitor
    // kind, the trend's channels and time base).
    if (shownOnce_) {
        StorePlacement();
        job_->Close();
        trace_->Close();
    }
    hide();
}

// The title gets the demo mark in demo mode.
void TDrvForm1::ShowDemoMark(bool demo) { setWindowTitle(Q(vantel::DemoCaption("Operation mode", demo))); }

void TDrvForm1::RestorePlacement() {
    const TWindowInfo& w = host_.Sys()->KorvanIniFile1.DriveWinInfo;
    // The stored position is used only when the stored rectangle has positive width and height; an
    // empty or all-equal one leaves the window where it is.
    if (w.PosRight > w.PosLeft && w.PosBottom > w.PosTop) move(w.PosLeft, w.PosTop);
}

// The corner is the frame's, but right and bottom add the client width and height, not the
// frame's.
void TDrvForm1::StorePlacement() {
    if (!shownOnce_) return;
    TWindowInfo& w = host_.Sys()->KorvanIniFile1.DriveWinInfo;
    const QRect g = frameGeometry();
    w.PosLeft = g.left();
    w.PosTop = g.top();
    w.PosRight = g.left() + width();
    w.PosBottom = g.top() + height();
    // The shown state only while the window is shown.
    if (isVisible()) w.ShowCmd = isMinimized() ? 2 : 1;
}

void TDrvForm1::RebuildStationList() {
    // The list is refilled from the job when its number of entries differs,
    // so an emptied one always is.
    cmbInvNo_->clear();
    job_->RebuildStationList();
}

// A different station while shown interrupts the trend first; Mirror restarts it once the job has
// finished set-up.
void TDrvForm1::OpenStation(int invNo) {
    if (job_->Visible() && job_->CurrentInvNo() != invNo) trace_->Interrupt();
    job_->OpenStation(invNo);
    Settle();
}
