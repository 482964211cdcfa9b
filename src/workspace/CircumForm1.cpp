/*
 * Runs the environment-settings dialog: five tabs built once in the constructor hold the
 * serial-line settings, the station list, the default folders, miscellaneous options and the
 * parameter environment. Values pass through the settings object work_: LoadFromSettings copies
 * the stored ini settings into work_ and from there into the controls, ReadControls copies the
 * controls back, and ApplySettings hands work_ to the link and saves at once. The flag filling_ is
 * set while code writes station rows, so those writes are not taken as the user's ticks. SetMode
 * shows either the four operation tabs or the parameter tab; in parameter mode OK only closes, and
 * the caller reads ParameterPage.
 */
#include "workspace/CircumForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/DecimalEdit.h"
#include "controls/ViewHost.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "transfer/InvSearch1.h"
#include "controls/DialogPos.h"
#include "workspace/SettingsExit.h"

namespace {
// Q and S convert between std::string and QString through Qt's own conversions, so every text
// crossing between work_ and a widget goes through one of them.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Items are appended in vector order, so a box's index equals the item's index in the list;
// LoadFromSettings and ReadControls rely on this because they store indexes, not texts.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
    for (const std::string& i : items) box->addItem(Q(i));
}

// Without a station set there is no port to open: Apply says so and stores
// nothing, as with a port that cannot be opened.
class TNoLink : public TCircumLink {
public:
    void ApplyCommSettings(const TKorvanIniFile&) override {}
    bool OpenPort(std::string& reason) override {
        reason = "no serial port in this program";
        return false;
    }
    void EmptyQueues() override {}
    void Resume() override {}
};

// Indexed by tab index in PageControl1Change, so the order must match the order the tabs are added
// in the constructor: Communication, Connect, Folder, Others, Parameter.
const int kHelpOfPage[] = {10012, 10013, 10014, 10015, 10016};
// Indexed by editTag_, the same 0 to 2 tag BuildFolderPage puts on the data, program and log
// folder edits.
const char* const kFolderCaption[] = {"Select parameter file folder", "Program file folder", "Log file folder"};
}  // namespace

// --- comment box ------------------------------------------------------------------

TCenterInputBox1::TCenterInputBox1(const QString& caption, const QString& label, const QString& text,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CenterInputBox1"));
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("Label"));
    layout->addWidget(label_);
    edit_ = new QLineEdit(text, this);
    edit_->setObjectName(QStringLiteral("Edit"));
    edit_->setMinimumWidth(300);
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The dialog is centred only once it is shown; the text is then selected, so typing replaces the
// old comment rather than adding to it.
void TCenterInputBox1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CenterOver(this, parentWidget());
    edit_->setFocus();
    edit_->selectAll();
}

// --- the dialog -------------------------------------------------------------------

TCircumForm1::TCircumForm1(TViewHost* host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("CircumForm1"));
    setWindowTitle(QStringLiteral("Environment setting"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // link_ is set on both branches, so ApplySettings can dereference it without a check; with no
    // host or no inverter set it is a TNoLink, whose OpenPort always fails.
    if (host_ && host_->Inverters()) link_ = std::make_unique<TStationCircumLink>(*host_->Inverters());
    else link_ = std::make_unique<TNoLink>();

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // The active tab is drawn on yellow, the others as they are; the text
    // keeps 2 pixels from the tab's edge.
    pages_->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 2px 8px; border: 1px solid gray; border-bottom: none;"
        " margin-right: 1px; background: transparent; }"
        "QTabBar::tab:selected { background: yellow; color: black; }"));
    // The pg constants index page_, and the loop below adds page_[0] to page_[4] in that order, so
    // each tab's index equals its pg value; SetMode and setTabVisible depend on that.
    page_[pgCommunication] = BuildCommunicationPage();
    page_[pgConnect] = BuildConnectPage();
    page_[pgFolder] = BuildFolderPage();
    page_[pgOthers] = BuildOthersPage();
    page_[pgParameter] = BuildParameterPage();
    const char* titles[] = {"Communication", "Connect", "Folder", "Others", "Parameter"};
    for (int i = 0; i < 5; ++i) pages_->addTab(page_[static_cast<std::size_t>(i)], QString::fromLatin1(titles[i]));
    layout->addWidget(pages_, 1);
    // Keeps helpContext_ in step with the visible tab, so F1 opens the topic of the page the user
    // is looking at.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int i) { PageControl1Change(i); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("BtnOK"));
    btnOK_->setToolTip(QStringLiteral("Complete environment setting"));
    // As the default button, OK is triggered by Enter anywhere in the dialog that does not consume
    // the key itself.
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Close"), this);
    btnCancel_->setObjectName(QStringLiteral("BtnCANCEL"));
    btnApply_ = new QPushButton(QStringLiteral("&Apply"), this);
    btnApply_->setObjectName(QStringLiteral("BtnApply"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnApply_);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCANCELClick(); });
    connect(btnApply_, &QPushButton::clicked, this, [this] { BtnApplyClick(); });

    // Ctrl+Shift+Delete anywhere in the dialog clears every station tick; keyPressEvent handles
    // the same keys, so both routes end in ClearAllChecks.
    auto* clear = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), this);
    clear->setObjectName(QStringLiteral("ClearChecksKey"));
    clear->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clear, &QShortcut::activated, this, [this] { ClearAllChecks(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        if (host_) host_->ShowHelpTopic(helpContext_);
    });
    resize(520, 420);
}

