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
    const std::string name = sys.BuildModelName(o.type, o.capacity, o.rom);
    if (!ser || !vantel::FileExists(ser->FileName)) {
        // Without its series file the program knows nothing of the model:
        // no display name, no codes.
        const std::string looked = ser && !ser->FileName.empty() ? vantel::ExtractFileName(ser->FileName) : name + ".ser";
        std::fprintf(stderr, "vantel-cli model: unknown model: no series definition file %s\n", looked.c_str());
        return kExitUsage;
    }
    const std::string cfgPath = vantel::FindModelFile(sys.ModelFile(name + ".cfg"), ".cfg");

    RecordWriter out(stdout, o.format,
                     {{"type", true}, {"capacity", true}, {"rom", true}, {"model_name"}, {"ser"}, {"cfg"}, {"model"}},
                     TextLayout::FieldLines);
    out.Row({std::to_string(o.type), std::to_string(o.capacity), std::to_string(o.rom), name,
             vantel::ExtractFileName(ser->FileName), cfgPath.empty() ? "" : vantel::ExtractFileName(cfgPath),
             sys.FormatInvTypeName(o.type, o.capacity, o.rom)});
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupModel(CLI::App& cmd) {
    auto o = std::make_shared<ModelOptions>();
    cmd.add_option("TYPE", o->type, "model code (decimal, $hex or 0xhex)")->required()->transform(Word16(true));
    cmd.add_option("CAPACITY", o->capacity, "capacity code (decimal)")->required()->transform(Word16(false));
    cmd.add_option("ROM", o->rom, "ROM version (decimal)")->required()->transform(Word16(false));
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Record: type, capacity, rom, model_name (the base name of the model files), ser,\n"
               "cfg (the files found; cfg empty when there is none), model (the display name).\n"
               "A model without a series definition file is unknown: exit status 1.");
    return [o] { return RunModel(*o); };
}

const CliRegistrar kRegisterModel({"model", "model files and display name of a model identification",
                                   "model TYPE CAPACITY ROM [--csv|--json]   (TYPE decimal, $hex or 0xhex)",
                                   SetupModel});

}  // namespace
