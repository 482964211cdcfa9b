// vantel-cli read: every function code of one station into a parameter data
// file, as the read window reads it and the editor saves it.
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TransferCommon.h"

#include "jobs/ReadAllJob.h"
#include "jobs/TransferLink.h"
#include "model/IniFile.h"
#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vantel::cli;

// Options of the read command on top of the link options; station stays empty when --station is
// not given, so RunRead can tell that it is missing.
struct ReadOptions : LinkOptions {
    std::optional<int> station;
    std::string output;
    bool system = false, force = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

// Checks the options, reads every code of one station through a TReadAllJob driven by the
// session's loop, saves the result with the editor core and prints a summary. It returns
// kExitUsage for usage errors, interruption, port failure or a save that fails, and kExitRefused
// when the file was written without some codes.
int RunRead(const ReadOptions& o) {
    CheckLinkOptions(o);
    // --station is not marked required in SetupRead, so its absence is caught here, before any
    // traffic.
    if (!o.station) throw CliUsageError("--station N is required");
    if (o.output.empty()) throw CliUsageError("-o FILE.prm is required");
    // Checked before any traffic, and again before the file is written.
    if (vantel::FileExists(o.output) && !o.force) {
        std::fprintf(stderr, "vantel-cli read: %s exists (--force overwrites it)\n", o.output.c_str());
        return kExitUsage;
    }

    LinkSession session(o, o.system, o.quiet);
    if (!session.Open()) return kExitUsage;
    TSysData1& sys = session.Sys();

    // Replies on the link reach the job through this handler; the job must exist before StartRead
    // sends anything.
    TStationTransferLink link(session.Inverters(), {});
    TReadAllJob job(sys, link);
    link.SetHandler([&job](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); });

    // A run without a window answers every question with OK; what it was
    // about is the job's outcome.
    bool silentFromStart = false;
    // Every decision the job asks for is answered OK. A time-out while the model is still being
    // read means the station never answered at all, which is noted so TellNoAnswer can explain it
    // later.
    const auto ask = [&](const TDecision& d) {
        if (d.Kind == TDecisionKind::TimedOut && job.ModelPhase()) silentFromStart = true;
        return static_cast<int>(mrOK);
    };
    const std::string address = Address(*o.station);
    // The job counts stations from 0: station 5 is read as 4.
    job.StartRead(*o.station - 1);
    // Progress text: "reading model" first, then position and total, e.g. "12/340 codes".
    const auto end = session.Run(job, ask, [&] {
        return "station " + address + ": " +
               (job.ModelPhase() ? std::string("reading model")
                                 : std::to_string(job.Position()) + "/" + std::to_string(job.Total()) + " codes");
    });
    if (end == LinkSession::TEnd::Interrupted) {
        std::fprintf(stderr, "vantel-cli read: interrupted; %s not written\n", o.output.c_str());
        return kExitUsage;
    }
    // Anything short of Done writes no file. When the outcome has no description, the reason falls
    // back to the port or a generic stop.
    if (job.Phase() != TJob::TPhase::Done) {
        const TJobResult& r = job.Outcome();
        std::string why = Describe(r);
        if (why.empty()) why = end == LinkSession::TEnd::PortFailed ? "the port failed" : "the read stopped";
        std::fprintf(stderr, "station %s: %s\n%s not written\n", address.c_str(), why.c_str(), o.output.c_str());
        if (silentFromStart) TellNoAnswer("read");
        if (end == LinkSession::TEnd::PortFailed) return kExitUsage;
        // An outcome of kind None carries no status of its own, so it exits as a usage error;
        // other kinds map through StatusOf.
        return r.Is(TJobResult::TKind::None) ? kExitUsage : StatusOf(r);
    }

    // Saved through the editor's own save: the same file, written atomically.
    TParamEditorCore core(&sys);
    core.SysMode = o.system;
    TUserMessage message;
    core.BindToReadData(job.Cfg(), job.Dat(), &message);
    // Checked again because the file may have appeared while the read was running.
    if (vantel::FileExists(o.output) && !o.force) {
        std::fprintf(stderr, "vantel-cli read: %s exists (--force overwrites it)\n", o.output.c_str());
        return kExitUsage;
    }
    std::string error;
    // The error string is reported when set; otherwise the message the save filled is used.
    if (!core.SaveDataFile(o.output, &error, &message)) {
        std::fprintf(stderr, "vantel-cli read: %s: %s\n", o.output.c_str(),
                     error.empty() ? message.Text.c_str() : error.c_str());
        return kExitUsage;
    }
    const auto& leftOut = job.LeftOut();
    const auto& m = job.Dat().Management;
    // The model name comes from the management data the station returned, not from the settings.
    const std::string model = sys.FormatInvTypeName(m.InvType, m.Capacity, m.RomVer);
    if (o.format == RecordFormat::Text) {
        std::printf("%s: %zu codes of station %s (%s)\n", o.output.c_str(), job.Dat().Parameter.size(),
                    address.c_str(), model.c_str());
    } else {
        // The same fields as the summary of write: the station's record, and
        // one per code it refused to read.
        RecordWriter out(stdout, o.format,
                         {{"station", true}, {"code"}, {"result"}, {"codes", true}, {"file"}, {"model"},
                          {"type", true}, {"capacity", true}, {"rom", true}});
        // The station's own row leaves code empty and counts the codes saved in the file.
        out.Row({address, "", "read", std::to_string(job.Dat().Parameter.size()), o.output, model,
                 std::to_string(m.InvType), std::to_string(m.Capacity), std::to_string(m.RomVer)});
        // Each refused code gets a row with only station, code and result filled.
        for (const std::string& code : leftOut) out.Row({address, code, "refused", "", "", "", "", "", ""});
        if (!out.Finish()) {
            std::fprintf(stderr, "vantel-cli read: cannot write the output\n");
            return kExitUsage;
        }
    }
    // Only a read with no refused codes exits 0; otherwise the file stays written and the exit is
    // kExitRefused.
    if (leftOut.empty()) return kExitOk;
    // The file holds what the station gave, but it is not the whole set: a
    // refusal, not a success.
    std::fprintf(stderr, "%zu codes left out (the station refused to read them): %s\n", leftOut.size(),
                 JoinCodes(leftOut).c_str());
    return kExitRefused;
}

// The options live in a shared_ptr so the returned action still sees the values CLI11 parsed into
// them.
CliAction SetupRead(CLI::App& cmd) {
    auto o = std::make_shared<ReadOptions>();
    AddLinkOptions(cmd, *o);
    // Station addresses are limited to 1..31 at parse time.
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    cmd.add_option("-o,--output", o->output, "parameter data file to write (required)")->type_name("FILE.prm");
    cmd.add_flag("--system", o->system, "system mode: manufacturer codes too");
    cmd.add_flag("--force", o->force, "overwrite FILE.prm when it exists");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("A failed or interrupted read writes no file. Codes the station refused to read are\n"
               "left out of the file and named on standard error, and the exit status is 2.\n"
               "Records (--csv, --json): station, code, result, codes, file, model, type, capacity,\n"
               "rom: the station's (result \"read\", the codes in the file) and one per code it\n"
               "refused (result \"refused\").");
    return [o] { return RunRead(*o); };
}

const std::string kReadUsage =
    std::string("read LINK --station N -o FILE.prm [--system] [--force] [--quiet] [--csv|--json]\n") + kLinkUsage;
// Registered during static initialisation; kReadUsage is defined just above, so its c_str() is
// valid by then.
const CliRegistrar kRegisterRead({"read", "read every code of a station into a data file", kReadUsage.c_str(),
                                  SetupRead});

}  // namespace
