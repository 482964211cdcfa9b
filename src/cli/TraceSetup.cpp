/*
 * Holds the setup shared by trace and record. It parses the channel list and the period into a
 * time-base index, identifies the station with a detect job, then prepares the trace job.
 * Identification must come first, because SetUpTrace needs the found model to load its series and
 * reject channels the model lacks. Both set-up steps return an exit status after printing their
 * own message.
 */
#include "TraceSetup.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Command.h"
#include "LinkSession.h"
#include "jobs/TraceJob.h"
#include "link/Inverters1.h"
#include "link/LineResults.h"
#include "model/IniFile.h"
#include "model/SysData1.h"

namespace vantel::cli {

const char* const kTracePeriodHelp = "sample period in ms: 20, 50, 100, 200, 500, 1000 or 10000 (default 20)";
const char* const kTraceChannelsFooter =
    "Channels: 0 output frequency, 1 torque, 2 torque current, 3 motor output, 4 output current,\n"
    "5 output voltage, 6 frequency command, 7 torque command, 8 torque current command,\n"
    "9 magnetic flux command, 10 DC link voltage. A channel the station's model does not offer\n"
    "is refused before anything is recorded.\n";

std::vector<int> ParseTraceChannels(const std::string& list) {
    std::vector<int> out;
    std::stringstream s(list);
    std::string part;
    // Each comma-separated part must be a whole number within the job's channel count. "0,4,4,10"
    // gives {0, 4, 10}, keeping the first occurrence of each.
    while (std::getline(s, part, ',')) {
        std::int32_t n = -1;
        if (!vantel::ParseInt32(part, false, n) || n < 0 || n >= TTraceJob::kChannels)
            throw CliUsageError("\"" + part + "\" is not a channel (0..10)");
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    // An empty list yields no parts from getline, so it is refused here.
    if (out.empty()) throw CliUsageError("--channels needs at least one channel");
    return out;
}

int TraceTimeBaseOf(int periodMs) {
    for (std::size_t i = 0; i < TTraceJob::kTimeBases.size(); ++i)
        if (TTraceJob::kTimeBases[i] / 10 == periodMs) return static_cast<int>(i);
    throw CliUsageError("--period is one of 20, 50, 100, 200, 500, 1000, 10000 (ms)");
}

int IdentifyTracedStation(LinkSession& session, const char* command, int station, TDetectJob::TFound& id) {
    // station is 1-based and the detect job is 0-based.
    const int invNo = station - 1;
    TDetectJob identify(session.Inverters(), session.Retry(), session.ReplyTimeMs(), {invNo});
    identify.Start();
    // The detect job is asked about this one station only, every decision is answered mrOK, and no
    // progress text is shown.
    const LinkSession::TEnd end = session.Run(identify, [](const TDecision&) { return mrOK; }, {});
    if (end == LinkSession::TEnd::PortFailed) return kExitUsage;
    if (end == LinkSession::TEnd::Interrupted) {
        std::fprintf(stderr, "vantel-cli %s: interrupted before the recording started\n", command);
        return kExitUsage;
    }
    // Found is indexed by invNo, so this checks the one station asked for.
    if (!identify.Found()[static_cast<std::size_t>(invNo)]) {
        std::fprintf(stderr, "station %d: %s\n", station, vantel::kTimeOutText);
        return kExitTimeOut;
    }
    // Only one station was asked, so the first result is its identification.
    id = identify.Result().front();
    return kExitOk;
}

int SetUpTrace(TTraceJob& job, LinkSession& session, const char* command, int station,
               const TDetectJob::TFound& id, const std::vector<int>& channels, int timeBase) {
    TSysData1& sys = session.Sys();
    const auto ser = sys.GetSerFile(id.InvType, id.Capacity, id.RomVer);
    // The series is applied before the channel check, because ChannelEnabled is asked only after
    // the model's series is in the job.
    job.ApplySeries(ser.get());
    std::string missing;
    for (int c : channels)
        if (!job.ChannelEnabled(c)) missing += (missing.empty() ? "" : ", ") + std::to_string(c);
    if (!missing.empty()) {
        std::fprintf(stderr, "vantel-cli %s: station %d's model has no channel %s\n", command, station,
                     missing.c_str());
        return kExitUsage;
    }
    // Every channel is cleared first, so only the requested ones stay checked whatever state the
    // job had.
    for (int i = 0; i < TTraceJob::kChannels; ++i) job.SetChannelChecked(i, false);
    for (int c : channels) job.SetChannelChecked(c, true);
    job.SetStation(station - 1);
    job.SetModelName(sys.FormatInvTypeName(id.InvType, id.Capacity, id.RomVer));
    job.SetTimeBaseIndex(timeBase, 0);
    return kExitOk;
}

}  // namespace vantel::cli
