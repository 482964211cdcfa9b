// vantel-cli compare: a parameter data file against another file or against
// a station's current values, as the comparison window compares them: one
// row per differing code, in the compare grid's columns.
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TransferCommon.h"

#include "jobs/CompareJob.h"
#include "jobs/TransferLink.h"
#include "model/CompareSets.h"
#include "model/CountText.h"
#include "model/IniFile.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

// Holds one file when the comparison is against a station and two when it is file against file. A
// station number is only valid in the first case.
struct CompareOptions : LinkOptions {
    std::vector<std::string> files;
    std::optional<int> station;
    bool system = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

// Prints the message with the command's prefix and passes the status through, so callers can write
// return Fail(...).
int Fail(const std::string& text, int status) {
    std::fprintf(stderr, "vantel-cli compare: %s\n", text.c_str());
    return status;
}

// Opens a data file with its configuration as the editor does; "" or why not.
std::string OpenSet(TParamEditorCore& core, const std::string& file) {
    // A file that loads but is not recognized is rejected here. A file that fails to load goes on
    // to OpenParameterFile, whose result names the cause. An Ok open that still carries a message
    // is returned as that text, and the caller treats any non-empty text as a failure.
    if (!vantel::FileExists(file)) return file + ": does not exist";
    TKorvanDatFile probe;
    probe.FileName = file;
    if (probe.LoadDat() && !probe.Recognized) return file + ": is not a parameter data file";
    TUserMessage message;
    switch (core.OpenParameterFile(file, &message)) {
    case TParamEditorCore::TOpenResult::Ok:
        return message.Empty() ? std::string() : file + ": " + message.Text;
    case TParamEditorCore::TOpenResult::DataMissing:
        return file + ": cannot be read";
    case TParamEditorCore::TOpenResult::CfgNameInvalid:
        return file + ": its configuration file name is not a bare file name";
    case TParamEditorCore::TOpenResult::CfgMissing:
        return file + ": Parameter configuration file does not exist";
    }
    // A result outside the listed cases returns the empty string, which the caller reads as
    // success.
    return {};
}

// Writes one record per differing code and names on standard error the codes missing on one side.
// It returns kExitDiffer when the sets differ or a code is missing, and kExitOk only when they are
// identical with nothing missing.
int Report(const TCompareJob& job, TSysData1& sys, const CompareOptions& o) {
    const auto& dat = job.Source();
    // The text lists come from the file that matches the source set's model, capacity and ROM
    // version.
    const auto ser = sys.GetSerFile(dat.Management.InvType, dat.Management.Capacity, dat.Management.RomVer);
    std::map<int, std::vector<std::string>> lists;
    // Each list number is split from that file once, on first use, and cached in lists for every
    // later row that asks for it.
    const vantel::TTextListFn listFn = [&](int n) -> const std::vector<std::string>* {
        auto it = lists.find(n);
        if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser.get(), n)).first;
        return &it->second;
    };
    // The plain and CSV header are the comparison grid's column titles.
    const char* const names[] = {"code", "name", "source", "destination"};
    std::vector<RecordField> fields;
    // Each record name is paired with the grid title at the same index, so the plain and CSV
    // headers show the grid's titles.
    for (std::size_t i = 0; i < vantel::kCompareHeader.size(); ++i)
        fields.push_back({names[i], false, vantel::kCompareHeader[i]});
    RecordWriter out(stdout, o.format, fields);
    // A code one side lacks is a difference too: equal sets have the same codes.
    for (const vantel::TCompareRow& row : vantel::ListedRows(job.Result(), listFn))
        out.Row({row.Code, row.Name, row.Source, row.Destination});
    // The records are finished before the missing codes are printed to standard error.
    const bool written = out.Finish();
    const auto& missing = job.Outcome().Codes;
    if (!missing.empty())
        std::fprintf(stderr, "%s missing on one side: %s\n", vantel::Counted(missing.size(), "code", "codes").c_str(),
                     JoinCodes(missing).c_str());
    if (!written) return kExitUsage;
    return job.Result().Identical() && missing.empty() ? kExitOk : kExitDiffer;
}

