// vantel-cli detect: the station search of the detection window without the
// window. Every address in turn is asked for its model identification
// (items 23..25); one record per station that answered all three.
#include "Command.h"
#include "CliOptions.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TransferCommon.h"

#include "jobs/DetectJob.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

// With an empty stations text the station list stays empty.
struct DetectOptions : LinkOptions {
    std::string stations;
    bool quiet = false;
    RecordFormat format = RecordFormat::Text;
};

// Probes the requested addresses, or all of them, and writes one record per station that answered.
// Any answer to a question is OK. The exit status is time-out when nobody answered and usage when
// the search itself could not finish.
int RunDetect(const DetectOptions& o) {
    CheckLinkOptions(o);
    std::vector<int> addresses;
    if (!o.stations.empty() && !ParseStations(o.stations, addresses))
        throw CliUsageError("bad station list \"" + o.stations + "\" (stations 1..31, e.g. 1,3-5)");
    // The job takes zero-based station numbers, so address 3 becomes 2. An empty list is passed as
    // is, and the option's help gives 1..31 as its default.
    std::vector<int> invNos;
    for (int a : addresses) invNos.push_back(a - 1);

    LinkSession session(o, false, o.quiet);
    if (!session.Open()) return kExitUsage;
    TDetectJob detect(session.Inverters(), session.Retry(), session.ReplyTimeMs(), invNos);
    detect.Start();
    // The progress line shows the current address and Position() out of Total(), the number of
    // addresses the job will probe.
    const auto end = session.Run(detect, [](const TDecision&) { return mrOK; },
                                 [&] {
                                     return "detecting: address " + Address(detect.Current() + 1) + " (" +
                                            std::to_string(detect.Position()) + "/" +
                                            std::to_string(detect.Total()) + ")";
                                 });
    // An interruption, a port failure or a job that is not Done ends the run with kExitUsage. An
    // empty description of the outcome is printed as a port failure.
    if (end != LinkSession::TEnd::Finished || detect.Phase() != TJob::TPhase::Done) {
        const std::string why = Describe(detect.Outcome());
        std::fprintf(stderr, "vantel-cli detect: %s\n",
                     end == LinkSession::TEnd::Interrupted ? "interrupted"
                     : why.empty()                         ? "the port failed"
                                                           : why.c_str());
        return kExitUsage;
    }
    const std::vector<TDetectJob::TFound> found = detect.Result();
    // Both a timed-out outcome and an empty result mean no station answered, and either gives the
    // time-out exit status.
    if (detect.Outcome().Is(TJobResult::TKind::TimedOut) || found.empty()) {
        std::fprintf(stderr, "vantel-cli detect: no station answered\n");
        TellNoAnswer("detect");
        return kExitTimeOut;
    }
    RecordWriter out(stdout, o.format,
                     {{"station", true}, {"model"}, {"type", true}, {"capacity", true}, {"rom", true}});
    // The model column is the display name built from the three identification numbers, which are
    // also written raw after it.
    for (const TDetectJob::TFound& f : found)
        out.Row({Address(f.InvNo + 1), session.Sys().FormatInvTypeName(f.InvType, f.Capacity, f.RomVer),
                 std::to_string(f.InvType), std::to_string(f.Capacity), std::to_string(f.RomVer)});
    // Only an output that cannot be finished changes the status after stations were found.
    return out.Finish() ? kExitOk : kExitUsage;
}

CliAction SetupDetect(CLI::App& cmd) {
    auto o = std::make_shared<DetectOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--stations", o->stations, "probe only these addresses (default: 1..31)")->type_name("1,3-5");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Records: station, model (display name), type (model code), capacity (capacity\n"
               "code), rom (ROM version), one per station that answered items 23, 24 and 25.\n"
               "Each address gets one attempt of --timeout (two with --protocol-at-exit rtu or\n"
               "keypad, for the switch-back message); no station at all: exit status 3.");
    return [o] { return RunDetect(*o); };
}

const std::string kDetectUsage =
    std::string("detect LINK [--stations 1,3-5] [--quiet] [--csv|--json]\n") + kLinkUsage;
const CliRegistrar kRegisterDetect({"detect", "find the stations on the line, one record per station",
                                    kDetectUsage.c_str(), SetupDetect});

}  // namespace
