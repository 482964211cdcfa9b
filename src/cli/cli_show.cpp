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
#include "ShownGrid.h"
#include "model/IniFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

using namespace vantel::cli;

struct ShowOptions {
    std::string file;
    GridSelection selection;
    RecordFormat format = RecordFormat::Text;
};

// The record fields of the grid's columns up to "Change": the plain and CSV
// header is the grid's own title row (the editor's text-export form).
constexpr const char* kFieldNames[TParamEditorCore::colChange] = {"edit", "code", "name", "range", "default", "data"};

int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli show: %s\n", text.c_str());
    return kExitUsage;
}

int RunShow(const ShowOptions& o) {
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

    TParamEditorCore core(&sys);
    const std::string error = OpenShownGrid(core, sys, o.file, o.selection);
    if (!error.empty()) return Fail(o.file + ": " + error);

    // The grid's first row holds the column titles.
    const std::vector<TParamEditorCore::TGridRow>& grid = core.Grid();
    std::vector<RecordField> fields;
    for (int c = 0; c < TParamEditorCore::colChange; ++c) fields.push_back({kFieldNames[c], false, grid.front()[c]});
    RecordWriter out(stdout, o.format, fields);
    for (std::size_t r = 1; r < grid.size(); ++r)
        out.Row(std::vector<std::string>(grid[r].begin(), grid[r].begin() + TParamEditorCore::colChange));
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupShow(CLI::App& cmd) {
    auto o = std::make_shared<ShowOptions>();
    cmd.add_option("FILE", o->file, "parameter data file (.prm)")->required();
    AddGridSelectionOptions(cmd, o->selection);
    cmd.add_flag("--system", o->selection.system, "system mode: manufacturer codes too");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Records: edit, code, name, range, default, data; the plain and CSV header are the\n"
               "grid's column titles (Edit, Code, Name, Setting range, Default, Data).");
    return [o] { return RunShow(*o); };
}

const CliRegistrar kRegisterShow({"show", "the editor's parameter grid of a data file",
                                  "show FILE.prm [--range all|index|changed] [--group N] [--system] [--csv|--json]"
                                  "   (N counts the group or index selector's entries from 0)",
                                  SetupShow});

}  // namespace