// One file means A.prm against a station; two files mean A.prm against B.prm. A two-file
// comparison never opens the link, though the session still supplies the system data the editor
// core reads.
int RunCompare(const CompareOptions& o) {
    CheckLinkOptions(o);
    const bool withStation = o.files.size() == 1;
    if (o.files.empty() || o.files.size() > 2) throw CliUsageError("give A.prm and B.prm, or A.prm and a LINK");
    if (withStation && !o.station) throw CliUsageError("--station N is required to compare with a station");
    // Link options with two files are a usage error, because nothing would use them.
    if (!withStation && (o.station || o.demo || o.port))
        throw CliUsageError("two files are compared without a LINK");

    LinkSession session(o, o.system, o.quiet);
    TSysData1& sys = session.Sys();
    TParamEditorCore core(&sys);
    // In system mode the editor core also covers the manufacturer codes, matching the job's system
    // flag.
    core.SysMode = o.system;
    if (const std::string e = OpenSet(core, o.files[0]); !e.empty()) return Fail(e, kExitUsage);

    // Every question only informs a run without a window; the outcome says
    // what it was.
    const auto ask = [](const TDecision&) { return static_cast<int>(mrOK); };
    // Over the whole definition: codes A lacks are named, not passed over.
    const TKorvanCfgFile cfg = core.ComparisonCfg();

    if (!withStation) {
        // A file comparison needs no link, so the job gets none. Its decisions are settled at
        // once, with OK answers.
        TCompareJob job(nullptr, session.ReplyTimeMs(), o.system);
        job.StartWithFile(o.files[1], core.Dat, cfg);
        if (job.NeedsDecision()) SettleDecisions(job, {}, ask);
        if (job.Phase() != TJob::TPhase::Done) {
            const std::string& why = job.Outcome().Message;
            // A job that is not Done with no message of its own falls back to a generic text
            // naming B.prm.
            return Fail(why.empty() ? o.files[1] + ": cannot be compared" : why, kExitUsage);
        }
        return Report(job, sys, o);
    }

    if (!session.Open()) return kExitUsage;
    // The link starts without a handler because the job needs the link before it exists. The
    // handler is set once the job is constructed.
    TStationTransferLink link(session.Inverters(), {});
    TCompareJob job(&link, session.ReplyTimeMs(), o.system);
    link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });
    const std::string address = Address(*o.station);
    // Set when a time-out arrives at position 0 or 1, meaning the station gave no answer from the
    // first code on. Only then is the no-answer hint printed.
    bool silentFromStart = false;
    const auto askStation = [&](const TDecision& d) {
        if (d.Kind == TDecisionKind::TimedOut && job.Position() <= 1) silentFromStart = true;
        return static_cast<int>(mrOK);
    };
    job.StartWithStation(*o.station - 1, core.Dat, cfg);
    const auto end = session.Run(job, askStation, [&] {
        return "station " + address + ": " + std::to_string(job.Position()) + "/" + std::to_string(job.Total()) +
               " codes";
    });
    if (end == LinkSession::TEnd::Interrupted) return Fail("interrupted", kExitUsage);
    if (job.Phase() != TJob::TPhase::Done) {
        const std::string why = Describe(job.Outcome());
        std::fprintf(stderr, "station %s: %s\n", address.c_str(),
                     !why.empty()                              ? why.c_str()
                     : end == LinkSession::TEnd::PortFailed ? "the port failed"
                                                                : "the comparison stopped");
        if (silentFromStart) TellNoAnswer("compare");
        // A port failure or an outcome of kind None counts as a local error (kExitUsage). Any
        // other outcome maps to its own status, such as a refusal or a time-out.
        if (end == LinkSession::TEnd::PortFailed || job.Outcome().Is(TJobResult::TKind::None)) return kExitUsage;
        return StatusOf(job.Outcome());
    }
    return Report(job, sys, o);
}

CliAction SetupCompare(CLI::App& cmd) {
    auto o = std::make_shared<CompareOptions>();
    cmd.add_option("FILES", o->files, "A.prm, and B.prm unless a LINK and --station are given")
        ->type_name("A.prm [B.prm]");
    AddLinkOptions(cmd, *o);
    // Stations are numbered 1 to 31; the job receives the zero-based index.
    cmd.add_option("--station", o->station, "station to compare A.prm with")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_flag("--system", o->system, "system mode: manufacturer codes too");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Records: code, name, source, destination (one per differing code; the plain and\n"
               "CSV header are the grid's titles Code, Name, Verify source, Verify destination).\n"
               "A code one side lacks is a difference: its record shows (missing) on that side,\n"
               "and the codes are named on standard error too.\n"
               "Exit status: 0 equal, 1 usage or local error, 2 a station refused, 3 time-out,\n"
               "4 the sets differ.");
    return [o] { return RunCompare(*o); };
}

const std::string kCompareUsage =
    std::string("compare A.prm (B.prm | LINK --station N) [--system] [--quiet] [--csv|--json]\n") + kLinkUsage;
const CliRegistrar kRegisterCompare({"compare", "compare a data file with another or with a station",
                                     kCompareUsage.c_str(), SetupCompare});

}  // namespace
