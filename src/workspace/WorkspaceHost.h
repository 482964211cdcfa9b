#pragma once
// What the editor windows and the change dialog ask of the main window,
// beyond what every view may ask (TViewHost): the clipboard commands, the
// save check against other editor windows and the fields that the comparison
// and the station lists share. The main window implements it; the editor
// window and the change dialog include this, not the main window, so neither
// includes the other.
#include <QString>
#include <string>

#include "controls/ViewHost.h"

class TMDIChild;
class TChgLink;

class TWorkspaceHost : public TViewHost {
public:
    int ActiveStationNo = -1;
    std::string ActiveModelName, CompareModelName, CompareTarget;
    // Replaces the station set for the change dialog (tests).
    TChgLink* ChgLink = nullptr;

    virtual void CopyItemClick() = 0;
    virtual void PasteItemClick() = 0;
    // Another editor window holds this data file (case-blind): saving there
    // is refused.
    virtual bool IsOpenedByAnother(const TMDIChild* self, const QString& file) const = 0;
};
