#pragma once
// The editor's parameter grid of a data file, its rows chosen as the
// editor's range and group selectors choose them: what "show" prints and
// the codes "write --mode list" writes.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

class TParamEditorCore;
class TSysData1;

namespace vantel::cli {

struct GridSelection {
    int range = 0;  // index of the --range word
    std::optional<int> group;
    bool system = false;
};

// --range and --group.
void AddGridSelectionOptions(CLI::App& command, GridSelection& s);

// Opens file in core (whose system module is sys) and applies the
// selection. "" when the grid is ready, else the error line after the file
// name ("cannot be read", "not a parameter data file ..."). Selector misuse
// is a CliUsageError.
std::string OpenShownGrid(TParamEditorCore& core, TSysData1& sys, const std::string& file, const GridSelection& s);

}  // namespace vantel::cli
