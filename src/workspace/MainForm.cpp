/*
 * Main window of the inverter parameter tool. It builds the menus, the tool bar and a four-panel
 * status bar, and hosts the parameter editor windows in an MDI area beside the inverter list,
 * drive and alarm monitor windows it creates as children. Each menu command goes through a click
 * handler. Around modal work (read, write, print, report, settings) the handler pauses the monitor
 * timers and minimises the monitor windows, then restores both afterwards. UpdateMenuItems
 * recomputes which commands are enabled from the editor count and the read flag, and a link lock
 * can override that. The constructor hooks callbacks into the inverter link, and the destructor
 * unhooks them before the child windows go. FormShow runs once after the first show to apply the
 * link settings and open the startup file.
 */
#include "workspace/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "model/SysData1.h"
#include "operation/AlmForm1.h"
#include "operation/DrvForm1.h"
#include "operation/TuningDlg1.h"
#include "workspace/AboutBox.h"
#include "workspace/CircumForm1.h"
#include "workspace/CommMonitor.h"
#include "workspace/CommandLine.h"
#include "workspace/DebugForm.h"
#include "controls/DialogPos.h"
#include "workspace/Glyphs.h"
#include "workspace/HelpViewer.h"
#include "workspace/MDIChild.h"
#include "workspace/MenuRules.h"
#include "workspace/OpenFileHistories.h"
#include "workspace/PowerSus.h"
#include "workspace/ReportDlg.h"
#include "workspace/SettingsExit.h"
#include "model/ParamEditorCore.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "transfer/InvForm1.h"
#include "transfer/ParamComp1.h"
#include "transfer/ReadInvSel1.h"
#include "transfer/WriteInvSel1.h"
#include "jobs/JournalWrites.h"
#include "jobs/TransferStations.h"
#include "workspace/JournalForm.h"
#include "printing/PrintForm1.h"

// Global pointer to the single main window. The constructor sets it, and the destructor clears it
// only while it still points at that instance.
TMainForm* MainForm = nullptr;

// Status panel 3 shows this while the link is held. LinkHeld and the poll timer compare panel 3
// with this exact text, so they clear only this notice and never a hint or a write result that
// replaced it.
const char* const TMainForm::kLinkHeldNotice =
    "Link suspended: the communication port could not be opened. Apply the operation environment to resume.";

namespace {
// Root given to the file history's load, save and menu refresh. kHistoryKey names the entry under
// it that holds the list.
const char* const kRegistryPath = "\\Software\\Tamo Electric\\";
const char* const kHistoryKey = "Inverter";
// The trailing blank is there for DemoCaption. Every title set from it is trimmed.
const char* const kTitle = "Tamo Inverter Vantel ";

// Conversions between std::string and QString, through Qt's fromStdString and toStdString.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Data file names are kept absolute, so that one file has one name however
// it was reached (a relative data folder, the command line, the history).
// An existing file gets the same full path the command line gives it.
QString AbsoluteDataFileName(const QString& file) {
    // An empty name stays empty, so callers can still read an empty result as "no file chosen".
    if (file.isEmpty()) return file;
    const QFileInfo info(file);
    // canonicalFilePath is empty for a file that does not exist. Such a name gets the cleaned
    // absolute path instead, so "data/../new.prm" from a working folder of /home/u becomes
    // "/home/u/new.prm".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The file dialogs show each filter as its text reads, once. The patterns
// are kept apart: Qt would read "*.txt;" out of "(*.txt; *.csv)".
struct TFileFilter {
    // Text shown in the dialog's filter list, and the key matched on filterSelected.
    QString text;
    // Patterns handed to the dialog's file model when that text is chosen.
    QStringList patterns;
};

// Puts the texts in the dialog, then applies the matching patterns whenever a filter is selected.
// The patterns go to the QFileSystemModel found among the dialog's children. When there is no such
// child, the lambda returns and leaves the dialog's own filtering in place. The list must hold at
// least one filter.
void SetFileFilters(QFileDialog& dlg, const QList<TFileFilter>& filters) {
    QStringList texts;
    for (const TFileFilter& f : filters) texts << f.text;
    dlg.setNameFilters(texts);
    // The filter list is captured by value, so the connection does not depend on the caller's
    // temporary list.
    auto apply = [&dlg, filters](const QString& text) {
        auto* model = dlg.findChild<QFileSystemModel*>();
        if (!model) return;
        for (const TFileFilter& f : filters)
            if (f.text == text) model->setNameFilters(f.patterns);
    };
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, apply);
    // filterSelected fires only when the user changes the filter, so the first filter's patterns
    // are applied here by hand.
    apply(texts.front());
}
}  // namespace

