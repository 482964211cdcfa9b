#pragma once
// The environment dialog's "Parameter" page without its window: which
// definition (the set's standard one or another configuration file of the
// program folder) and which capacity the active editor window's set uses.
// The main window fills it from the editor's set, the dialog shows it and
// hands back the user's choice, and OK applies it to the set.
#include <cstdint>
#include <string>
#include <vector>

class TParamEditorCore;
class TSysData1;

struct TParamEnvironment {
    std::string ModelName;                    // the model panel's text
    bool Standard = true;                     // "Standard"; false: "Special"
    std::vector<std::string> CfgFiles;        // "*.cfg" of the program folder, by name without regard to case
    int CfgIndex = -1;                        // the set's own definition, else the first; -1: none
    std::vector<std::string> CapacityTexts;   // the capacities of the model's series file
    std::vector<std::uint16_t> CapacityCodes; // their codes, index for index
    int CapacityIndex = -1;                   // the set's capacity; -1 when it is not on the list

    // The page for an editor's set, in the program folder of sys.
    static TParamEnvironment Of(TSysData1& sys, const TParamEditorCore& core, std::string modelName);
    // The configuration files of a folder (no hidden ones), sorted by name
    // without regard to case.
    static std::vector<std::string> ConfigurationFiles(const std::string& folder);

    // OK: the capacity chosen goes into the set, which counts as changed.
    // Returns the definition to switch to: the set's standard one, or the
    // chosen file ("" when none is chosen).
    std::string ApplyTo(TParamEditorCore& core) const;
};