TCircumForm1::~TCircumForm1() = default;

QWidget* TCircumForm1::BuildCommunicationPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Each box gets the object name it is looked up by and the item list from TCircumSettings,
    // whose order defines the index stored in work_.
    auto combo = [&](const char* name, const std::vector<std::string>& items) {
        auto* c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        Fill(c, items);
        return c;
    };
    portNo_ = combo("PortNo", TCircumSettings::PortItems());
    baudrate_ = combo("Baudrate", TCircumSettings::BaudrateItems());
    byteSize_ = combo("ByteSize", TCircumSettings::ByteSizeItems());
    stopBit_ = combo("StopBit", TCircumSettings::StopBitItems());
    parity_ = combo("Parity", TCircumSettings::ParityItems());
    ansInterval_ = combo("AnsInterval", TCircumSettings::AnsIntervalItems());
    ansInterval_->setToolTip(QStringLiteral("Time to retry at communication error"));
    retry_ = combo("Retry", TCircumSettings::RetryItems());
    retry_->setToolTip(QStringLiteral("Number of retry at communication error"));

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Communication port"), page), row, 0);
    grid->addWidget(portNo_, row++, 1);
    // Where the chosen port leads on this machine: typed like a terminal
    // program's device (a pseudo-terminal, a by-id path or tcp://host:port).
    grid->addWidget(new QLabel(QStringLiteral("Device"), page), row, 0);
    portDevice_ = new QLineEdit(page);
    portDevice_->setObjectName(QStringLiteral("PortDevice"));
    portDevice_->setToolTip(QStringLiteral("Device of the port: a serial device path or tcp://HOST:PORT"));
    grid->addWidget(portDevice_, row++, 1, 1, 2);
    // The note stays hidden until ShowPortDevice finds that the chosen port is a network serial
    // server.
    portNote_ = new QLabel(page);
    portNote_->setObjectName(QStringLiteral("PortNote"));
    portNote_->setWordWrap(true);
    portNote_->hide();
    grid->addWidget(portNote_, row++, 1, 1, 2);
    const std::pair<const char*, QComboBox*> rows[] = {
        {"Baud rate", baudrate_}, {"Data length", byteSize_}, {"Stop bit", stopBit_}, {"Parity", parity_},
        {"Response interval time", ansInterval_}, {"Number of error retry ", retry_}};
    // Each label and its box share one grid row; row keeps counting so the RS-485 group lands
    // below the last of them.
    for (const auto& [text, box] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), page), row, 0);
        grid->addWidget(box, row++, 1);
    }

    rs485Group_ = new QGroupBox(QStringLiteral("RS-485 receiver control"), page);
    rs485Group_->setObjectName(QStringLiteral("GroupRS485"));
    auto* g = new QHBoxLayout(rs485Group_);
    auto* radios = new QVBoxLayout;
    hi_ = new QRadioButton(QStringLiteral("On"), rs485Group_);
    hi_->setObjectName(QStringLiteral("Hi"));
    // On is only the initial state; LoadFromSettings sets both radios from work_.Hi.
    hi_->setChecked(true);
    lo_ = new QRadioButton(QStringLiteral("Off"), rs485Group_);
    lo_->setObjectName(QStringLiteral("Lo"));
    radios->addWidget(hi_);
    radios->addWidget(lo_);
    radios->addStretch();
    g->addLayout(radios);
    auto* note = new QPlainTextEdit(rs485Group_);
    note->setObjectName(QStringLiteral("Memo1"));
    note->setReadOnly(true);
    note->setPlainText(QStringLiteral("<Explanation>\n\nSet receiver control Off\nwhen you use converter\n"
                                      "which always receives\ncommunication data\nfrom RS-485 side\nto RS-232 side. "));
    note->setFixedHeight(120);
    g->addWidget(note, 1);
    grid->addWidget(rs485Group_, row++, 0, 1, 3);
    // The empty row after the group takes all spare height, so the controls stay packed at the
    // top.
    grid->setRowStretch(row, 1);

    // Choosing another port rewrites the device field from work_ and enables or disables the line
    // settings for that port.
    connect(portNo_, &QComboBox::currentIndexChanged, this, [this] { ShowPortDevice(); });
    // TakeTypedDevice stores the typed path in work_ first; ShowPortDevice rewrites the field from
    // work_, and run alone it would replace what was typed.
    connect(portDevice_, &QLineEdit::editingFinished, this, [this] {
        TakeTypedDevice();
        ShowPortDevice();
    });
    return page;
}

