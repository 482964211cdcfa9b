/*
 * Turns an editor's set into the environment page's choices and applies the user's choice back to
 * it. ConfigurationFiles lists the regular ".cfg" files of a folder and sorts them without regard
 * to case. Of runs it on the program folder, finds the set's current definition file in that list,
 * and collects the capacities of the model's series file. ApplyTo writes the chosen capacity into
 * the set, marks the set changed, and returns the definition to switch to.
 */
#include "jobs/ParamEnvironment.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "model/KorvanSerFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::vector<std::string> TParamEnvironment::ConfigurationFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // An empty folder means the current directory. Because the error_code overloads are used, an
    // iteration error ends the listing quietly with the names gathered so far instead of throwing.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // The suffix check ignores case, so "PUMP.CFG" is listed too. Names shorter than four
        // characters cannot carry the suffix.
        if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".cfg") continue;
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        names.push_back(name);
    }
    // Names that are equal without regard to case, such as "a.cfg" and "A.cfg", fall back to a
    // plain byte comparison. "A.cfg" therefore comes first, and the order never depends on the
    // directory's order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

TParamEnvironment TParamEnvironment::Of(TSysData1& sys, const TParamEditorCore& core, std::string modelName) {
    TParamEnvironment e;
    e.ModelName = std::move(modelName);
    e.Standard = core.IsStandardDefinition;
    e.CfgFiles = ConfigurationFiles(sys.ProgramFolder());
    // Only the file-name part of the set's definition path is compared. std::find matches it case
    // for case.
    const std::string current = std::filesystem::path(core.Cfg.FileName).filename().string();
    const auto at = std::find(e.CfgFiles.begin(), e.CfgFiles.end(), current);
    // -1 when there are no files. 0, the first file, when the set's own file is not among them.
    e.CfgIndex = e.CfgFiles.empty() ? -1 : at != e.CfgFiles.end() ? static_cast<int>(at - e.CfgFiles.begin()) : 0;
    const TManagement& m = core.Dat.Management;
    // Without a series file both capacity lists stay empty and CapacityIndex stays -1.
    if (const auto ser = sys.GetSerFile(m.InvType, m.Capacity, m.RomVer)) {
        for (int i = 0; i < TKorvanSerFile::kCapacityCount; ++i) {
            if (ser->CapacityText(i).empty()) continue;
            // The index stored is the position in the lists being built, not i, because capacities
            // with an empty text are skipped. If several codes match, the last one wins.
            if (ser->CapacityCode(i) == m.Capacity) e.CapacityIndex = static_cast<int>(e.CapacityCodes.size());
            e.CapacityCodes.push_back(static_cast<std::uint16_t>(ser->CapacityCode(i)));
            e.CapacityTexts.push_back(ser->CapacityText(i));
        }
    }
    return e;
}

std::string TParamEnvironment::ApplyTo(TParamEditorCore& core) const {
    // An index out of range leaves the set's capacity as it was.
    if (CapacityIndex >= 0 && CapacityIndex < static_cast<int>(CapacityCodes.size()))
        core.Dat.Management.Capacity = CapacityCodes[static_cast<std::size_t>(CapacityIndex)];
    core.Saved = false;
    if (Standard) return core.Dat.Management.CfgFile;
    return CfgIndex >= 0 && CfgIndex < static_cast<int>(CfgFiles.size()) ? CfgFiles[static_cast<std::size_t>(CfgIndex)]
                                                                          : std::string();
}
