/*
 * Opens a parameter data file in the editor core and applies the editor's range and group
 * selection, so the grid rows match what the editor would show. Before the core sees the file, it
 * is checked to exist, to parse as an INI file and to have a [Management] section. The
 * configuration name is read separately so the error lines can quote it. Errors come back as text;
 * selector misuse throws CliUsageError.
 */
#include "ShownGrid.h"

#include "CliOptions.h"
#include "Command.h"

#include "model/IniFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace vantel::cli {

void AddGridSelectionOptions(CLI::App& cmd, GridSelection& s) {
    cmd.add_option("--range", s.range, "rows shown, as the editor's range selector (default all)")
        ->transform(OneOf("range", {"all", "index", "changed"}))
        ->type_name("all|index|changed");
    cmd.add_option("--group", s.group, "entry N of the group or index selector, counted from 0")
        ->transform(IntIn(0, 999999))
        ->type_name("N");
}

std::string OpenShownGrid(TParamEditorCore& core, TSysData1& sys, const std::string& file, const GridSelection& s) {
    // These are in the order of the --range words all, index, changed, so the word's index s.range
    // picks the core constant.
    static const int kRanges[] = {TParamEditorCore::rangeAll, TParamEditorCore::rangeIndex,
                                  TParamEditorCore::rangeChanged};
    const int range = kRanges[s.range];
    // -1 means no --group given.
    const int group = s.group.value_or(-1);
    // The changed range has no selector entries, so --group with it is refused before any file is
    // opened.
    if (group >= 0 && range == TParamEditorCore::rangeChanged)
        throw CliUsageError("--group: the changed range has no selector");

    if (!vantel::FileExists(file)) return "does not exist";
    {
        // This INI copy lives in its own scope and is gone before the core opens the same file.
        TIniFile ini;
        std::string error;
        if (!ini.Load(file, &error)) return "cannot be read: " + error;
        // A set without values has no [Parameter] section, so only the
        // management record marks a data file.
        if (!ini.SectionExists("Management")) return "not a parameter data file (no [Management] section)";
    }

    // The name is read only to quote it in the configuration errors below.
    TKorvanDatFile named;  // for the messages: the configuration the file names
    named.FileName = file;
    named.LoadDat();
    const std::string cfgName = named.Management.CfgFile;

    core.SysMode = s.system;
    TUserMessage message;
    switch (core.OpenParameterFile(file, &message)) {
    case TParamEditorCore::TOpenResult::Ok:
        break;
    case TParamEditorCore::TOpenResult::DataMissing:
        return "cannot be read";
    case TParamEditorCore::TOpenResult::CfgNameInvalid:
        return "configuration file name \"" + cfgName + "\" is not a bare file name";
    case TParamEditorCore::TOpenResult::CfgMissing:
        return "Parameter configuration file does not exist (\"" + cfgName + "\" in " + sys.ProgramFolder() + ")";
    }
    // The range and group are applied only while the open left no message, so the first message is
    // the one reported.
    if (message.Empty()) core.SetRange(range, &message);
    if (message.Empty() && group >= 0) {
        // The bound is taken from GroupItems after SetRange has run; with 4 entries, --group 4
        // throws naming 4 entries.
        if (group >= static_cast<int>(core.GroupItems().size()))
            throw CliUsageError("--group " + std::to_string(group) + ": the selector has " +
                                std::to_string(core.GroupItems().size()) + " entries");
        core.SetGroupIndex(group, &message);
    }
    // The configuration's bare file name is appended to the message so the user knows which one it
    // came from.
    if (!message.Empty()) return message.Text + " (" + vantel::ExtractFileName(core.Cfg.FileName) + ")";
    return {};
}

}  // namespace vantel::cli