QWidget* TCircumForm1::BuildConnectPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* head = new QHBoxLayout;
    auto* sw = new QLabel(QStringLiteral("SW"), page);
    sw->setFixedWidth(24);
    head->addWidget(sw);
    head->addWidget(new QLabel(QStringLiteral("  Connected inverter information"), page), 1);
    layout->addLayout(head);
    chkListConnect_ = new QListWidget(page);
    chkListConnect_->setObjectName(QStringLiteral("ChkListConnect"));
    // One checkable row per station, kStations rows in all; the placeholder texts are replaced by
    // FillStationItems on every show.
    for (int i = 0; i < TCircumSettings::kStations; ++i) {
        auto* item = new QListWidgetItem(Q(TCircumSettings::Prefix(i)), chkListConnect_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(chkListConnect_, 1);
    // A user's tick is written to work_ at once; while filling_ is set the change came from
    // UpdateStationItem, whose setText and setCheckState also emit itemChanged, and it is ignored.
    connect(chkListConnect_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        const int i = chkListConnect_->row(item);
        if (i >= 0 && i < TCircumSettings::kStations)
            work_.Stations[static_cast<std::size_t>(i)].Active = item->checkState() == Qt::Checked;
    });
    chkAll_ = new QCheckBox(QStringLiteral("All active"), page);
    chkAll_->setObjectName(QStringLiteral("ChkAll"));
    chkAll_->setToolTip(QStringLiteral("Enable to access all address regardless checking"));
    layout->addWidget(chkAll_);
    auto* buttons = new QHBoxLayout;
    btnChange_ = new QPushButton(QStringLiteral("Input &comment"), page);
    btnChange_->setObjectName(QStringLiteral("BtnChange"));
    btnChange_->setToolTip(QStringLiteral("Edit Inverter information"));
    btnAutoSearch_ = new QPushButton(QStringLiteral("Auto &detection of connected inverter"), page);
    btnAutoSearch_->setObjectName(QStringLiteral("BtnAutoSearch"));
    btnAutoSearch_->setToolTip(QStringLiteral("Auto detection of communication line connected inverter"));
    buttons->addWidget(btnChange_);
    buttons->addWidget(btnAutoSearch_);
    layout->addLayout(buttons);
    connect(btnChange_, &QPushButton::clicked, this, [this] { BtnChangeClick(); });
    connect(btnAutoSearch_, &QPushButton::clicked, this, [this] { BtnAutoSearchClick(); });
    return page;
}

