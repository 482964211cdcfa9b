#pragma once
// What every Qt view may ask of the main window, beyond what the window-free
// jobs may ask (TVantelHost): the message box, the window to centre dialogs
// over, the status panels as Qt text, the file dialogs and help. The views of
// the transfer, operation and printing windows include this, never the main
// window, so the main window can create them without the two including each
// other.
#include <QString>
#include <string>

#include "jobs/Host.h"
#include "model/MessageService.h"

class QWidget;
class TJournalKeeper;

// The station windows another window may open for a station.
enum class TStationWindow { Drive, Alarm };

class TViewHost : public TVantelHost {
public:
    // The program-wide message box (no icon, English buttons). Only views
    // ask; jobs stop at a decision and their view asks here.
    virtual int ShowMessageBox(void* owner, const std::string& text, TMsgButtons buttons,
                               const std::string& caption) = 0;
    // The main window itself, for placing dialogs over it.
    virtual QWidget* HostWidget() = 0;
    virtual void SetPanelText(int panel, const QString& text) = 0;
    virtual QString PanelText(int panel) const = 0;
    // A file dialog (tests replace the chooser); save selects the save dialog.
    virtual QString ChooseFile(bool save, const QString& folder) = 0;
    virtual bool MonitorTimersOn() const = 0;
    // Reading from a station is possible (a port is set, or demo mode).
    virtual bool ReadEnabled() const = 0;
    // Help topic of the main window's help command.
    virtual void ShowHelpTopic(int topic) = 0;
    // While a trace samples the line, the main window's own commands that
    // would use the link (environment, read, write, update, comparison)
    // are locked, so nothing else competes with the sample clock.
    virtual void SetLinkCommandsLocked(bool locked) = 0;
    // Shows the drive or the alarm window with its station selector at this
    // position of the connected stations, as if the user had picked it there.
    // A host without those windows does nothing.
    // The change journal that keeps every write to a station; null when the
    // host keeps none.
    virtual TJournalKeeper* Journal() { return nullptr; }
    virtual void ShowStationWindow(TStationWindow which, int position) {
        (void)which;
        (void)position;
    }
};
