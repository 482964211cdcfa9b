#include "workspace/SettingsExit.h"

#include <string>

#include "model/MessageService.h"
#include "model/SysData1.h"

bool SaveSettingsAtExit(TSysData1& sys) {
    std::string error;
    if (sys.IniFile1Destroy(&error)) return true;
    ShowMessageBox(nullptr,
                   "The settings file could not be saved:" + std::string("\n\r") + sys.KorvanIniFile1.FileName +
                       std::string("\n\r") + error,
                   TMsgButtons::OK, "Error");
    return false;
}