QWidget* TCircumForm1::BuildFolderPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Default directory"), page);
    auto* grid = new QGridLayout(group);
    const char* names[] = {"DataFolder", "ProgramFolder", "LogFolder"};
    const char* labels[] = {"Store parameter", "Auto drive program", "Log"};
    // The three edits carry tag 0, 1 or 2; eventFilter records the tag of the one that gets focus,
    // and Browse writes its choice into that edit.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), group);
        auto* edit = new TOverwriteLineEdit(group);
        edit->setObjectName(QString::fromLatin1(names[i]));
        edit->setProperty("tag", i);
        // Sends the edit's events to eventFilter, which watches for focus-in.
        edit->installEventFilter(this);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        folders_[static_cast<std::size_t>(i)] = edit;
        // Insert in any of them switches the program's edit mode.
        connect(edit, &TOverwriteLineEdit::OverWriteToggled, this, [this](bool on) {
            if (host_) host_->SetEditMode(on);
            // All three edits switch together, so they always show the same insert or overwrite
            // mode as the rest of the program.
            SetEditModeOfFolders(on);
        });
        // The log folder edit is hidden but still filled by LoadFromSettings and read by
        // ReadControls, so its stored value survives an Apply.
        if (i == 2) {
            label->hide();
            edit->hide();
        }
    }
    layout->addWidget(group);
    btnSearch_ = new QPushButton(QStringLiteral("Browse"), page);
    btnSearch_->setObjectName(QStringLiteral("BtnSearch"));
    // Browse stays disabled until a folder edit has had focus, because before that editTag_ names
    // no folder.
    btnSearch_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnSearch_);
    layout->addLayout(row);
    layout->addStretch();
    connect(btnSearch_, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    return page;
}

QWidget* TCircumForm1::BuildOthersPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* real = new QGroupBox(QStringLiteral("Select display of torque/current/output"), page);
    auto* rl = new QVBoxLayout(real);
    chkRealData_ = new QCheckBox(QStringLiteral("Display of actual data"), real);
    chkRealData_->setObjectName(QStringLiteral("ChkRealData"));
    chkRealData_->setEnabled(false);
    rl->addWidget(chkRealData_);
    // The group and its box are disabled, so the user cannot change RealData here; its stored
    // value is still loaded and read back.
    real->setEnabled(false);
    layout->addWidget(real);

    auto* demo = new QGroupBox(QStringLiteral("Demo function"), page);
    auto* dl = new QVBoxLayout(demo);
    demoCheck_ = new QCheckBox(QStringLiteral("Activate demo function"), demo);
    demoCheck_->setObjectName(QStringLiteral("DemoCheck"));
    demoCheck_->setToolTip(QStringLiteral("Operate demo function w/o communication"));
    dl->addWidget(demoCheck_);
    layout->addWidget(demo);

    auto* log = new QGroupBox(QStringLiteral("Log"), page);
    auto* ll = new QHBoxLayout(log);
    logCheck_ = new QCheckBox(QStringLiteral("Logfile"), log);
    logCheck_->setObjectName(QStringLiteral("LogCheck"));
    logFile_ = new QLineEdit(log);
    logFile_->setObjectName(QStringLiteral("LogFile"));
    auto* refer = new QPushButton(QStringLiteral("Refer"), log);
    ll->addWidget(logCheck_);
    ll->addWidget(logFile_, 1);
    ll->addWidget(refer);
    // The log group is hidden, yet logCheck_ and logFile_ are still loaded and read back, so their
    // stored values pass through unchanged.
    log->hide();
    layout->addWidget(log);
    layout->addStretch();
    return page;
}

QWidget* TCircumForm1::BuildParameterPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    pnlInvName_ = new QLabel(page);
    pnlInvName_->setObjectName(QStringLiteral("PnlInvName"));
    pnlInvName_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlInvName_->setMinimumHeight(24);
    layout->addWidget(pnlInvName_);
    auto* capRow = new QHBoxLayout;
    capRow->addWidget(new QLabel(QStringLiteral("Capacity"), page));
    cmbBoxParaCap_ = new QComboBox(page);
    cmbBoxParaCap_->setObjectName(QStringLiteral("CmbBoxParaCap"));
    capRow->addWidget(cmbBoxParaCap_, 1);
    layout->addLayout(capRow);
    radioStandard_ = new QRadioButton(QStringLiteral("Standard"), page);
    radioStandard_->setObjectName(QStringLiteral("RadioStandard"));
    // Standard starts checked and the definition combo starts disabled to match; the toggled
    // handler below keeps the two in step.
    radioStandard_->setChecked(true);
    radioButton1_ = new QRadioButton(QStringLiteral("Special"), page);
    radioButton1_->setObjectName(QStringLiteral("RadioButton1"));
    layout->addWidget(radioStandard_);
    layout->addWidget(radioButton1_);
    cmbParamDef_ = new QComboBox(page);
    cmbParamDef_->setObjectName(QStringLiteral("CmbParamDef"));
    cmbParamDef_->setEnabled(false);
    layout->addWidget(cmbParamDef_);
    fileListBox_ = new QListWidget(page);
    fileListBox_->setObjectName(QStringLiteral("FileListBox"));
    // The file list is hidden and never put in the layout; ShowParameterPage fills it with the
    // same names as cmbParamDef_.
    fileListBox_->hide();
    layout->addStretch();
    // A definition file can be chosen only when Special is selected.
    connect(radioStandard_, &QRadioButton::toggled, this, [this](bool on) { cmbParamDef_->setEnabled(!on); });
    return page;
}

