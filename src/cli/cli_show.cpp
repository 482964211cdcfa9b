// vantel-cli show FILE.prm: the parameter grid the editor shows for a data
// file: tab-separated text, the editor's text-export form (--csv) or JSON.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "Command.h"
#include "RecordWriter.h"
#include "model/IniFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

using namespace vantel::cli;

struct ShowOptions {
    std::string file;
    int range = 0;  // index of the --range word
    std::optional<int> group;
    bool system = false;
    RecordFormat format = RecordFormat::Text;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli show: %s\n", text.c_str());
    return 2;
}

int RunShow(const ShowOptions& o) {
    static const int kRanges[] = {TParamEditorCore::rangeAll, TParamEditorCore::rangeIndex,
                                  TParamEditorCore::rangeChanged};
    const std::string& file = o.file;
    const int range = kRanges[o.range];
    const int group = o.group.value_or(-1);
    if (group >= 0 && range == TParamEditorCore::rangeChanged)
        throw CliUsageError("--group: the changed range has no selector");

    if (!vantel::FileExists(file)) return Fail(file + ": does not exist");
    {
        TIniFile ini;
        std::string error;
        if (!ini.Load(file, &error)) return Fail(file + ": cannot be read: " + error);
        // A set without values has no [Parameter] section, so only the
        // management record marks a data file.
        if (!ini.SectionExists("Management"))
            return Fail(file + ": not a parameter data file (no [Management] section)");
    }

    // What the editor would show in a box becomes the one error line. The
    // module's start-up note (a data folder it could not make) does not
    // concern a read-only command and is left unshown.
    // The module of the program's folders; the current directory stays (FILE
    // is relative to it) and the user's settings file is not rewritten on exit.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    TSysData1* const previous = SysData1;
    SysData1 = &sys;
    struct Restore {
        TSysData1* p;
        ~Restore() { SysData1 = p; }
    } restore{previous};

    TKorvanDatFile named;  // for the messages: the configuration the file names
    named.FileName = file;
    named.LoadDat();
    const std::string cfgName = named.Management.CfgFile;

    TParamEditorCore core(&sys);
    core.SysMode = o.system;
    TUserMessage message;
    switch (core.OpenParameterFile(file, &message)) {
    case TParamEditorCore::TOpenResult::Ok:
        break;
    case TParamEditorCore::TOpenResult::DataMissing:
        return Fail(file + ": cannot be read");
    case TParamEditorCore::TOpenResult::CfgNameInvalid:
        return Fail(file + ": configuration file name \"" + cfgName + "\" is not a bare file name");
    case TParamEditorCore::TOpenResult::CfgMissing:
        return Fail(file + ": Parameter configuration file does not exist (\"" + cfgName + "\" in " +
                    sys.ProgramFolder() + ")");
    }
    if (message.Empty()) core.SetRange(range, &message);
    if (message.Empty() && group >= 0) {
        if (group >= static_cast<int>(core.GroupItems().size()))
            throw CliUsageError("--group " + std::to_string(group) + ": the selector has " +
                                std::to_string(core.GroupItems().size()) + " entries");
        core.SetGroupIndex(group, &message);
    }
    if (!message.Empty())
        return Fail(file + ": " + message.Text + " (" +
                    vantel::ExtractFileName(core.Cfg.FileName) + ")");

    // The grid's first row holds the column titles: the field names.
    const std::vector<TParamEditorCore::TGridRow>& grid = core.Grid();
    std::vector<RecordField> fields;
    for (int c = 0; c < TParamEditorCore::colChange; ++c) fields.push_back({grid.front()[c]});
    RecordWriter out(stdout, o.format, fields);
    for (std::size_t r = 1; r < grid.size(); ++r)
        out.Row(std::vector<std::string>(grid[r].begin(), grid[r].begin() + TParamEditorCore::colChange));
    return out.Finish() ? 0 : 2;
}

CliAction SetupShow(CLI::App& cmd) {
    auto o = std::make_shared<ShowOptions>();
    cmd.add_option("FILE", o->file, "parameter data file (.prm)")->required();
    cmd.add_option("--range", o->range, "rows shown, as the editor's range selector (default all)")
        ->transform(OneOf("range", {"all", "index", "changed"}))
        ->type_name("all|index|changed");
    cmd.add_option("--group", o->group, "entry N of the group or index selector, counted from 0")
        ->transform(IntIn(0, 999999))
        ->type_name("N");
    cmd.add_flag("--system", o->system, "system mode: manufacturer codes too");
    AddRecordFormatOptions(cmd, o->format);
    return [o] { return RunShow(*o); };
}

const CliRegistrar kRegisterShow({"show", "the editor's parameter grid of a data file",
                                  "show FILE.prm [--range all|index|changed] [--group N] [--system] [--csv|--json]"
                                  "   (N counts the group or index selector's entries from 0)",
                                  SetupShow});

}  // namespace