// The order of steps matters. The menus, tool bar and status bar must exist before anything looks
// up an action, button or panel by name, and the three monitor windows connect to their Win*
// actions and tool buttons. The link callbacks are hooked last, once the service windows they use
// exist.
TMainForm::TMainForm(TSysData1* sys, TInverters1* inverters, const QStringList& args, QWidget* parent)
    : QMainWindow(parent),
      sys_(sys),
      inverters_(inverters),
      mdi_(new QMdiArea(this)),
      history_(new TOpenFileHistories(this)),
      powerSus_(new TPowerSus(this)) {
    // Set before any child window is built below.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    QApplication::setApplicationDisplayName(QString());
    // trimmed() drops kTitle's trailing blank.
    setWindowTitle(QString::fromLatin1(kTitle).trimmed());
    setCentralWidget(mdi_);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setBackground(QColor(128, 128, 128));

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    // Saved settings that decide the start-up state below.
    TKorvanIniFile& ini = sys_->KorvanIniFile1;

    // 3. placement; 4. tool bar and log items
    RestorePlacement();
    // The tool bar and the hidden OpMenuBar check both follow the saved MonitorBar flag.
    // FormDestroy writes the flag back from the tool bar's visibility.
    toolBar_->setVisible(ini.ToolBarInfo.MonitorBar);
    Action(QStringLiteral("OpMenuBar"))->setChecked(ini.ToolBarInfo.MonitorBar);
    // The hidden OnLog item is enabled from the saved log flag. It has an empty handler.
    Action(QStringLiteral("OnLog"))->setEnabled(ini.LogFg);

    // Each window looks up its Win* menu action and ToolBtn* button, so these calls must follow
    // BuildMenus and BuildToolBar.
    CreateInverterListWindow();
    CreateDriveWindow();
    CreateAlarmWindow();
    // 5. no connected station: the monitor commands are off.
    ApplyConnectionRule(TCircumSettings::AnyConnected(ini.ConnectInfo));
    // A single settings dialog, reused by OpCircumItemClick and OpParamClick. When settings are
    // accepted, its callbacks rebuild the station lists, redo the connection rule and lift the
    // link-held notice.
    circumForm1_ = new TCircumForm1(this, this);
    circumForm1_->OnRebuildStationLists = [this] { RebuildStationLists(); };
    circumForm1_->OnConnectionRule = [this](bool any) { ApplyConnectionRule(any); };
    circumForm1_->OnLinkResumed = [this] { LinkHeld(false); };

    // 6. file history
    history_->MaxHistory = 9;
    // The "Open again" submenu made (disabled) in BuildMenus, which the history fills. This must
    // come after BuildMenus.
    history_->SubFileItem = paramNameItem_;
    // A history entry opens through OpenFileNamed, with the same duplicate check as File Open.
    history_->OnOpenFile = [this](QObject*, const QString& f) { OpenFileHistoriesOpenFile(f); };
    history_->LoadHistory(QString::fromLatin1(kRegistryPath), QString::fromLatin1(kHistoryKey));

    // 7. hints go to panel 3 (see event()); the menu state follows the
    // active editor window.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        // The active editor window publishes its model and station.
        if (auto* c = s ? qobject_cast<TMDIChild*>(s->widget()) : nullptr) {
            // These published values are read later by PrintSourceOfActiveEditor. A null
            // activation, with no editor active, keeps the last values and only refreshes the
            // menus.
            ActiveModelName = S(c->ModelName());
            CompareModelName = c->CompareModelName;
            ActiveStationNo = c->Core().StationNo;
        }
        UpdateMenuItems();
    });

    // 8. protocol at exit; 9. command line
    protcolChange_ = 1;
    // The transmitter gets 1 first. The command line's choice replaces it below.
    if (inverters_) inverters_->KorvanTransmit1().ProtcolChange = 1;
    startupFile_.clear();
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(S(a));
    // File names on the command line are normalised through NormalizeLongPath as they are parsed.
    const TCommandLine cl = ParseCommandLine(argv, NormalizeLongPath);
    // The command line overrides the saved demo flag only when it names one.
    if (cl.DemoMode) ini.DemoMode = *cl.DemoMode;
    protcolChange_ = cl.ProtcolChange;
    if (inverters_) inverters_->KorvanTransmit1().ProtcolChange = protcolChange_;
    SetPanelText(2, Q(cl.ProtocolPanel));
    // The history menu is rebuilt after each command-line file is added.
    for (const std::string& f : cl.HistoryFiles) {
        history_->AddFile(Q(f));
        history_->RefreshMenu(QString::fromLatin1(kRegistryPath));
    }
    // Opened later by FormShow, once the window is on screen.
    startupFile_ = Q(cl.StartupFile);
    // One warning per command-line file that does not exist.
    for (int i = 0; i < cl.MissingFiles; ++i)
        ShowMessageBox(this, "The file does not exist that was selected at starting.",
                       TMsgButtons::OK, "Warning");

    // Power notices
    powerSus_->OnSuspend = [this](QObject*) { PowerSus1Suspend(); };
    powerSus_->OnResume = [this](QObject*) { PowerSus1Resume(); };
    // Reading needs the inverter set, so without one the read commands start off.
    readEnabled_ = inverters_ != nullptr;
    UpdateMenuItems();

    // The service windows, hidden until the monitor code is entered; the
    // monitor sees every frame from now on.
    debugForm_ = new TDebugForm(inverters_, this);
    // Created before OnMonitor is hooked, because the hook captures this pointer.
    commMonitor_ = new TCommMonitor(sys_, this);
    if (inverters_) {
        TCommMonitor* monitor = commMonitor_;
        // The lambda captures the monitor pointer itself, not this.
        inverters_->OnMonitor = [monitor](int tr, const std::string& msg) { monitor->AddLine(tr, msg); };
        // A port that cannot be opened stops sending until the environment
        // setting is applied: the warning names why, and the status bar
        // keeps saying so while windows wait for answers.
        previousOnMessage_ = inverters_->OnMessage;
        inverters_->OnMessage = [this](const std::string& text) {
            // The held state is entered only on an exact match with kOpenPortFailed.
            if (text == kOpenPortFailed) LinkHeld(true);
            // The forwarded text goes through WithOpenReason with the link's Comm1.
            if (previousOnMessage_) previousOnMessage_(WithOpenReason(text, inverters_->Comm1()));
        };
    }
    // Polls every 500 ms while the link is held. Only LinkHeld starts and stops it, and LinkHeld
    // returns at once without an inverter set, so the lambda's unguarded inverters_ is set
    // whenever it runs.
    linkHeldTimer_ = new QTimer(this);
    linkHeldTimer_->setInterval(500);
    connect(linkHeldTimer_, &QTimer::timeout, this, [this] {
        TKorvanTransmit& engine = inverters_->KorvanTransmit1();
        // Once the engine no longer reports itself suspended, the held state ends. Until then,
        // when requests are queued and a hint has written over panel 3 (event() puts every status
        // tip there), the notice is posted again.
        if (!engine.Suspended()) {
            LinkHeld(false);
        } else if (engine.DataCount() > 0 && PanelText(3) != QString::fromLatin1(kLinkHeldNotice)) {
            SetPanelText(3, QString::fromLatin1(kLinkHeldNotice));
        }
    });
}

// Holding shows the notice and starts the poll. Releasing stops the poll and clears panel 3 only
// if it still shows the notice, so a newer message stays. Without an inverter set, nothing
// changes.
void TMainForm::LinkHeld(bool held) {
    if (!inverters_) return;
    linkHeld_ = held;
    if (held) {
        SetPanelText(3, QString::fromLatin1(kLinkHeldNotice));
        linkHeldTimer_->start();
    } else {
        linkHeldTimer_->stop();
        if (PanelText(3) == QString::fromLatin1(kLinkHeldNotice)) SetPanelText(3, QString());
    }
}

// The steps run in order. The link callbacks are detached, placement and tool bar state are
// stored, the three monitor windows are deleted, and the MDI area goes last. Editor windows close
// while the settings they write into still exist.
TMainForm::~TMainForm() {
    if (inverters_) {
        inverters_->OnMonitor = nullptr;
        // Restores the handler that was in place before this window hooked the link.
        inverters_->OnMessage = previousOnMessage_;
    }
    // FormDestroy is guarded by destroyed_, so a second call stores nothing twice.
    FormDestroy();
    // The drive window leaves the monitor registry while it still exists.
    delete drvForm1_;
    // Nulled so the null checks in RebuildStationLists and ShowStationWindow see the windows as
    // gone.
    drvForm1_ = nullptr;
    delete almForm1_;
    almForm1_ = nullptr;
    delete invForm1_;
    invForm1_ = nullptr;
    // The editor windows go while this window's members still live: they
    // store their state into the settings as they close.
    QMdiArea* area = mdi_;
    // Cuts every connection from the area to this window first. Otherwise subWindowActivated could
    // run the activation lambda while the area tears down its windows.
    area->disconnect(this);
    delete area;
    mdi_ = nullptr;
    // Cleared only when no other instance has taken the global since.
    if (MainForm == this) MainForm = nullptr;
}

// Creates a named menu action that Action() can find by its object name. An empty hint leaves no
// status tip, an empty key leaves no shortcut, and a null handler leaves the action unconnected;
// the Win* items get their handlers in the Create*Window methods.
QAction* TMainForm::AddItem(QMenu* menu, const char* name, const char* caption, const char* hint,
                            QKeySequence key, std::function<void()> handler) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (hint && *hint) a->setStatusTip(QString::fromUtf8(hint));
    if (!key.isEmpty()) a->setShortcut(key);
    if (handler) connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