// Keeps the whole environment in paramEnv_, so ParameterPage can return it with only the
// user-editable fields replaced; both file lists get the names in the same order, so CfgIndex
// means the same row in each.
void TCircumForm1::ShowParameterPage(const TParamEnvironment& env) {
    paramEnv_ = env;
    pnlInvName_->setText(Q(env.ModelName));
    radioStandard_->setChecked(env.Standard);
    radioButton1_->setChecked(!env.Standard);
    cmbParamDef_->setEnabled(!env.Standard);
    cmbParamDef_->clear();
    fileListBox_->clear();
    for (const std::string& f : env.CfgFiles) {
        fileListBox_->addItem(Q(f));
        cmbParamDef_->addItem(Q(f));
    }
    cmbParamDef_->setCurrentIndex(env.CfgIndex);
    cmbBoxParaCap_->clear();
    for (const std::string& c : env.CapacityTexts) cmbBoxParaCap_->addItem(Q(c));
    cmbBoxParaCap_->setCurrentIndex(env.CapacityIndex);
}

// Model name, file names and capacity texts come back as given; Standard, CfgIndex and
// CapacityIndex are read from the controls, CfgIndex even when Standard is chosen.
TParamEnvironment TCircumForm1::ParameterPage() const {
    TParamEnvironment env = paramEnv_;
    env.Standard = radioStandard_->isChecked();
    env.CfgIndex = cmbParamDef_->currentIndex();
    env.CapacityIndex = cmbBoxParaCap_->currentIndex();
    return env;
}

// Operation mode shows the tabs from pgCommunication to pgOthers and hides Parameter; any other
// mode does the reverse, and Apply is enabled only in operation mode.
void TCircumForm1::SetMode(TMode mode) {
    mode_ = mode;
    const bool op = mode == TMode::Operation;
    for (int i = pgCommunication; i <= pgOthers; ++i) pages_->setTabVisible(i, op);
    pages_->setTabVisible(pgParameter, !op);
    pages_->setCurrentIndex(op ? pgCommunication : pgParameter);
    btnApply_->setEnabled(op);
    // Called directly because setCurrentIndex emits currentChanged only when the index actually
    // changes, which would leave helpContext_ stale.
    PageControl1Change(pages_->currentIndex());
}

void TCircumForm1::PageControl1Change(int index) {
    // The range check skips -1, which QTabWidget reports when no tab is current, leaving the
    // previous help topic in place.
    if (index >= 0 && index < 5) helpContext_ = kHelpOfPage[index];
}

// FormShow runs on every show, so each opening reloads the stored settings and discards edits from
// an earlier opening that were never applied.
void TCircumForm1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TCircumForm1::FormShow() {
    PageControl1Change(pages_->currentIndex());
    if (host_) SetEditModeOfFolders(host_->EditModeOverwrite());
    LoadFromSettings();
    // Centred after loading, over the host's window when there is a host, otherwise over the
    // parent.
    CenterOver(this, host_ ? host_->HostWidget() : parentWidget());
}

void TCircumForm1::SetEditModeOfFolders(bool overwrite) {
    for (TOverwriteLineEdit* e : folders_) e->SetOverWrite(overwrite);
}

