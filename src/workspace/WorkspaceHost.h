#pragma once
// What the editor windows and the change dialog ask of the main window,
// beyond what every window may ask (TVantelHost): the file dialogs, the
// clipboard commands, the save check against other editor windows and the
// fields that the comparison and the station lists share. The main window
// implements it; the editor window and the change dialog include this, not
// the main window, so neither includes the other.
#include <QString>
#include <string>

#include "jobs/Host.h"
#include "model/MessageService.h"

class TMDIChild;
class TChgLink;
class QWidget;

class TWorkspaceHost : public TVantelHost {
public:
    int ActiveStationNo = -1;
    std::string ActiveModelName, CompareModelName, CompareTarget;
    // Replaces the station set for the change dialog (tests).
    TChgLink* ChgLink = nullptr;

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
    virtual void CopyItemClick() = 0;
    virtual void PasteItemClick() = 0;
    // Another editor window holds this data file (case-blind): saving there
    // is refused.
    virtual bool IsOpenedByAnother(const TMDIChild* self, const QString& file) const = 0;
    virtual bool MonitorTimersOn() const = 0;
    virtual bool ReadEnabled() const = 0;
    // Help topic of the main window's help command.
    virtual void ShowHelpTopic(int topic) = 0;
};
