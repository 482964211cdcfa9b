// vantel-cli journal: the entries of the change journal, filtered by
// station, code and time, as text, CSV or JSON. And the journal keeper of
// the commands that write (set, write).
#include "CliJournal.h"
#include "Command.h"
#include "CliOptions.h"
#include "RecordWriter.h"

#include "jobs/Journal.h"
#include "jobs/JournalWrites.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace vantel::cli {

namespace {
// A function-local static, built on first use. It keeps the bare program name until SetCommandLine
// replaces it.
std::string& CommandLineText() {
    static std::string text = "vantel-cli";
    return text;
}
}  // namespace

// Rebuilds the command line as a shell would accept it, after the program name. Words with none of
// space, tab, quote, backslash or dollar are appended as they are. Any other word, and any empty
// word, is put in single quotes. For example, it's becomes 'it'\''s' and an empty argument becomes
// ''.
void SetCommandLine(int argc, char** argv) {
    std::string text = "vantel-cli";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        text += ' ';
        if (!word.empty() && word.find_first_of(" \t\"'\\$") == std::string::npos) {
            text += word;
            continue;
        }
        text += '\'';
        // Inside single quotes a quote cannot be escaped, so each one closes the quoting, adds an
        // escaped quote and opens the quoting again.
        for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    CommandLineText() = text;
}

const std::string& CommandLine() { return CommandLineText(); }

// One keeper serves the whole run. A journal that cannot be kept only prints a warning on standard
// error, and the write command goes on.
TJournalKeeper& CliJournal() {
    struct CliKeeper : TJournalKeeper {
        CliKeeper() {
            OnFailure = [](const std::string& why) {
                std::fprintf(stderr, "vantel-cli: warning: the change journal could not be kept: %s\n",
                             why.c_str());
            };
        }
    };
    static CliKeeper keeper;
    return keeper;
}

}  // namespace vantel::cli

namespace {

using namespace vantel::cli;

struct JournalOptions {
    std::optional<int> station;
    std::optional<std::string> code, since, until, journal;
    RecordFormat format = RecordFormat::Text;
};

// Converts an optional --since or --until text into milliseconds, with no bound when the option is
// absent. dayEnd is true only for --until, so a date alone reaches to the end of that day. A text
// ParseTime rejects is a usage error that names the option.
std::optional<std::int64_t> Bound(const std::optional<std::string>& text, const char* option, bool dayEnd) {
    if (!text) return std::nullopt;
    const auto ms = TJournal::ParseTime(*text, dayEnd);
    if (!ms)
        throw CliUsageError(std::string("bad ") + option + " \"" + *text +
                            "\" (a local date YYYY-MM-DD or time YYYY-MM-DDTHH:MM[:SS])");
    return ms;
}

// Builds the filter from the options and lists the matching entries of the chosen journal, one
// record each. A listing error or an output that cannot be written gives kExitUsage.
int RunJournal(const JournalOptions& o) {
    TJournalFilter filter;
    filter.Station = o.station;
    filter.Code = o.code;
    filter.SinceMs = Bound(o.since, "--since", false);
    filter.UntilMs = Bound(o.until, "--until", true);
    // Without --journal the user's default journal file is read.
    const std::string path = o.journal.value_or(TJournal::DefaultPath());
    std::string error;
    std::vector<TJournalEntry> entries;
    // The user's journal before anybody wrote a code has no entries (and
    // listing it does not make it); a journal named with --journal that is
    // not there is a mistyped path.
    if (::access(path.c_str(), F_OK) == 0) entries = TJournal(path).List(filter, &error);
    else if (o.journal) error = path + ": the change journal does not exist";
    // This error comes either from listing the journal or from a --journal path that does not
    // exist.
    if (!error.empty()) {
        std::fprintf(stderr, "vantel-cli journal: %s\n", error.c_str());
        return kExitUsage;
    }
    RecordWriter out(stdout, o.format,
                     {{"time"}, {"user"}, {"host"}, {"program"}, {"version"}, {"station", true}, {"model"},
                      {"type", true}, {"capacity", true}, {"rom", true}, {"code"}, {"old_raw", true}, {"old"},
                      {"new_raw", true}, {"new"}, {"source"}, {"result"}});
    // The display names come from the model files, as everywhere else; the
    // settings file is neither needed nor rewritten.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    // An entry without an old raw value gets an empty old_raw column, while new_raw is always
    // written. The result column is the text ResultText builds for the entry.
    for (const TJournalEntry& e : entries)
        out.Row({e.Time, e.User, e.Host, e.Program, e.Version, std::to_string(e.Station),
                 sys.FormatInvTypeName(e.InvType, e.Capacity, e.RomVer), std::to_string(e.InvType),
                 std::to_string(e.Capacity), std::to_string(e.RomVer), e.Code,
                 e.OldRaw ? std::to_string(*e.OldRaw) : std::string(), e.OldText, std::to_string(e.NewRaw),
                 e.NewText, e.Source, TJournal::ResultText(e)});
    if (!out.Finish()) {
        std::fprintf(stderr, "vantel-cli journal: cannot write the output\n");
        return kExitUsage;
    }
    return kExitOk;
}

CliAction SetupJournal(CLI::App& cmd) {
    auto o = std::make_shared<JournalOptions>();
    // The station filter takes the 1-based address, as the records print it.
    cmd.add_option("--station", o->station, "only writes to this station")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_option("--code", o->code, "only writes of this code (F07 and f07 alike)")->type_name("CODE");
    cmd.add_option("--since", o->since, "only writes from this local date or time on")->type_name("DATE");
    cmd.add_option("--until", o->until, "only writes before this local time (a date alone: to the end of that day)")
        ->type_name("DATE");
    cmd.add_option("--journal", o->journal, "another journal file than the user's")->type_name("PATH");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("DATE: YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local time.\n"
               "The journal: $XDG_DATA_HOME/vantel/journal.sqlite3 (~/.local/share/vantel/journal.sqlite3).\n"
               "Records: time, user, host, program, version, station, model, type, capacity, rom, code,\n"
               "old_raw, old, new_raw, new, source, result (accepted, refused CODE, no answer, not sent).");
    return [o] { return RunJournal(*o); };
}

const CliRegistrar kRegisterJournal(
    {"journal", "list the change journal: every write of a code to a station",
     "journal [--station N] [--code C] [--since DATE] [--until DATE] [--journal PATH] [--csv|--json]", SetupJournal});

}  // namespace