void TCircumForm1::LoadFromSettings() {
    TSysData1* sys = host_ ? host_->Sys() : nullptr;
    // Without system data nothing is loaded and the controls keep whatever they showed before.
    if (!sys) return;
    // The lambda lets work_ build each station's model text from its type, capacity and third code
    // through the system's formatter.
    work_.LoadFromSettings(sys->KorvanIniFile1, [sys](std::uint16_t t, std::uint16_t c, std::uint16_t r) {
        return sys->FormatInvTypeName(t, c, r);
    });
    filling_ = true;
    portNo_->setCurrentIndex(work_.PortNo);
    baudrate_->setCurrentIndex(work_.Baudrate);
    byteSize_->setCurrentIndex(work_.ByteSize);
    stopBit_->setCurrentIndex(work_.StopBit);
    parity_->setCurrentIndex(work_.Parity);
    ansInterval_->setCurrentIndex(work_.AnsInterval);
    retry_->setCurrentIndex(work_.Retry);
    hi_->setChecked(work_.Hi);
    lo_->setChecked(!work_.Hi);
    chkAll_->setChecked(work_.All);
    folders_[0]->setText(Q(work_.DataFolder));
    folders_[1]->setText(Q(work_.ProgramFolder));
    folders_[2]->setText(Q(work_.LogFolder));
    demoCheck_->setChecked(work_.Demo);
    chkRealData_->setChecked(work_.RealData);
    logCheck_->setChecked(work_.LogFg);
    logFile_->setText(Q(work_.LogFileName));
    filling_ = false;
    // Rows are filled after filling_ is cleared; UpdateStationItem sets the flag around each row
    // itself.
    FillStationItems();
    // Selects the first station so Input comment has a row to work on without a click.
    chkListConnect_->setCurrentRow(0);
    // Called directly because setCurrentIndex above emits nothing when the port index did not
    // change, and the device field and the enabled state would then not be refreshed.
    ShowPortDevice();
}

void TCircumForm1::FillStationItems() {
    // Painting is suspended while all rows are rewritten, so the list is redrawn once rather than
    // once per row.
    chkListConnect_->setUpdatesEnabled(false);
    for (int i = 0; i < TCircumSettings::kStations; ++i) UpdateStationItem(i);
    chkListConnect_->setUpdatesEnabled(true);
}

void TCircumForm1::UpdateStationItem(int invNo) {
    QListWidgetItem* item = chkListConnect_->item(invNo);
    if (!item) return;
    // The previous value is restored rather than cleared, so a caller that had already set
    // filling_ keeps it set.
    const bool was = filling_;
    filling_ = true;
    item->setText(Q(work_.ItemText(invNo)));
    item->setCheckState(work_.Stations[static_cast<std::size_t>(invNo)].Active ? Qt::Checked : Qt::Unchecked);
    filling_ = was;
}

void TCircumForm1::ShowPortDevice() {
    // Ports are numbered from 1: index 0 is port 1, and an empty box (index -1) gives 0, which
    // blanks and disables the device field.
    const int port = portNo_->currentIndex() + 1;
    const bool known = port >= 1;
    portDevice_->setEnabled(known);
    portDevice_->setText(known ? Q(work_.DeviceOf(port)) : QString());
    const bool network = known && work_.IsNetworkPort(port);
    // A network serial server sets the line itself: speed, framing and the
    // receiver control are its settings, not ours.
    for (QWidget* w : std::initializer_list<QWidget*>{baudrate_, byteSize_, stopBit_, parity_, rs485Group_})
        w->setEnabled(!network);
    portNote_->setText(network ? QStringLiteral("Network serial server: baud rate, data length, stop bit, parity "
                                                "and receiver control are set on the server (not applicable here).")
                               : QString());
    portNote_->setVisible(network);
}

// An empty box gives port 0 and nothing is stored; the typed text is trimmed first.
void TCircumForm1::TakeTypedDevice() {
    const int port = portNo_->currentIndex() + 1;
    if (port < 1) return;
    const QString typed = portDevice_->text().trimmed();
    // The device the port leads to anyway is not worth an entry.
    const std::string fallback = TCommVantel::DevicePathFor(port, {});
    // A path equal to the port's default device is stored as empty, as is an empty field. Example:
    // typing port 2's default path leaves port 2 with no entry, the same as clearing the field.
    work_.SetPortDevice(port, S(typed) == fallback ? std::string() : S(typed));
}

