// vantel-cli show FILE.prm: the parameter grid the editor shows for a data
// file, as tab-separated text or in the editor's text-export form.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "model/IniFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

const char* const kShowUsage =
    "show FILE.prm [--range all|index|changed] [--group N] [--system] [--csv]"
    "   (N counts the group or index selector's entries from 0)";

int Usage() {
    std::fprintf(stderr, "usage: vantel-cli %s\n", kShowUsage);
    return 1;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli show: %s\n", text.c_str());
    return 2;
}

bool ParseCount(const std::string& text, int& out) {
    if (text.empty() || text.size() > 6) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

int RunShow(const std::vector<std::string>& args) {
    std::string file;
    int range = TParamEditorCore::rangeAll;
    int group = -1;
    bool system = false, csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--range") {
            if (++i >= args.size()) return Usage();
            if (args[i] == "all") range = TParamEditorCore::rangeAll;
            else if (args[i] == "index") range = TParamEditorCore::rangeIndex;
            else if (args[i] == "changed") range = TParamEditorCore::rangeChanged;
            else return Usage();
        } else if (a == "--group") {
            if (++i >= args.size() || !ParseCount(args[i], group)) return Usage();
        } else if (a == "--system") {
            system = true;
        } else if (a == "--csv") {
            csv = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return Usage();
        } else if (file.empty()) {
            file = a;
        } else {
            return Usage();
        }
    }
    if (file.empty()) return Usage();
    if (group >= 0 && range == TParamEditorCore::rangeChanged) return Usage();  // no selector there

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
    // The module of the program folder; the current directory stays (FILE is
    // relative to it) and the user's settings file is not rewritten on exit.
    TSysData1 sys(TSysData1::ExecutableFolder(), false);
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
    core.SysMode = system;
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
        if (group >= static_cast<int>(core.GroupItems().size())) {
            std::fprintf(stderr, "vantel-cli show: --group %d: the selector has %zu entries\n",
                         group, core.GroupItems().size());
            return Usage();
        }
        core.SetGroupIndex(group, &message);
    }
    if (!message.Empty())
        return Fail(file + ": " + message.Text + " (" +
                    vantel::ExtractFileName(core.Cfg.FileName) + ")");

    const std::string text = csv ? core.ExportText() : core.GridAsTabText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

const CliRegistrar kRegisterShow({"show", kShowUsage, RunShow});

}  // namespace
