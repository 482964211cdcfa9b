/*
 * Reads and writes one parameter data file through TIniFile. LoadDat collects the [Management]
 * fields and the Param0, Param1, ... lines into locals and stores them only once the file has been
 * read. SaveDat loads the current file, replaces its [Management] and [Parameter] sections and
 * saves it atomically. lastError_ holds the text of the last failure and is cleared on success.
 */
#include "model/KorvanDatFile.h"

#include <cstdio>

#include "model/IniFile.h"

bool IsBareFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool TKorvanDatFile::LoadDat() {
    // TIniFile::Load treats a missing file as an empty one, so without this check a wrong name
    // would load as an empty set and report success.
    if (!vantel::FileExists(FileName)) {
        lastError_ = FileName + " does not exist";
        return false;
    }
    TIniFile ini;
    if (!ini.Load(FileName, &lastError_)) return false;

    TManagement m;
    const char* mg = "Management";
    m.Title = ini.ReadString(mg, "Title", "Parameters");
    m.CfgFile = ini.ReadString(mg, "CfgFile", "CfgFile");
    m.CfgVer = ini.ReadInteger(mg, "CfgVer", 0);
    m.InvType = static_cast<std::uint16_t>(ini.ReadHexInteger(mg, "InvType", 0));
    m.Capacity = static_cast<std::uint16_t>(ini.ReadInteger(mg, "Capacity", 0));
    m.RomVer = static_cast<std::uint16_t>(ini.ReadInteger(mg, "RomVer", 0));
    m.ParamNo = ini.ReadInteger(mg, "ParamNo", 0);

    std::vector<std::string> lines;
    // The list ends at the first missing ParamN key, so keys after a gap are never read.
    for (std::size_t i = 0;; ++i) {
        std::string v = ini.ReadString("Parameter", "Param" + std::to_string(i), "Err");
        if (v == "Err") break;
        lines.push_back(std::move(v));
    }
    // A set without values has no [Parameter] section: only the management
    // record marks a data file.
    Recognized = ini.SectionExists(mg);
    Management = std::move(m);
    Parameter = std::move(lines);
    lastError_.clear();
    return true;
}

bool TKorvanDatFile::SaveDat() {
    // Sections other than the two written here are kept as they are.
    TIniFile ini;
    if (!ini.Load(FileName, &lastError_)) return false;

    const char* mg = "Management";
    // The section is erased first so that keys no longer written disappear; WriteString then adds
    // the section again at the end of the file.
    ini.EraseSection(mg);
    ini.WriteString(mg, "Title", Management.Title);
    ini.WriteString(mg, "CfgFile", Management.CfgFile);
    ini.WriteInteger(mg, "CfgVer", Management.CfgVer);
    char type[8];
    std::snprintf(type, sizeof type, "$%04X", static_cast<unsigned>(Management.InvType));
    ini.WriteString(mg, "InvType", type);
    ini.WriteInteger(mg, "Capacity", Management.Capacity);
    ini.WriteInteger(mg, "RomVer", Management.RomVer);
    // ParamNo is the number of lines written here, not the value that was read.
    ini.WriteInteger(mg, "ParamNo", static_cast<std::int32_t>(Parameter.size()));

    ini.EraseSection("Parameter");
    for (std::size_t i = 0; i < Parameter.size(); ++i)
        ini.WriteString("Parameter", "Param" + std::to_string(i), Parameter[i]);

    if (!ini.Save(&lastError_)) return false;
    lastError_.clear();
    return true;
}

void TKorvanDatFile::Assign(const TKorvanDatFile& source) {
    FileName = source.FileName;
    Management = source.Management;
    Parameter = source.Parameter;
}