// Copies every control into work_, storing combo indexes rather than texts; station ticks are read
// from the list again, which overwrites the values the itemChanged handler wrote.
void TCircumForm1::ReadControls() {
    // A path typed just before Apply, without Enter or leaving the field.
    TakeTypedDevice();
    work_.PortNo = portNo_->currentIndex();
    work_.Baudrate = baudrate_->currentIndex();
    work_.ByteSize = byteSize_->currentIndex();
    work_.StopBit = stopBit_->currentIndex();
    work_.Parity = parity_->currentIndex();
    work_.AnsInterval = ansInterval_->currentIndex();
    work_.Retry = retry_->currentIndex();
    work_.Hi = hi_->isChecked();
    work_.All = chkAll_->isChecked();
    for (int i = 0; i < TCircumSettings::kStations; ++i)
        work_.Stations[static_cast<std::size_t>(i)].Active = chkListConnect_->item(i)->checkState() == Qt::Checked;
    work_.DataFolder = S(folders_[0]->text());
    work_.ProgramFolder = S(folders_[1]->text());
    work_.LogFolder = S(folders_[2]->text());
    work_.RealData = chkRealData_->isChecked();
    work_.Demo = demoCheck_->isChecked();
    work_.LogFg = logCheck_->isChecked();
    work_.LogFileName = S(logFile_->text());
}

bool TCircumForm1::ApplySettings() {
    TSysData1* sys = host_ ? host_->Sys() : nullptr;
    // Returns false without system data, before reading anything, so nothing is stored or
    // reopened.
    if (!sys) return false;
    ReadControls();
    const TCircumSettings::TApplyResult r =
        work_.ApplySettings(sys->KorvanIniFile1, *link_, [this] {
            if (OnRebuildStationLists) OnRebuildStationLists();
        });
    if (!r.Opened) {
        // The settings and the link keep the port they had; the page keeps
        // the port and the device the user chose, to be corrected and
        // applied again rather than typed anew.
        std::string text = TCircumSettings::kOpenFailed;
        if (!r.Reason.empty()) text += "\n" + r.Reason;
        // host_ cannot be null here, because sys was taken from it above.
        host_->ShowMessageBox(this, text, TMsgButtons::OK, "Warning");
        return false;
    }
    // Runs only once the port is open: the connection rule is told whether any station counts as
    // connected, then the link is resumed.
    if (OnConnectionRule) OnConnectionRule(r.AnyConnected);
    if (OnLinkResumed) OnLinkResumed();
    // Kept at once: a crash or a power cut later does not lose the port,
    // the stations and their comments.
    SaveSettingsNow(*sys, host_, this);
    return true;
}

void TCircumForm1::BtnOKClick() {
    // OK closes also when the port could not be opened; the box has said so.
    // The parameter environment changes only the editor window (the main
    // window reads the page), so it neither stores nor reopens the link.
    if (mode_ == TMode::Operation) ApplySettings();
    accept();
}

// Close reads and applies nothing; the next FormShow reloads work_ from the stored settings.
void TCircumForm1::BtnCANCELClick() { reject(); }

void TCircumForm1::BtnChangeClick() {
    // Acts on the current row, which LoadFromSettings sets to the first station; a missing or
    // out-of-range row does nothing.
    const int i = chkListConnect_->currentRow();
    if (i < 0 || i >= TCircumSettings::kStations) return;
    // Some stations refuse a comment; the box then explains why for that station and the edit box
    // does not open.
    if (!work_.CanEditComment(i)) {
        if (host_) host_->ShowMessageBox(this, TCircumSettings::CommentRefusal(i), TMsgButtons::OK, "information");
        return;
    }
    const TCircumSettings::TStation& s = work_.Stations[static_cast<std::size_t>(i)];
    // The label shows the station's prefix and model text, and the edit starts with its current
    // comment.
    TCenterInputBox1 box(QStringLiteral("Inout inverter comment"),
                         Q(TCircumSettings::Prefix(i) + s.ModelText), Q(s.Comment), this);
    if (box.exec() != QDialog::Accepted) return;
    // The check mark stays what it is on the list now.
    work_.Stations[static_cast<std::size_t>(i)].Active = chkListConnect_->item(i)->checkState() == Qt::Checked;
    work_.SetComment(i, S(box.Edit()->text()));
    // Only that row is redrawn, with the new comment in its text.
    UpdateStationItem(i);
}

