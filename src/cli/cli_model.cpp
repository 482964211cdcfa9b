// vantel-cli model TYPE CAPACITY ROM: which files and which display name the
// program uses for a model identification.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "CliOptions.h"
#include "Command.h"
#include "RecordWriter.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/SysData1.h"

namespace {

using namespace vantel::cli;

struct ModelOptions {
    std::uint16_t type = 0, capacity = 0, rom = 0;
    RecordFormat format = RecordFormat::Text;
};

int RunModel(const ModelOptions& o) {
    // The module of the program's folders, without touching the current
    // directory or, on exit, the user's settings file.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    TSysData1* const previous = SysData1;
    SysData1 = &sys;
    struct Restore {
        TSysData1* p;
        ~Restore() { SysData1 = p; }
    } restore{previous};

    // The series file first, as the program has it once a station of the
    // model was seen: its "a" variant switch takes part in the name.
    const auto ser = sys.GetSerFile(o.type, o.capacity, o.rom);
    const std::string serName =
        ser && vantel::FileExists(ser->FileName) ? vantel::ExtractFileName(ser->FileName) : "-";
    const std::string name = sys.BuildModelName(o.type, o.capacity, o.rom);
    const std::string cfgPath = vantel::FindModelFile(sys.ModelFile(name + ".cfg"), ".cfg");
    const std::string cfgName = cfgPath.empty() ? "-" : vantel::ExtractFileName(cfgPath);
    const std::string display = sys.FormatInvTypeName(o.type, o.capacity, o.rom);

    RecordWriter out(stdout, o.format, {{"name"}, {"ser"}, {"cfg"}, {"display"}}, TextLayout::FieldLines);
    out.Row({name, serName, cfgName, display});
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupModel(CLI::App& cmd) {
    auto o = std::make_shared<ModelOptions>();
    cmd.add_option("TYPE", o->type, "model code (decimal, $hex or 0xhex)")->required()->transform(Word16(true));
    cmd.add_option("CAPACITY", o->capacity, "capacity code (decimal)")->required()->transform(Word16(false));
    cmd.add_option("ROM", o->rom, "ROM version (decimal)")->required()->transform(Word16(false));
    AddRecordFormatOptions(cmd, o->format);
    return [o] { return RunModel(*o); };
}

const CliRegistrar kRegisterModel({"model", "model files and display name of a model identification",
                                   "model TYPE CAPACITY ROM [--csv|--json]   (TYPE decimal, $hex or 0xhex)",
                                   SetupModel});

}  // namespace
