// vantel-cli model TYPE CAPACITY ROM: which files and which display name the
// program uses for a model identification.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

namespace {

const char* const kModelUsage = "model TYPE CAPACITY ROM   (TYPE decimal, $hex or 0xhex)";

int RunModel(const std::vector<std::string>& args) {
    std::uint16_t type = 0, capacity = 0, rom = 0;
    if (args.size() != 3 || !vantel::ParseWord16(args[0], true, type) || !vantel::ParseWord16(args[1], false, capacity) ||
        !vantel::ParseWord16(args[2], false, rom)) {
        std::fprintf(stderr, "usage: vantel-cli %s\n", kModelUsage);
        return 1;
    }
    // The module of the program folder, without touching the current
    // directory or, on exit, the user's settings file.
    TScriptedMessageService quiet;  // start-up notes of the module are not ours
    TMessageServiceScope scope(quiet);
    TSysData1 sys(TSysData1::ExecutableFolder(), false);
    sys.SaveOnDestroy = false;
    TSysData1* const previous = SysData1;
    SysData1 = &sys;

    // The series file first, as the program has it once a station of the
    // model was seen: its "a" variant switch takes part in the name.
    const auto ser = sys.GetSerFile(type, capacity, rom);
    const std::string serName =
        ser && vantel::FileExists(ser->FileName) ? vantel::ExtractFileName(ser->FileName) : "-";
    const std::string name = sys.BuildModelName(type, capacity, rom);
    const std::string cfgPath = vantel::FindModelFile(sys.ProgramFolder() + name + ".cfg", ".cfg");
    const std::string cfgName = cfgPath.empty() ? "-" : vantel::ExtractFileName(cfgPath);
    const std::string display = sys.FormatInvTypeName(type, capacity, rom);

    std::printf("name=%s\nser=%s\ncfg=%s\ndisplay=%s\n", name.c_str(), serName.c_str(),
                cfgName.c_str(), display.c_str());
    SysData1 = previous;
    return 0;
}

const CliRegistrar kRegisterModel({"model", kModelUsage, RunModel});

}  // namespace
