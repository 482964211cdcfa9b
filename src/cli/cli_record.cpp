// vantel-cli record: the flight recorder. Runs the drive window's trend on
// one station and watches its alarm status with the alarm window's rule;
// each trip gives an incident file (and its PNG plot) in the output folder,
// named from the station and the trip time, and its path on standard
// output. Runs until Ctrl+C, a station that stops answering, or a port that
// fails. It only reads: no run, stop or reset goes to the drive.
#include "CliOptions.h"
#include "Command.h"
#include "IncidentPlotFile.h"
#include "LinkSession.h"
#include "TraceSetup.h"

#include "jobs/Incident.h"
#include "jobs/RecorderJob.h"
#include "jobs/StationAlarmLink.h"
#include "jobs/StationTraceLink.h"
#include "jobs/TraceJob.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "model/AtomicFile.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;
using Clock = std::chrono::steady_clock;

struct RecordOptions : LinkOptions {
    int station = 0;
    std::string channels = "0,4";
    int period = 20;
    double pre = 5, post = 5;
    std::string output;
};

// The recorder takes the trend's samples after each tick: a few held are
// enough.
constexpr int kHeldSamples = 16;
// The loop wakes at each sample and at least this often for the alarm
// poll (300 ms, a few ms late at most) and Ctrl+C; replies are handled as
// they come in between. A 5 ms tick as in the windows costs a fifth more
// CPU for nothing the recording shows.
constexpr std::int64_t kTickMs = 20;

// A folder that cannot take a file ends the command before anything is
// recorded, with the reason.
bool CheckFolder(const std::string& folder, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        why = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }
    vantel::TAtomicFile probe;
    if (!probe.Open((std::filesystem::path(folder) / ".vantel-record-probe").string())) {
        why = "cannot write into " + folder + ": " + probe.Error();
        return false;
    }
    probe.Abandon();
    return true;
}

