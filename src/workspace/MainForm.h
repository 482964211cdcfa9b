#pragma once
// The main frame window: menus, tool bar, status bar, the editor windows in a
// multiple-document area, the file history, the program-wide message box and
// the switching of the monitor windows around modal work.
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "controls/VantelFont.h"
#include "jobs/Host.h"
#include "model/MessageService.h"
#include "workspace/WorkspaceHost.h"

class TCommMonitor;
class TDebugForm;
class TMDIChild;
struct TPrintSource;
class TDrvForm1;
class TAlmForm1;
class TInvForm1;
class TCircumForm1;
class TOpenFileHistories;
class TPowerSus;
class THelpViewer;
class TSysData1;
class TInverters1;
class TJournalForm;
class TJournalKeeper;
class QMenu;

class TMainForm : public QMainWindow, public TWorkspaceHost {
    Q_OBJECT
public:
    TMainForm(TSysData1* sys, TInverters1* inverters, const QStringList& args,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- services for the other windows (TVantelHost, TWorkspaceHost) -----
    int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                       const std::string& caption) override;
    void SetMonitorTimers(bool on) override;
    void MinimizeMonitorWindows(bool minimise) override;
    void CancelRunningOperations() override;
    TMonitorRegistry& MonitorWindows() override { return monitors_; }
    void SetEditMode(bool overwrite) override;
    bool EditModeOverwrite() const override { return editModeOverwrite_; }
    TMDIChild* CreateEditorWindow(const QString& caption, int stationNo);
    void UpdateMenuItems();
    void SetPanelText(int panel, const QString& text) override;  // repainted at once
    QString PanelText(int panel) const override;
    void SetStatusPanelText(int panel, const std::string& text) override;
    std::string StatusPanelText(int panel) const override;
    bool MonitorTimersOn() const override { return monitors_.TimersOn(); }

    TSysData1* Sys() const override { return sys_; }
    QWidget* HostWidget() override { return this; }
    // The station set (null when the program runs without a link, as in
    // some tests); ChgLink replaces it for the change dialog in tests.
    TInverters1* Inverters() const override { return inverters_; }
    QMdiArea* MdiArea() const { return mdi_; }
    bool IsOpenedByAnother(const TMDIChild* self, const QString& file) const override;
    QList<TMDIChild*> EditorWindows() const;
    TMDIChild* ActiveEditor() const;
    TOpenFileHistories* History() const { return history_; }
    int ProtcolChange() const { return protcolChange_; }
    bool ReadEnabled() const override;
    // Reading from stations on or off (the drive window switches it off
    // while it runs a station).
    void SetReadEnabled(bool on);
    void ShowHelpTopic(int topic) override;
    void SetLinkCommandsLocked(bool locked) override;
    // The user's change journal, opened at the first write; a journal that
    // cannot be kept shows a note in the status bar (JournalNote), once.
    TJournalKeeper* Journal() override;
    QLabel* JournalNote() const { return journalNote_; }
    // Window menu: the change journal window (made at the first showing).
    void JournalItemClick();
    TJournalForm* JournalWindow() const { return journalForm_; }

    // --- commands (menu items and tool buttons run these) -----------------
    void FileOpenItemClick();
    bool OpenFileHistoriesOpenFile(const QString& file);
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    // Reads all parameters of a station into a new editor window.
    void InvOpenItemClick();
    // Writes the active editor window's set to stations.
    void InvSaveItemClick();
    void CopyItemClick() override;
    void PasteItemClick() override;
    void ChgParamItemClick();
    // Opens the print dialog on the active editor window's set.
    void PrintItemClick();
    void ReportItemClick();
    // What the print dialog gets of the active editor window (set, comparison).
    TPrintSource PrintSourceOfActiveEditor() const;
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowMinimizeItemClick();
    void HelpContext1Click();
    void SearchforHelpOn1Click();
    void HelpAboutItemClick();
    void OpMenuBarClick();
    // Option menu: the environment dialog in its two modes.
    void OpCircumItemClick();
    void OpParamClick();
    // After the stations in use changed: every window with a station list
    // lists them anew.
    void RebuildStationLists();
    // The inverter list, drive and alarm commands (tool buttons and window
    // menu items) are there only while a station is in use or all are.
    void ApplyConnectionRule(bool anyConnected);
    TCircumForm1* CircumForm1() const { return circumForm1_; }
    // The notice shown while sending waits for a port that could not be opened.
    static const char* const kLinkHeldNotice;
    // Applies what the about window's code field held ("" keeps the mode).
    void ApplyAccessCode(const std::string& entered);