// The object names given here are the keys that Action(), UpdateMenuItems and the window methods
// look up. Those callers use the result without a null check, so a renamed item has to be renamed
// there too.
void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    AddItem(file, "FileOpenItem", "&Open", "Open existing parameter file", Qt::Key_F2,
            [this] { FileOpenItemClick(); });
    paramNameItem_ = file->addMenu(QStringLiteral("Open a&gain"));
    paramNameItem_->setObjectName(QStringLiteral("ParamNameItem"));
    // Starts disabled. The file history fills it and decides its state.
    paramNameItem_->setEnabled(false);
    file->addSeparator();
    AddItem(file, "FileSaveItem", "&Save", "Save job parameter to file", Qt::Key_F3,
            [this] { FileSaveItemClick(); });
    AddItem(file, "FileSaveAsItem", "Save &as...", "Save job parameter to new file", {},
            [this] { FileSaveAsItemClick(); });
    file->addSeparator();
    AddItem(file, "InvOpenItem", "&Read all parameters from inverter",
            "Read all parameter from inverter", Qt::Key_F4, [this] { InvOpenItemClick(); });
    AddItem(file, "InvSaveItem", "&Write all parameters to inverter",
            "Download all parameters to inverter", Qt::Key_F5, [this] { InvSaveItemClick(); });
    file->addSeparator();
    AddItem(file, "PrintItem", "&Print", "Execute printing", Qt::Key_F7, [this] { PrintItemClick(); });
    AddItem(file, "ReportItem", "Commissioning &report...",
            "Make the commissioning report of the stations as a PDF file", {}, [this] { ReportItemClick(); });
    file->addSeparator();
    // Exit goes through close(), so closeEvent and FormCloseQuery can still refuse it.
    AddItem(file, "FileExitItem", "E&xit", "Close application", {}, [this] { close(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    AddItem(edit, "CopyItem", "&Copy", "Copy to clipboard", {}, [this] { CopyItemClick(); });
    AddItem(edit, "PasteItem", "&Paste", "Past from clip board", {}, [this] { PasteItemClick(); });
    edit->addSeparator();
    AddItem(edit, "ChgParamItem", "Chang&e parameter", "Change job parameter", Qt::Key_F6,
            [this] { ChgParamItemClick(); });

    QMenu* opt = bar->addMenu(QStringLiteral("&Option"));
    opt->setObjectName(QStringLiteral("Option1"));
    AddItem(opt, "OpCircumItem", "Operation &environment", "Setting operation environment", {},
            [this] { OpCircumItemClick(); });
    AddItem(opt, "OpParam", "&Parameter environment", "Setting parameter environment", {},
            [this] { OpParamClick(); });
    QAction* sep1 = opt->addSeparator();
    // The hidden separators and items stay in the menu as named actions, because the constructor
    // and OpMenuBarClick still read and set them.
    sep1->setVisible(false);
    QAction* mb = AddItem(opt, "OpMenuBar", "&Menu bar", "Show menu bar", {}, [this] { OpMenuBarClick(); });
    mb->setCheckable(true);
    mb->setVisible(false);
    QAction* log = AddItem(opt, "OnLog", "Recording log", "", {}, [] {});
    log->setVisible(false);
    QAction* sep2 = opt->addSeparator();
    sep2->setVisible(false);
    opt->addSeparator();
    // Restarts the monitor windows that are showing, as on resume from a power suspend.
    AddItem(opt, "OpNowInfo", "&Update to latest information", "Updata display to latest information",
            {}, [this] { monitors_.StartShown(); });

    QMenu* win = bar->addMenu(QStringLiteral("&Window"));
    win->setObjectName(QStringLiteral("Window1"));
    // The three window items are checkable and have no handler here. Their Create*Window method
    // connects triggered and keeps the check in step with the window's visibility.
    AddItem(win, "WinInv", "&Inverter list", "Show Inverter list", Qt::Key_F8, nullptr)->setCheckable(true);
    AddItem(win, "WinDrive", "&Operation mode", "Show operation mode", Qt::Key_F9, nullptr)->setCheckable(true);
    AddItem(win, "WinAlarm", "&Alarm monitor", "Show alarm monitor", Qt::Key_F10, nullptr)->setCheckable(true);
    AddItem(win, "WinJournal", "Change &journal", "Show the journal of parameter writes", {},
            [this] { JournalItemClick(); });
    win->addSeparator();
    AddItem(win, "WindowCascadeItem", "&Cascade", "Set windows cascade", {},
            [this] { WindowCascadeItemClick(); });
    AddItem(win, "WindowTileItem", "&Tile", "Set windows tile", {}, [this] { WindowTileItemClick(); });
    AddItem(win, "WindowMinimizeItem", "Change all to icon", "Change all Windows to icon", {},
            [this] { WindowMinimizeItemClick(); });
    // The window list of the multiple-document frame.
    QAction* listSep = win->addSeparator();
    // Rebuilt each time the menu opens. Every action after listSep is removed and deleted later,
    // then each sub-window gets one checkable entry, numbered from 1, with the active one checked.
    // Three windows give "&1", "&2" and "&3". With no windows, the separator is hidden.
    connect(win, &QMenu::aboutToShow, this, [this, win, listSep] {
        const QList<QAction*> all = win->actions();
        bool after = false;
        for (QAction* a : all) {
            if (after) {
                win->removeAction(a);
                a->deleteLater();
            }
            if (a == listSep) after = true;
        }
        const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
        listSep->setVisible(!subs.isEmpty());
        int n = 1;
        for (QMdiSubWindow* s : subs) {
            QAction* a = win->addAction(QStringLiteral("&%1 %2").arg(n++).arg(s->windowTitle()));
            a->setCheckable(true);
            a->setChecked(s == mdi_->activeSubWindow());
            // Choosing an entry activates that sub-window. Because the list is rebuilt on each
            // opening, entries for closed windows do not carry over.
            connect(a, &QAction::triggered, this, [this, s] { mdi_->setActiveSubWindow(s); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    // A hidden action whose F1 shortcut Qt does not fire. It is kept for its handler and name.
    QAction* hc = AddItem(help, "HelpContext1", "HelpContext", "", Qt::Key_F1, [this] { HelpContext1Click(); });
    hc->setVisible(false);
    // Qt switches off the shortcut of a hidden action, so F1 has a shortcut
    // of its own on the window (the editor windows inside it included).
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setObjectName(QStringLiteral("HelpContext1Key"));
    connect(f1, &QShortcut::activated, this, [this] { HelpContext1Click(); });
    AddItem(help, "SearchforHelpOn1", "&Contents and Index", "Contents and Index", {},
            [this] { SearchforHelpOn1Click(); });
    AddItem(help, "HelpAboutItem", "&About vantel software", "Show about vantel software", {},
            [this] { HelpAboutItemClick(); });
}

// A tool button with a Latin-1 caption and hint, 20 px icon and caption under it. With sameAs, a
// click triggers that menu action, so the menu's handler runs. The button's enabled state is
// separate, and UpdateMenuItems sets both. A null sameAs leaves the button unconnected for the
// caller to wire.
QToolButton* TMainForm::AddToolButton(const char* name, const char* caption, const char* hint,
                                      const QIcon& icon, QAction* sameAs) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setToolTip(QString::fromLatin1(hint));
    b->setStatusTip(QString::fromLatin1(hint));
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 40 px with the program's font; as tall as icon and caption need in a
    // larger one.
    b->setFixedHeight(std::max(40, b->sizeHint().height()));
    // At least 44 px wide, so short captions still give a usable target.
    b->setMinimumWidth(44);
    if (sameAs) connect(b, &QToolButton::clicked, sameAs, &QAction::trigger);
    toolBar_->addWidget(b);
    return b;
}

// A fixed tool bar. The first six buttons mirror file and edit actions, and the three after the
// separator are wired by the Create*Window methods.
void TMainForm::BuildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ToolBarMonitor"));
    toolBar_->setObjectName(QStringLiteral("ToolBarMonitor"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    AddToolButton("ToolBtnFileOpen", "Open", "Open existing file", MakeGlyph(TGlyph::Open),
                  Action(QStringLiteral("FileOpenItem")));
    AddToolButton("ToolBtnFileSave", "Save", "Save job parameter to file", MakeGlyph(TGlyph::Save),
                  Action(QStringLiteral("FileSaveItem")));
    AddToolButton("ToolBtnInvOpen", "Read", "Read all parameter from inverter",
                  MakeGlyph(TGlyph::Read), Action(QStringLiteral("InvOpenItem")));
    AddToolButton("ToolBtnInvSave", "Write", "Write all parameter to inverter",
                  MakeGlyph(TGlyph::Write), Action(QStringLiteral("InvSaveItem")));
    AddToolButton("ToolBtnParamChg", "Edit", "Change job parameter", MakeGlyph(TGlyph::Edit),
                  Action(QStringLiteral("ChgParamItem")));
    AddToolButton("ToolBtnPrint", "Print", "Execute printing", MakeGlyph(TGlyph::Print),
                  Action(QStringLiteral("PrintItem")));
    toolBar_->addSeparator();
    AddToolButton("ToolBtnInv", "Inverter list", "Show Inverter list", MakeGlyph(TGlyph::InvList), nullptr);
    AddToolButton("ToolBtnDrive", "Operation mode", "Show operation mode", MakeGlyph(TGlyph::Drive), nullptr);
    AddToolButton("ToolBtnAlarm", "Alarm monitor", "Show alarm monitor", MakeGlyph(TGlyph::Alarm), nullptr);
}

// Panels 0 to 2 (system mode, insert or overwrite, the protocol text from the command line) get a
// fixed width. The width is the larger of the design width and the longest text plus frames and 6
// px. If "Overwrite" measures 58 px with a frame of 1, 58 + 2 + 6 = 66 beats 60. Panel 3 stretches
// and takes hints and messages.
void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    const int widths[4] = {45, 60, 50, 50};
    // The longest text each fixed panel shows: wider than designed where
    // the font asks for it.
    const char* const longest[3] = {"System", "Overwrite", "Keypad"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The fixed panels are centred, and the stretching panel 3 is left-aligned for longer
        // text.
        l->setAlignment(i < 3 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        if (i < 3)
            l->setFixedWidth(std::max(widths[i], l->fontMetrics().horizontalAdvance(QString::fromLatin1(longest[i])) +
                                                     2 * l->frameWidth() + 6));
        else l->setMinimumWidth(widths[i]);
        bar->addWidget(l, i < 3 ? 0 : 1);
        // panels_ holds exactly these four labels, indexed 0 to 3. SetPanelText and PanelText
        // check that range.
        panels_[static_cast<size_t>(i)] = l;
    }
    // Shown only when the change journal could not be kept; hints and
    // progress never write over it.
    journalNote_ = new QLabel(bar);
    journalNote_->setObjectName(QStringLiteral("JournalNote"));
    journalNote_->hide();
    bar->addPermanentWidget(journalNote_);
}

// findChild searches every descendant by object name and returns null when no name matches.
QAction* TMainForm::Action(const QString& name) const { return findChild<QAction*>(name); }

QToolButton* TMainForm::ToolButton(const QString& name) const { return findChild<QToolButton*>(name); }

// Out-of-range panels are ignored. repaint() paints at once, so the text shows even while a long
// operation blocks the event loop.
void TMainForm::SetPanelText(int panel, const QString& text) {
    if (panel < 0 || panel > 3) return;
    panels_[static_cast<size_t>(panel)]->setText(text);
    panels_[static_cast<size_t>(panel)]->repaint();
}

// An out-of-range panel reads as an empty text.
QString TMainForm::PanelText(int panel) const {
    return panel >= 0 && panel <= 3 ? panels_[static_cast<size_t>(panel)]->text() : QString();
}

// Created on first use. A failure makes the permanent note visible with the reason in its tool
// tip, and no code here hides it again.
TJournalKeeper* TMainForm::Journal() {
    if (!journal_) {
        journal_ = std::make_unique<TJournalKeeper>();
        journal_->OnFailure = [this](const std::string& why) {
            journalNote_->setText(QStringLiteral("Change journal not kept"));
            journalNote_->setToolTip(QString::fromStdString(
                "The change journal could not be kept: " + why + "\nWrites to the stations go on."));
            journalNote_->show();
        };
    }
    return journal_.get();
}

// Uses the journal's own path once the journal exists, otherwise the default path. The form is
// created once, then shown, raised and refreshed on every call.
void TMainForm::JournalItemClick() {
    if (!journalForm_) journalForm_ = new TJournalForm(this, journal_ ? journal_->Path() : TJournal::DefaultPath(), this);
    journalForm_->show();
    journalForm_->raise();
    journalForm_->activateWindow();
    journalForm_->Refresh();
}

void TMainForm::SetStatusPanelText(int panel, const std::string& text) {
    SetPanelText(panel, QString::fromStdString(text));
}

std::string TMainForm::StatusPanelText(int panel) const { return PanelText(panel).toStdString(); }

// Status tips go to panel 3 rather than to Qt's temporary message. Every tip, an empty one too,
// replaces panel 3's text, and returning true keeps QMainWindow from handling it.
bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        panels_[3]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// A null owner makes this window the parent of the box.
int TMainForm::ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                              const std::string& caption) {
    return ::ShowMessageBox(owner ? owner : static_cast<QWidget*>(this), text, buttons, caption);
}

void TMainForm::SetMonitorTimers(bool on) { monitors_.SetTimers(on); }

void TMainForm::MinimizeMonitorWindows(bool minimise) { monitors_.Minimize(minimise); }

// The monitors are cancelled first. The dialogs are then found anywhere among this window's
// descendants, which reaches dialogs parented to editor windows. The tuning dialog is cancelled
// only while the system reports tuning busy.
void TMainForm::CancelRunningOperations() {
    monitors_.CancelRunningOperations();
    // The read, write and comparison dialogs that are showing close with
    // Cancel (the comparison dialog belongs to an editor window, below this
    // one). A running auto-tuning is cancelled too: its run command is
    // taken back rather than left on a drive nobody watches any more.
    for (TReadInvSel1* d : findChildren<TReadInvSel1*>()) d->CancelFromHost();
    for (TWriteInvSel1* d : findChildren<TWriteInvSel1*>()) d->CancelFromHost();
    for (TParamComp1* d : findChildren<TParamComp1*>()) d->CancelFromHost();
    if (sys_ && sys_->TuningBusy)
        for (TTuningDlg1* d : findChildren<TTuningDlg1*>()) d->CancelFromHost();
}

// Panel 1 and the stored mode change together.
void TMainForm::SetEditMode(bool overwrite) {
    SetPanelText(1, overwrite ? QStringLiteral("Overwrite") : QStringLiteral("Insert"));
    editModeOverwrite_ = overwrite;
}

// Only sub-windows whose widget is an editor count, in the area's list order.
QList<TMDIChild*> TMainForm::EditorWindows() const {
    QList<TMDIChild*> out;
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(s->widget())) out.append(c);
    return out;
}

// activeSubWindow is null while another window has focus, such as a monitor window or a modal
// dialog. currentSubWindow still names the last active one, so commands reach the editor the user
// was working in.
TMDIChild* TMainForm::ActiveEditor() const {
    QMdiSubWindow* s = mdi_->activeSubWindow();
    if (!s) s = mdi_->currentSubWindow();
    return s ? qobject_cast<TMDIChild*>(s->widget()) : nullptr;
}

bool TMainForm::ReadEnabled() const { return readEnabled_; }

// Stays off without an inverter set, whatever the caller asks.
void TMainForm::SetReadEnabled(bool on) {
    // Reading needs the station set; without one (some tests) it stays off.
    readEnabled_ = on && inverters_ != nullptr;
    UpdateMenuItems();
}

// ComputeMenuState decides from the editor count and the read flag, and the report follows the
// read flag alone. A link lock is applied last, so it overrides those rules for the link commands
// and the editors' compare.
void TMainForm::UpdateMenuItems() {
    const TMenuState s = ComputeMenuState(static_cast<int>(EditorWindows().size()), ReadEnabled());
    Action(QStringLiteral("InvOpenItem"))->setEnabled(s.Read);
    ToolButton(QStringLiteral("ToolBtnInvOpen"))->setEnabled(s.Read);
    Action(QStringLiteral("FileSaveItem"))->setEnabled(s.Save);
    Action(QStringLiteral("FileSaveAsItem"))->setEnabled(s.SaveAs);
    Action(QStringLiteral("CopyItem"))->setEnabled(s.Copy);
    Action(QStringLiteral("PasteItem"))->setEnabled(s.Paste);
    Action(QStringLiteral("ChgParamItem"))->setEnabled(s.ChgParam);
    Action(QStringLiteral("OpParam"))->setEnabled(s.OpParam);
    Action(QStringLiteral("WindowCascadeItem"))->setEnabled(s.Cascade);
    Action(QStringLiteral("WindowTileItem"))->setEnabled(s.Tile);
    Action(QStringLiteral("WindowMinimizeItem"))->setEnabled(s.Minimize);
    Action(QStringLiteral("InvSaveItem"))->setEnabled(s.Write);
    ToolButton(QStringLiteral("ToolBtnInvSave"))->setEnabled(s.Write);
    ToolButton(QStringLiteral("ToolBtnFileSave"))->setEnabled(s.ToolSave);
    ToolButton(QStringLiteral("ToolBtnParamChg"))->setEnabled(s.ToolEdit);
    Action(QStringLiteral("PrintItem"))->setEnabled(s.Print);
    Action(QStringLiteral("ReportItem"))->setEnabled(ReadEnabled());
    ToolButton(QStringLiteral("ToolBtnPrint"))->setEnabled(s.Print);
    if (linkCommandsLocked_) {
        for (const char* n : {"OpCircumItem", "InvOpenItem", "InvSaveItem", "OpNowInfo"})
            Action(QString::fromLatin1(n))->setEnabled(false);
        for (const char* n : {"ToolBtnInvOpen", "ToolBtnInvSave"}) ToolButton(QString::fromLatin1(n))->setEnabled(false);
        for (TMDIChild* c : EditorWindows()) c->SetCompareEnabled(false);
    }
}

// Does nothing when the state is unchanged. On unlock, OpCircumItem and OpNowInfo are enabled
// directly because ComputeMenuState does not cover them, and UpdateMenuItems restores read and
// write from their rules.
void TMainForm::SetLinkCommandsLocked(bool locked) {
    if (locked == linkCommandsLocked_) return;
    linkCommandsLocked_ = locked;
    if (!locked) {
        // Read and write follow their own rules again (write only with an
        // editor window open); the others were plainly enabled before.
        for (const char* n : {"OpCircumItem", "OpNowInfo"}) Action(QString::fromLatin1(n))->setEnabled(true);
        for (TMDIChild* c : EditorWindows()) c->SetCompareEnabled(true);
    }
    UpdateMenuItems();
}

// Makes an editor sub-window that is deleted on close. stationNo is -1 for a window opened from a
// file. Menus are recounted on the next event loop turn after the sub-window is destroyed. For
// size, a 1000x600 viewport and 500 px of columns give 560 wide (clamped between 320 and viewport
// width - 8) and 540 tall (90% of the viewport, at least 240).
TMDIChild* TMainForm::CreateEditorWindow(const QString& caption, int stationNo) {
    auto* child = new TMDIChild(this);
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(caption);
    child->Core().StationNo = stationNo;
    ActiveStationNo = stationNo;
    // A new window starts with no comparison model.
    CompareModelName.clear();
    if (linkCommandsLocked_) child->SetCompareEnabled(false);
    connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { UpdateMenuItems(); }); });
    // Wide enough for the list's columns, as tall as the frame allows.
    const QSize area = mdi_->viewport()->size();
    const int width = 60 + child->ListColumnsWidth();
    sub->resize(std::max(320, std::min(width, area.width() - 8)),
                std::max(240, area.height() * 9 / 10));
    // Follows the maximised state that FileOpenItemClick stores from the active editor.
    if (sys_->KorvanIniFile1.MDIWinInfo) sub->showMaximized();
    else sub->show();
    mdi_->setActiveSubWindow(sub);
    child->FormShow();
    UpdateMenuItems();
    return child;
}

// When FileChooser is set, it replaces the dialog, and its answer is made absolute too. The
// non-native dialog is used so SetFileFilters finds its file model. A name typed without a suffix
// gets ".prm".
QString TMainForm::ChooseFile(bool save, const QString& folder) {
    if (FileChooser) return AbsoluteDataFileName(FileChooser(save, folder));
    QFileDialog dlg(this);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setDirectory(folder);
    dlg.setDefaultSuffix(QStringLiteral("prm"));
    if (save) {
        dlg.setWindowTitle(QStringLiteral("Write parameter data file"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        SetFileFilters(dlg, {{QStringLiteral("parameter data(*.prm)"), {QStringLiteral("*.prm")}},
                             {QStringLiteral("text file(*.txt; *.csv)"),
                              {QStringLiteral("*.txt"), QStringLiteral("*.csv")}}});
    } else {
        dlg.setWindowTitle(QStringLiteral("Read parameter data file"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        SetFileFilters(dlg, {{QStringLiteral("parameter data(*.prm)"), {QStringLiteral("*.prm")}},
                             {QStringLiteral("All file(*.*)"), {QStringLiteral("*")}}});
    }
    // Saving over an existing file is asked by the editor window itself.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.adjustSize();
    CenterOver(&dlg, this);
    // Cancel, or no selection, returns an empty name.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return AbsoluteDataFileName(dlg.selectedFiles().front());
}

// Case-insensitive duplicate check against absolute names. A duplicate shows a warning and returns
// false without touching the history. Otherwise the history is updated, the window is created, and
// the result of opening the file is returned.
bool TMainForm::OpenFileNamed(const QString& fileName) {
    // A copy: the name may live in the history list, which AddFile and
    // RefreshMenu rebuild before the file is opened.
    const QString file = AbsoluteDataFileName(fileName);
    for (TMDIChild* c : EditorWindows()) {
        if (c->DataFileName().compare(file, Qt::CaseInsensitive) == 0) {
            ShowMessageBox(this, S(file) + "\n\r" + "is already opened", TMsgButtons::OK, "Warning");
            return false;
        }
    }
    history_->AddFile(file);
    history_->RefreshMenu(QString::fromLatin1(kRegistryPath));
    TMDIChild* child = CreateEditorWindow(file, -1);
    return child->OpenParameterFile(file);
}

// While any modal widget is up, the call retries every 500 ms with the same list. Names that are
// not regular files get one warning each and are skipped.
void TMainForm::OpenForwardedFiles(const QStringList& files) {
    BringToFront();
    // A read, write or settings dialog may be running: the editor windows
    // wait until it is closed.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, this, [this, files] { OpenForwardedFiles(files); });
        return;
    }
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile()) {
            ShowMessageBox(this, "The file does not exist that was selected at starting.", TMsgButtons::OK, "Warning");
            continue;
        }
        OpenFileNamed(file);
    }
}

void TMainForm::FileOpenItemClick() {
    // Remembers whether the active editor is maximised, so the new window comes up the same way.
    if (TMDIChild* a = ActiveEditor()) sys_->KorvanIniFile1.MDIWinInfo = a->IsMaximized();
    const QString folder = Q(sys_->KorvanIniFile1.FolderInfo.DataFolder);
    MinimizeMonitorWindows(true);
    const QString file = ChooseFile(false, folder);
    if (!file.isEmpty()) OpenFileNamed(file);
    MinimizeMonitorWindows(false);
    activateWindow();
}

bool TMainForm::OpenFileHistoriesOpenFile(const QString& file) { return OpenFileNamed(file); }

// A window with no file name, such as one read from a station, goes to Save as.
void TMainForm::FileSaveItemClick() {
    TMDIChild* a = ActiveEditor();
    if (!a) return;
    if (!a->DataFileName().isEmpty()) a->SaveParameterFile(a->DataFileName());
    else FileSaveAsItemClick();
}

void TMainForm::FileSaveAsItemClick() {
    TMDIChild* active = ActiveEditor();
    if (!active) return;
    MinimizeMonitorWindows(true);
    const QString file = ChooseFile(true, Q(sys_->KorvanIniFile1.FolderInfo.DataFolder));
    if (!file.isEmpty()) {
        // Another editor holding that file blocks the save. The window's own file is allowed.
        if (IsOpenedByAnother(active, file)) ShowMessageBox(this, "Can not save to opened file", TMsgButtons::OK, "Warning");
        else active->SaveParameterFile(file);
    }
    MinimizeMonitorWindows(false);
    activateWindow();
}

// The dialog lives in an inner block, so it is destroyed before the timers restart. An editor
// window is made only when the dialog was accepted and its job finished. The window's station
// number is one higher than the job's, and the write below takes one off.
void TMainForm::InvOpenItemClick() {
    if (!ReadEnabled()) return;
    MinimizeMonitorWindows(true);
    SetMonitorTimers(false);
    {
        TReadInvSel1 dlg(this, this);
        for (TMDIChild* c : EditorWindows()) dlg.EditorCaptions.push_back(S(c->windowTitle()));
        if (dlg.exec() == QDialog::Accepted && dlg.Job() && dlg.Job()->Phase() == TJob::TPhase::Done) {
            TReadAllJob& job = *dlg.Job();
            TMDIChild* child = CreateEditorWindow(Q(job.Title()), job.StationNo() + 1);
            child->BindToReadData(job.Cfg(), job.Dat());
            // The data is flagged as using a standard definition when the job reports that its
            // configuration was not an exact match.
            child->Core().IsStandardDefinition = job.CfgNotExact();
        }
    }
    SetMonitorTimers(true);
    MinimizeMonitorWindows(false);
    activateWindow();
}

// Needs an active editor and reading enabled. The dialog gets copies of the editor's data,
// configuration and listed codes. Old values for the journal are offered only for the station the
// window was read from. A file-opened window has station -1, which gives -2 and so no old values.
void TMainForm::InvSaveItemClick() {
    TMDIChild* active = ActiveEditor();
    if (!active || !ReadEnabled()) return;
    MinimizeMonitorWindows(true);
    SetMonitorTimers(false);
    {
        TWriteInvSel1 dlg(this, this);
        const TParamEditorCore& core = active->Core();
        dlg.Dat = core.Dat;
        dlg.Cfg = core.Cfg;
        dlg.ListedCodes = core.ListedCodes();
        dlg.EditorStationPanel = S(active->StatusPanel(2));
        // A station's title ends in a blank when the station has no comment.
        dlg.JournalFile = S(QFileInfo(active->DataFileName().isEmpty() ? active->windowTitle()
                                                                       : active->DataFileName()).fileName().trimmed());
        // The set this window was read from holds the station's values
        // before the write: the journal's old values for that station.
        const int readFrom = core.StationNo - 1;
        // The read values are copied into the lambda, so it does not depend on the editor window.
        if (dlg.Job() && !active->ReadValues().empty() && readFrom >= 0) {
            const auto values = active->ReadValues();
            dlg.Job()->OldValue = [values, readFrom](int invNo, const std::string& code) -> std::optional<int> {
                // Other stations get no old value.
                if (invNo != readFrom) return std::nullopt;
                const auto it = values.find(code);
                return it == values.end() ? std::nullopt : std::optional<int>(it->second);
            };
        }
        // A long caption (a file name with its folders) keeps its end.
        QString name = active->windowTitle();
        // A 55-character title becomes ".." plus its last 40 characters, 42 in all.
        if (name.size() > 40) name = QStringLiteral("..") + name.right(40);
        dlg.SetParamName(name);
        if (dlg.exec() == QDialog::Accepted) {
            // The editor's panel 2 shows the title the dialog reports for the result.
            active->SetStatusPanel(2, Q(dlg.ResultTitle()));
            SaveSettingsNow(*sys_, this, this);  // the write options
            // A write that went well shows no box: the status bar says what
            // went where.
            if (dlg.Job() && dlg.Job()->Phase() == TJob::TPhase::Done) {
                std::string text;
                for (const TStationWriteReport& st : dlg.Job()->Report().Stations)
                    text += (text.empty() ? "" : ", ") + std::to_string(st.Written.size()) +
                            (st.Written.size() == 1 ? " code" : " codes") + " to inverter " + StationAddress(st.InvNo);
                // For example, "x.prm written: 1 code to inverter A, 12 codes to inverter B".
                // Nothing is posted when no station wrote anything.
                if (!text.empty()) SetPanelText(3, Q(dlg.JournalFile + " written: " + text));
            }
        }
        // What the station now holds, for the next write's old values.
        if (dlg.Job() && readFrom >= 0)
            for (const TStationWriteReport& s : dlg.Job()->Report().Stations)
                if (s.InvNo == readFrom) active->NoteWritten(dlg.Dat, s.Written);
    }
    // Restored after the dialog's block, once it is destroyed.
    SetMonitorTimers(true);
    MinimizeMonitorWindows(false);
    activateWindow();
}

// The calling window and windows without a file name are skipped.
bool TMainForm::IsOpenedByAnother(const TMDIChild* self, const QString& file) const {
    // The caption already is the full file name, so compare the data file
    // names themselves, without regard to case, as opening does.
    const QString name = AbsoluteDataFileName(file);
    for (TMDIChild* c : EditorWindows())
        if (c != self && !c->DataFileName().isEmpty() &&
            c->DataFileName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Puts "code,value" on the clipboard, such as "F01,50", after rebuilding the editor's lookup. No
// current code means nothing is copied.
void TMainForm::CopyItemClick() {
    TMDIChild* a = ActiveEditor();
    if (!a) return;
    const std::string code = a->CurrentCode();
    if (code.empty()) return;
    a->Core().RebuildLookup();
    QGuiApplication::clipboard()->setText(
        Q(code + "," + std::to_string(a->Core().LookupData(code))));
}

// The clipboard is cut to 255 characters. The part before the first comma must equal the current
// code, and the rest is the value. "F01,70000" on F01 is refused by the range check.
void TMainForm::PasteItemClick() {
    TMDIChild* a = ActiveEditor();
    if (!a) return;
    const std::string current = a->CurrentCode();
    if (current.empty()) return;
    const std::string text = S(QGuiApplication::clipboard()->text().left(255));
    const size_t comma = text.find(',');
    const std::string code = text.substr(0, comma);
    if (code != current) {
        ShowMessageBox(this, "Function code is different:(" + code + ")", TMsgButtons::OK, "Warning");
        return;
    }
    const std::string value = comma == std::string::npos ? std::string() : text.substr(comma + 1);
    const int v = vantel::ItemInt(value);
    // A function code holds one 16-bit word; anything else would be stored
    // in the data file as a value no station can take.
    if (v < 0 || v > 65535) {
        ShowMessageBox(this, "Data is out of range:(" + value + ")", TMsgButtons::OK, "Warning");
        return;
    }
    a->PasteValue(code, v);
}

// Opens the active editor's change dialog with an empty string.
void TMainForm::ChgParamItemClick() {
    if (TMDIChild* a = ActiveEditor()) a->OpenChangeDialog(QString());
}

void TMainForm::WindowCascadeItemClick() { mdi_->cascadeSubWindows(); }

void TMainForm::WindowTileItemClick() { mdi_->tileSubWindows(); }

void TMainForm::WindowMinimizeItemClick() {
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    // Minimises from the last sub-window to the first.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->showMinimized();
}

// Created on first use, over the program folder's "help".
THelpViewer* TMainForm::HelpViewer() {
    if (!help_) help_ = new THelpViewer(Q(sys_->ProgramFolder()) + QStringLiteral("help"), this);
    return help_;
}

// The active editor's topic wins over the main window's. The main window's is 10000 after
// FormShow, or 10001, 10002 or 10004 after a window's button was used.
void TMainForm::HelpContext1Click() {
    int topic = HelpContext;
    if (TMDIChild* a = ActiveEditor()) topic = a->HelpContext();
    HelpViewer()->ShowTopic(topic);
}

void TMainForm::ShowHelpTopic(int topic) { HelpViewer()->ShowTopic(topic); }

void TMainForm::SearchforHelpOn1Click() { HelpViewer()->ShowContents(); }

// Factory turns system mode on. Monitor shows the service windows and sets the link's debug flag,
// leaving system mode as it was. None turns all of these off. Panel 0 is updated in every case.
// Editors redo their ranges only when system mode changed.
void TMainForm::ApplyAccessCode(const std::string& entered) {
    TKorvanIniFile& ini = sys_->KorvanIniFile1;
    const bool before = ini.SysMode;
    // The field can no longer show the stored code, so an empty field means
    // "no change" rather than "leave every mode".
    if (!entered.empty()) {
        switch (sys_->ClassifyAccessCode(entered)) {
            case TAccessCode::Factory:
                sys_->SetEnteredAccess(TAccessCode::Factory);
                ini.SysMode = true;
                break;
            case TAccessCode::Monitor:
                sys_->SetEnteredAccess(TAccessCode::Monitor);
                commMonitor_->show();
                commMonitor_->raise();
                debugForm_->show();
                debugForm_->SetWatching(true);
                if (inverters_) inverters_->KorvanTransmit1().Debug = true;
                break;
            case TAccessCode::None:
                sys_->SetEnteredAccess(TAccessCode::None);
                ini.SysMode = false;
                commMonitor_->hide();
                debugForm_->hide();
                debugForm_->SetWatching(false);
                if (inverters_) inverters_->KorvanTransmit1().Debug = false;
                break;
        }
    }
    SetPanelText(0, ini.SysMode ? QStringLiteral("System") : QString());
    if (ini.SysMode != before)
        for (TMDIChild* c : EditorWindows()) c->CmbRangeChange();
}

// The access code is applied after the box closes, including an empty one, which changes nothing.
void TMainForm::HelpAboutItemClick() {
    TAboutBox box(this);
    // Centred from the size its layout gives it, not the size it has
    // before it is laid out.
    box.adjustSize();
    CenterOver(&box, this);
    box.exec();
    ApplyAccessCode(S(box.Code()));
    // A code entered changes the stored mode: kept at once, not only at exit.
    if (!box.Code().isEmpty()) SaveSettingsNow(*sys_, this, this);
}

// Driven by the hidden OpMenuBar item. The tool bar follows its check.
void TMainForm::OpMenuBarClick() {
    QAction* a = Action(QStringLiteral("OpMenuBar"));
    toolBar_->setVisible(a->isChecked());
}

// A minimised window is restored before it is raised.
void TMainForm::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// The stored rectangle is left, top, right, bottom. It is used only when both sides exceed 100 px.
// 0,0,80,600 gives a width of 80, so the window takes 640x440 where the system places it. ShowCmd
// 3 is what StorePlacement writes for maximised, and a minimised state is not restored.
void TMainForm::RestorePlacement() {
    const TWindowInfo& w = sys_->KorvanIniFile1.VantelWinInfo;
    const int width = w.PosRight - w.PosLeft;
    const int height = w.PosBottom - w.PosTop;
    if (width > 100 && height > 100) {
        resize(width, height);
        move(w.PosLeft, w.PosTop);
    } else {
        resize(640, 440);
    }
    if (w.ShowCmd == 3) setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::StorePlacement() {
    TWindowInfo& w = sys_->KorvanIniFile1.VantelWinInfo;
    // The position is the frame's, as RestorePlacement moves it, and the
    // size the inside's, as it resizes it: a start and close leaves both as
    // they were. Maximised or minimised, the normal placement (which Qt
    // gives without the frame) is shifted by the frame's width.
    const bool normal = !isMaximized() && !isMinimized() && !isFullScreen();
    // Normally the position is the frame's, from pos(), and the size the inside's, from size().
    QRect r(pos(), size());
    if (!normal && normalGeometry().isValid())
        r = normalGeometry().translated(frameGeometry().topLeft() - geometry().topLeft());
    w.PosLeft = r.left();
    w.PosTop = r.top();
    w.PosRight = r.left() + r.width();
    w.PosBottom = r.top() + r.height();
    // 3 maximised, 2 minimised, 1 otherwise, read back by RestorePlacement.
    w.ShowCmd = isMaximized() ? 3 : isMinimized() ? 2 : 1;
}

// Runs once. It sets the demo title and hooks demo changes, applies the saved link settings, and
// refreshes menus and panels. It starts the monitor timers and opens the command-line startup
// file, which is cleared first. That file skips OpenFileNamed's duplicate check and history step,
// since the history already received the command-line files.
void TMainForm::FormShow() {
    if (shown_) return;
    shown_ = true;
    HelpContext = 10000;
    TKorvanIniFile& ini = sys_->KorvanIniFile1;
    setWindowTitle(Q(vantel::DemoCaption(kTitle, ini.DemoMode)).trimmed());
    if (inverters_) {
        inverters_->OnDemoCaptions = [this](bool demo) {
            setWindowTitle(Q(vantel::DemoCaption(kTitle, demo)).trimmed());
            monitors_.ShowDemoMark(demo);
        };
        inverters_->ApplyCommSettings(ini);
    }
    UpdateMenuItems();
    SetEditMode(ini.ToolBarInfo.InsMode);
    SetPanelText(0, ini.SysMode ? QStringLiteral("System") : QString());
    SetMonitorTimers(true);
    if (!startupFile_.isEmpty()) {
        const QString f = startupFile_;
        startupFile_.clear();
        TMDIChild* child = CreateEditorWindow(f, -1);
        child->OpenParameterFile(f);
    }
    activateWindow();
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Deferred to the next event loop turn, so the window is on screen before the startup work
    // runs.
    if (!shown_) QTimer::singleShot(0, this, [this] { FormShow(); });
}

// Timers stop, monitors close and the history is saved before any editor is asked, and these steps
// stay done even if closing is refused. The first editor that refuses ends the loop and restarts
// the timers. Editors closed before it stay closed.
bool TMainForm::FormCloseQuery() {
    SetMonitorTimers(false);
    monitors_.CloseAll();
    history_->SaveHistory(QString::fromLatin1(kRegistryPath), QString::fromLatin1(kHistoryKey));
    for (QMdiSubWindow* s : mdi_->subWindowList()) {
        if (!s->close()) {
            SetMonitorTimers(true);
            return false;
        }
    }
    return true;
}

// Only an accepted close query lets the window close.
void TMainForm::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery()) {
        e->accept();
    } else {
        e->ignore();
    }
}

// Runs once, from the destructor. It stores the placement and the tool bar's visibility into the
// settings.
void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    StorePlacement();
    sys_->KorvanIniFile1.ToolBarInfo.MonitorBar = !toolBar_->isHidden();
}

// Monitors are cancelled before the link is suspended and its requests cancelled.
void TMainForm::PowerSus1Suspend() {
    monitors_.CancelRunningOperations();
    if (inverters_) {
        inverters_->KorvanTransmit1().SetSuspend(true);
        inverters_->KorvanTransmit1().CancelRequests(-1);
    }
}

// A modal wait that accepts itself after 5 s, or sooner if closed. Then the link resumes and the
// showing monitors restart. The timer is tied to the dialog, so it cannot fire after the dialog is
// gone.
void TMainForm::PowerSus1Resume() {
    QDialog wait(this);
    wait.setWindowTitle(QStringLiteral("Intializing connection"));
    auto* l = new QVBoxLayout(&wait);
    l->addWidget(new QLabel(QStringLiteral("Connection reinitializing"), &wait));
    l->addWidget(new QLabel(QStringLiteral("Wait a moment"), &wait));
    wait.adjustSize();
    CenterOver(&wait, this);
    QTimer::singleShot(5000, &wait, &QDialog::accept);
    wait.exec();
    if (inverters_) inverters_->KorvanTransmit1().SetSuspend(false);
    monitors_.StartShown();
}

// The menu item's check follows the window's visibility, and the item shows or hides it. The tool
// button always shows, raises and activates it, restores it from minimised, and sets help topic
// 10002.
void TMainForm::CreateDriveWindow() {
    drvForm1_ = new TDrvForm1(*this, this);
    QAction* item = Action(QStringLiteral("WinDrive"));
    QToolButton* button = ToolButton(QStringLiteral("ToolBtnDrive"));
    connect(drvForm1_, &TDrvForm1::VisibilityChanged, item, &QAction::setChecked);
    connect(item, &QAction::triggered, this, [this](bool on) {
        drvForm1_->setVisible(on);
        if (on && drvForm1_->isMinimized()) drvForm1_->showNormal();
    });
    connect(button, &QToolButton::clicked, this, [this] {
        HelpContext = 10002;
        if (drvForm1_->isMinimized()) drvForm1_->showNormal();
        drvForm1_->show();
        drvForm1_->raise();
        drvForm1_->activateWindow();
    });
}

// Empty without an active editor. The editor pointer is valid only while that window lives, so the
// source is used straight away. Comparison rows with an empty code are skipped.
TPrintSource TMainForm::PrintSourceOfActiveEditor() const {
    TPrintSource source;
    if (TMDIChild* c = ActiveEditor()) {
        source.Editor = &c->Core();
        source.EditorCaption = c->windowTitle().toStdString();
        source.ActiveModelName = ActiveModelName;
        source.ActiveStationNo = ActiveStationNo;
        source.CompareTarget = CompareTarget;
        source.CompareModelName = CompareModelName;
        // A comparison that has been run, even one without differences.
        source.CompareDone = c->CompareDone();
        source.NotCompared = c->NotCompared();
        // The comparison page's rows as it shows them (edited sources too).
        for (const TParamEditorCore::TShownCompareRow& s : c->Core().ComparisonRows()) {
            const vantel::TCompareRow& r = s.Row;
            if (r.Code.empty()) continue;
            source.CompareRows.push_back({r.Code, r.Name, r.Source, r.Destination});
        }
    }
    return source;
}

// The alarm page is added only when the alarm window has recorded data. It points at a local copy
// that outlives the print dialog's block.
void TMainForm::PrintItemClick() {
    SetMonitorTimers(false);
    TPrintSource source = PrintSourceOfActiveEditor();
    // The alarm page prints what the alarm window shows, once it has shown it.
    TAlarmPrintData alarm;
    if (almForm1_) {
        alarm = almForm1_->Job().Data();
        if (alarm.Recorded) source.Alarm = &alarm;
    }
    {
        // Accepting the dialog saves the settings at once.
        TPrintForm1 form(this, &sys_->KorvanIniFile1, std::move(source));
        if (form.exec() == QDialog::Accepted) SaveSettingsNow(*sys_, this, this);
    }
    SetMonitorTimers(true);
}

void TMainForm::ReportItemClick() {
    // The report reads every station whole: the monitor windows pause
    // meanwhile, as for printing.
    SetMonitorTimers(false);
    {
        TReportDlg dlg(this, this);
        dlg.exec();
    }
    SetMonitorTimers(true);
}

// Wired as for the drive window, with help topic 10004. A print request opens the print dialog on
// its alarm page.
void TMainForm::CreateAlarmWindow() {
    almForm1_ = new TAlmForm1(*this, this);
    QAction* item = Action(QStringLiteral("WinAlarm"));
    QToolButton* button = ToolButton(QStringLiteral("ToolBtnAlarm"));
    connect(almForm1_, &TAlmForm1::VisibilityChanged, item, &QAction::setChecked);
    // The alarm window's "Print": the print dialog on its alarm page, with the
    // data the window shows (the window has switched the monitor timers off).
    connect(almForm1_, &TAlmForm1::PrintRequested, this, [this](const TAlarmPrintData& data) {
        TPrintSource source = PrintSourceOfActiveEditor();
        // The data reference is used only within this synchronous handler.
        source.Alarm = &data;
        TPrintForm1 form(this, &sys_->KorvanIniFile1, std::move(source), TPrintKind::Alarm);
        if (form.exec() == QDialog::Accepted) SaveSettingsNow(*sys_, this, this);
    });
    connect(item, &QAction::triggered, this, [this](bool on) {
        almForm1_->setVisible(on);
        if (on && almForm1_->isMinimized()) almForm1_->showNormal();
    });
    connect(button, &QToolButton::clicked, this, [this] {
        HelpContext = 10004;
        if (almForm1_->isMinimized()) almForm1_->showNormal();
        almForm1_->show();
        almForm1_->raise();
        almForm1_->activateWindow();
    });
}

// Wired as for the drive window, with help topic 10001.
void TMainForm::CreateInverterListWindow() {
    invForm1_ = new TInvForm1(*this, this);
    QAction* item = Action(QStringLiteral("WinInv"));
    QToolButton* button = ToolButton(QStringLiteral("ToolBtnInv"));
    connect(invForm1_, &TInvForm1::VisibilityChanged, item, &QAction::setChecked);
    connect(item, &QAction::triggered, this, [this](bool on) {
        invForm1_->setVisible(on);
        if (on && invForm1_->isMinimized()) invForm1_->showNormal();
    });
    connect(button, &QToolButton::clicked, this, [this] {
        HelpContext = 10001;
        if (invForm1_->isMinimized()) invForm1_->showNormal();
        invForm1_->show();
        invForm1_->raise();
        invForm1_->activateWindow();
    });
    // Shown at start when it was showing at the last exit; once the event
    // loop runs, so it comes up with the main window.
    if (invForm1_->ShownAtStart())
        QTimer::singleShot(0, invForm1_, [form = invForm1_] { form->show(); });
}

// position indexes the connected stations. With stations at indices 0, 3 and 5, position 1 opens
// station 3. An out-of-range position shows the window on its current station.
void TMainForm::ShowStationWindow(TStationWindow which, int position) {
    QWidget* window = which == TStationWindow::Alarm ? static_cast<QWidget*>(almForm1_)
                                                     : static_cast<QWidget*>(drvForm1_);
    if (!window) return;
    HelpContext = which == TStationWindow::Alarm ? 10004 : 10002;
    // The station at that position of the connected stations. The window is
    // told before it is shown, so showing sets up that station once instead
    // of the last-used one first.
    const auto stations = Sys()->ConnectedStations();
    if (position >= 0 && position < static_cast<int>(stations.size())) {
        const int invNo = stations[static_cast<std::size_t>(position)].index;
        if (which == TStationWindow::Alarm) almForm1_->OpenStation(invNo);
        else drvForm1_->OpenStation(invNo);
    }
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

// With no station connected, the three window commands and their buttons are off.
void TMainForm::ApplyConnectionRule(bool anyConnected) {
    for (const char* n : {"WinInv", "WinDrive", "WinAlarm"}) Action(QString::fromLatin1(n))->setEnabled(anyConnected);
    for (const char* n : {"ToolBtnInv", "ToolBtnDrive", "ToolBtnAlarm"})
        ToolButton(QString::fromLatin1(n))->setEnabled(anyConnected);
}

// Each existing monitor window and every editor's station combo is refilled.
void TMainForm::RebuildStationLists() {
    if (invForm1_) invForm1_->RebuildStationList();
    if (drvForm1_) drvForm1_->RebuildStationList();
    if (almForm1_) almForm1_->RebuildStationList();
    for (TMDIChild* c : EditorWindows()) c->FillStationCombo();
}

// On accept, the link is told to resume. The held notice is lifted only if the engine then reports
// itself no longer suspended.
void TMainForm::OpCircumItemClick() {
    MinimizeMonitorWindows(true);
    SetMonitorTimers(false);
    circumForm1_->SetMode(TCircumForm1::TMode::Operation);
    if (circumForm1_->exec() == QDialog::Accepted && inverters_) {
        inverters_->KorvanTransmit1().SetSuspend(false);
        if (!inverters_->KorvanTransmit1().Suspended()) LinkHeld(false);
    }
    SetMonitorTimers(true);
    MinimizeMonitorWindows(false);
}

// The same settings dialog, on its parameter page, seeded from the settings, the active editor's
// core and its model name. On accept, the chosen environment is applied to the core, and the
// editor switches to the definition name that this returns.
void TMainForm::OpParamClick() {
    TMDIChild* active = ActiveEditor();
    if (!active) return;
    SetMonitorTimers(false);
    TCircumForm1& dlg = *circumForm1_;
    dlg.SetMode(TCircumForm1::TMode::Parameter);
    TParamEditorCore& core = active->Core();
    dlg.ShowParameterPage(TParamEnvironment::Of(*sys_, core, S(active->ModelName())));
    if (dlg.exec() == QDialog::Accepted) {
        const TParamEnvironment chosen = dlg.ParameterPage();
        const std::string name = chosen.ApplyTo(core);
        active->ChangeParameterDefinition(Q(name), chosen.Standard);
    }
    SetMonitorTimers(true);
}