void TCircumForm1::BtnAutoSearchClick() {
    if (!host_) return;
    TSysData1* sys = host_->Sys();
    // The controls are read first, so the comparison below uses the port and device shown on the
    // page.
    ReadControls();
    // Detection asks the line in force. A port or a device chosen on the
    // page but not applied would have it search another line than the one
    // shown, so that is applied first, with the user's consent.
    if (sys && work_.LinkDiffersFrom(sys->KorvanIniFile1)) {
        if (host_->ShowMessageBox(this, TCircumSettings::kApplyBeforeDetection, TMsgButtons::OKCancel,
                                  "information") != mrOK)
            return;
        if (!ApplySettings()) return;  // the port cannot be opened: said, nothing to search
    }
    TInvSearch1 search(host_, this);
    // Stops when the search is cancelled or produced no job.
    if (search.exec() != QDialog::Accepted || !search.Job()) return;
    const auto& found = search.Job()->Found();
    // Found holds one flag per station; only when no flag is set does this branch run and leave
    // the list untouched.
    if (std::none_of(found.begin(), found.end(), [](bool f) { return f; })) {
        // Nothing answered (a wrong port, a cable off): the stations in use
        // are not unticked on that evidence.
        host_->ShowMessageBox(this, TCircumSettings::NothingAnswered(work_.DetectedDevice(), work_.Demo),
                              TMsgButtons::OK, "information");
        return;
    }
    TInverters1* inverters = host_->Inverters();
    work_.MergeDetection(
        search.Job()->Found(),
        [inverters](int invNo, int item) -> std::uint16_t {
            TKorvanInverter* st = inverters ? inverters->GetStation(invNo) : nullptr;
            return st ? static_cast<std::uint16_t>(st->GetMonitorValue(item)) : 0;
        },
        [sys](std::uint16_t t, std::uint16_t c, std::uint16_t r) { return sys->FormatInvTypeName(t, c, r); });
    // The merged result is only shown on the list; it is stored only when the user applies it.
    FillStationItems();
}

// Clears the ticks in work_ and redraws the rows; nothing is stored until Apply or OK.
void TCircumForm1::ClearAllChecks() {
    work_.ClearChecks();
    FillStationItems();
}

bool TCircumForm1::eventFilter(QObject* watched, QEvent* e) {
    // Only objects carrying a "tag" property, the three folder edits, set editTag_ and enable
    // Browse; the event always passes on unchanged.
    if (e->type() == QEvent::FocusIn) {
        const QVariant tag = watched->property("tag");
        if (tag.isValid()) {
            editTag_ = tag.toInt();
            btnSearch_->setEnabled(true);
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TCircumForm1::BtnSearchClick() {
    // Returns before any folder edit has had focus, or for any tag outside 0 to 2, so the two
    // arrays are never indexed out of range.
    if (editTag_ < 0 || editTag_ > 2) return;
    const QString caption = QString::fromLatin1(kFolderCaption[editTag_]);
    // Starts at the stored folder of that kind.
    QString start;
    // The dialog starts at the folder stored in the settings for that kind, not at the text now in
    // the edit.
    if (TSysData1* sys = host_ ? host_->Sys() : nullptr) {
        const TFolderInfo& f = sys->KorvanIniFile1.FolderInfo;
        start = Q(editTag_ == 0 ? f.DataFolder : editTag_ == 1 ? f.ProgramFolder : f.LogFolder);
    }
    QString chosen;
    // When FolderChooser is set it replaces the file dialog and its result is taken as the choice.
    if (FolderChooser) {
        chosen = FolderChooser(caption, start);
    } else {
        QFileDialog dlg(this, caption, start);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        // A cancelled dialog leaves chosen empty, so the edit keeps its text.
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().front();
    }
    // The path is shown with the platform's separators.
    if (!chosen.isEmpty()) folders_[static_cast<std::size_t>(editTag_)]->setText(QDir::toNativeSeparators(chosen));
}

void TCircumForm1::keyPressEvent(QKeyEvent* e) {
    // Escape goes through BtnCANCELClick, so it closes exactly as the Close button does.
    if (e->key() == Qt::Key_Escape) {
        BtnCANCELClick();
        return;
    }
    // The same keys as the ClearChecksKey shortcut; any other key goes to QDialog's own handling.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier) &&
        (e->modifiers() & Qt::ShiftModifier)) {
        ClearAllChecks();
        return;
    }
    QDialog::keyPressEvent(e);
}