    // Opens a file in a new editor window (refused when one holds it).
    bool OpenFileNamed(const QString& file);
    // Files a later start of the program was given (full paths): the window
    // comes forward and opens each as File > Open would, after any modal
    // dialog that is open has closed.
    void OpenForwardedFiles(const QStringList& files);
    // Runs what the first showing does (also called by FormShow).
    void FormShow();
    // Close query of the whole program; false when a window refused.
    bool FormCloseQuery();
    // Saves settings of the window to the settings object.
    void FormDestroy();

    // File dialogs: tests replace the chooser. save selects the save dialog.
    std::function<QString(bool save, const QString& folder)> FileChooser;
    QString ChooseFile(bool save, const QString& folder) override;
    // Clipboard text (tests may read and set it through QGuiApplication).
    THelpViewer* HelpViewer();
    int HelpContext = 10000;

    QAction* Action(const QString& name) const;
    QToolButton* ToolButton(const QString& name) const;
    QMenu* ParamNameItem() const { return paramNameItem_; }
    // The service windows the monitor code shows.
    TCommMonitor* CommMonitor() const { return commMonitor_; }
    TDebugForm* DebugForm() const { return debugForm_; }
    TDrvForm1* DrvForm1() const { return drvForm1_; }
    TAlmForm1* AlmForm1() const { return almForm1_; }
    TInvForm1* InvForm1() const { return invForm1_; }
    // The inverter list's double-click: the drive or alarm window, shown,
    // with its station selector at that position.
    void ShowStationWindow(TStationWindow which, int position) override;

    // Called by the single-instance guard when a second copy started.
    void BringToFront();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void CreateDriveWindow();
    void CreateAlarmWindow();
    void CreateInverterListWindow();
    void RestorePlacement();
    void StorePlacement();
    void PowerSus1Suspend();
    void PowerSus1Resume();
    void LinkHeld(bool held);
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, const char* hint,
                     QKeySequence key, std::function<void()> handler);
    QToolButton* AddToolButton(const char* name, const char* caption, const char* hint,
                               const QIcon& icon, QAction* sameAs);

    TSysData1* sys_;
    bool linkCommandsLocked_ = false;  // a trace is sampling
    TInverters1* inverters_;
    QMdiArea* mdi_;
    std::array<QLabel*, 4> panels_{};
    QMenu* paramNameItem_ = nullptr;
    TOpenFileHistories* history_;
    TPowerSus* powerSus_;
    QPointer<THelpViewer> help_;
    TMonitorRegistry monitors_;
    bool editModeOverwrite_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    int protcolChange_ = 1;
    bool readEnabled_ = false;
    QString startupFile_;
    QToolBar* toolBar_ = nullptr;
    TCommMonitor* commMonitor_ = nullptr;
    TDebugForm* debugForm_ = nullptr;
    TDrvForm1* drvForm1_ = nullptr;
    TAlmForm1* almForm1_ = nullptr;
    TInvForm1* invForm1_ = nullptr;
    TCircumForm1* circumForm1_ = nullptr;
    // Sending stopped because the port could not be opened.
    bool linkHeld_ = false;
    QTimer* linkHeldTimer_ = nullptr;
    std::function<void(const std::string&)> previousOnMessage_;
    std::unique_ptr<TJournalKeeper> journal_;
    QLabel* journalNote_ = nullptr;
    TJournalForm* journalForm_ = nullptr;
};

// The main window of the running program (null before it exists).
extern TMainForm* MainForm;