int RunRecord(const RecordOptions& o) {
    CheckLinkOptions(o);
    const std::vector<int> channels = ParseTraceChannels(o.channels);
    const int timeBase = TraceTimeBaseOf(o.period);
    if (!(o.pre >= 0 && o.pre <= 600) || !(o.post >= 0 && o.post <= 600))
        throw CliUsageError("--pre and --post are 0..600 seconds");
    const auto preMs = static_cast<int>(std::lround(o.pre * 1000));
    const auto postMs = static_cast<int>(std::lround(o.post * 1000));

    std::string why;
    if (!CheckFolder(o.output, why)) {
        std::fprintf(stderr, "vantel-cli record: %s\n", why.c_str());
        return kExitUsage;
    }

    LinkSession session(o, false, true);
    TSysData1& sys = session.Sys();
    if (!session.Open()) return kExitUsage;
    TInverters1& inverters = session.Inverters();
    const int invNo = o.station - 1;

    TDetectJob::TFound id;
    if (const int status = IdentifyTracedStation(session, "record", o.station, id); status != kExitOk) return status;
    TStationTraceLink traceLink(inverters, {});
    TTraceJob trace(sys, traceLink, kHeldSamples);
    if (const int status = SetUpTrace(trace, session, "record", o.station, id, channels, timeBase); status != kExitOk)
        return status;

    // The alarm job of the recorder watches this station only; the
    // settings are read, never written, so these choices stay in memory.
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    ini.ConnectInfo.All = false;
    ini.ConnectInfo.Chk.fill(false);
    const auto k = static_cast<std::size_t>(invNo);
    ini.ConnectInfo.Chk[k] = true;
    ini.ConnectInfo.InvType[k] = id.InvType;
    ini.ConnectInfo.Capacity[k] = id.Capacity;
    ini.ConnectInfo.RomVer[k] = id.RomVer;
    ini.AlarmInvInfo = o.station;

    std::unique_ptr<TRecorderJob> rec;
    TStationAlarmLink alarmLink(inverters, {});
    alarmLink.OnResponse = [&](std::uint32_t w, std::int32_t l) {
        if (rec) rec->OnResponse(w, l);
    };
    rec = std::make_unique<TRecorderJob>(sys, trace, alarmLink);
    rec->SetWindow(preMs, postMs);
    rec->SetModel(id.InvType, id.Capacity, id.RomVer, sys.FormatInvTypeName(id.InvType, id.Capacity, id.RomVer));

    bool writeFailed = false;
    bool plotWarned = false;
    rec->OnIncident = [&](const TIncident& incident) {
        std::string error;
        const std::string path = vantel::WriteIncident(o.output, incident, &error);
        if (path.empty()) {
            std::fprintf(stderr, "vantel-cli record: the incident could not be written: %s\n", error.c_str());
            writeFailed = true;
            return;
        }
        if (IncidentPlotsAvailable()) {
            const std::string png = path.substr(0, path.size() - std::string(vantel::kIncidentExtension).size()) + ".png";
            if (!WriteIncidentPlot(incident, png, &error))
                std::fprintf(stderr, "vantel-cli record: the plot could not be written: %s\n", error.c_str());
        } else if (!plotWarned) {
            plotWarned = true;
            std::fprintf(stderr, "vantel-cli record: %s; the incidents are written without them\n",
                         "this build of vantel-cli draws no plots");
        }
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    };

    const auto t0 = Clock::now();
    auto now = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(); };
    const TKorvanInverter* station = inverters.GetStation(invNo);
    bool timedOut = false;
    bool collecting = false;
    trace.StartTrace(now());
    rec->Start();
    while (rec->Watching() && !writeFailed && !session.PortFailed() && !LinkSession::Interrupted()) {
        const std::int64_t t = now();
        const std::int64_t wait = std::clamp<std::int64_t>(trace.NextDueMs() - t, 0, kTickMs);
        session.Ui().ProcessUntil(
            [&] { return now() >= trace.NextDueMs() || session.PortFailed() || LinkSession::Interrupted(); },
            std::chrono::milliseconds(wait));
        if (session.PortFailed() || LinkSession::Interrupted()) break;
        trace.Tick(now());
        rec->Tick(now());
        if (rec->TripSampled() != collecting) {
            collecting = rec->TripSampled();
            if (collecting)
                std::fprintf(stderr, "vantel-cli record: station %d tripped; recording %g s after it\n", o.station,
                             o.post);
        }
        // The trend's reads are addressed to no window: a station that stops
        // answering them shows here, before the alarm poll's own time-out.
        if (station->TimedOut) {
            timedOut = true;
            break;
        }
    }
    // Ctrl+C or the end: a trip still being recorded is written with what
    // was sampled, marked as cut short.
    if (session.PortFailed()) rec->LinkLost("the port failed");
    else rec->Stop();
    trace.StopTrace();
    if (writeFailed) return kExitUsage;
    if (session.PortFailed()) return kExitUsage;  // the session has said why
    const TJobResult& r = rec->Outcome();
    if (timedOut || r.Is(TJobResult::TKind::TimedOut)) {
        std::fprintf(stderr, "station %d: %s\n", o.station, vantel::kTimeOutText);
        return kExitTimeOut;
    }
    if (r.Is(TJobResult::TKind::Refused)) {
        std::fprintf(stderr, "station %d: %s\n", o.station, OneLine(r.Message).c_str());
        return kExitRefused;
    }
    if (r.Is(TJobResult::TKind::LocalError)) {
        std::fprintf(stderr, "vantel-cli record: %s\n", r.Message.c_str());
        return kExitUsage;
    }
    return kExitOk;
}

CliAction SetupRecord(CLI::App& cmd) {
    auto o = std::make_shared<RecordOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "station address (required)")
        ->required()
        ->transform(IntIn(1, 31))
        ->type_name("N");
    cmd.add_option("--channels", o->channels, "channels 0..10, comma-separated (default 0,4)")->type_name("LIST");
    cmd.add_option("--period", o->period, kTracePeriodHelp)->type_name("MS");
    cmd.add_option("--pre", o->pre, "seconds kept before a trip (default 5)")->type_name("S");
    cmd.add_option("--post", o->post, "seconds recorded after a trip (default 5)")->type_name("S");
    cmd.add_option("-o,--output", o->output, "folder of the incidents (required)")->required()->type_name("DIR");
    cmd.footer(std::string(kTraceChannelsFooter) +
               "Each trip (the alarm bit rising, as the alarm window sees a new alarm) gives an incident\n"
               "file in DIR, named from the station and the trip time, with a PNG plot beside it; its\n"
               "path is printed. An alarm already present at the start is no trip. Runs until Ctrl+C,\n"
               "which writes a trip still being recorded with what was sampled (marked Cut=1), and\n"
               "exits 0. Only reads: nothing is sent that runs, stops or resets a drive.\n"
               "Without --demo or --port, the settings file beside the program gives the link.");
    return [o] { return RunRecord(*o); };
}

const std::string kRecordUsage =
    std::string("record LINK --station N [--channels LIST] [--period MS] [--pre S] [--post S] -o DIR\n") +
    kLinkUsage;

const CliRegistrar kRegisterRecord({"record", "record the trend around each trip of a station (flight recorder)",
                                    kRecordUsage.c_str(), SetupRecord});

}  // namespace
