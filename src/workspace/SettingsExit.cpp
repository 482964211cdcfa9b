/*
 * Saves the settings at exit or on demand. On failure it shows an OK box whose text joins a
 * heading, the settings file name and the error with the "\n\r" part separator.
 */
#include "workspace/SettingsExit.h"

#include <string>

#include "controls/ViewHost.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

namespace {
std::string NotSavedText(const TSysData1& sys, const std::string& error) {
    return "The settings file could not be saved:" + std::string("\n\r") + sys.KorvanIniFile1.FileName +
           std::string("\n\r") + error;
}
}  // namespace

bool SaveSettingsAtExit(TSysData1& sys) {
    std::string error;
    // Success is read from the return value; error is used only on failure.
    if (sys.IniFile1Destroy(&error)) return true;
    ShowMessageBox(nullptr, NotSavedText(sys, error), TMsgButtons::OK, "Error");
    return false;
}

bool SaveSettingsNow(TSysData1& sys, TViewHost* host, void* owner) {
    std::string error;
    // A null host falls back to the global ShowMessageBox, with the same owner.
    if (sys.SaveSettings(&error)) return true;
    if (host)
        host->ShowMessageBox(owner, NotSavedText(sys, error), TMsgButtons::OK, "Error");
    else
        ShowMessageBox(owner, NotSavedText(sys, error), TMsgButtons::OK, "Error");
    return false;
}
