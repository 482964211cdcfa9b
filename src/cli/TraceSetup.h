#pragma once
// What `trace` and `record` share: the channel list and the sample period
// as options, the station's model read before the trend starts (a channel
// the model does not offer would only record gaps), and the trend set up
// on the chosen channels.
#include <string>
#include <vector>

#include "jobs/DetectJob.h"

class TTraceJob;

namespace vantel::cli {

class LinkSession;

// "0,4,10": channels 0..10, each once, in the order given.
std::vector<int> ParseTraceChannels(const std::string& list);
// The time base whose sample period is periodMs (20, 50, ... 10000).
int TraceTimeBaseOf(int periodMs);
extern const char* const kTracePeriodHelp;
extern const char* const kTraceChannelsFooter;

// Reads station's identification. Returns kExitOk with id set, or the exit
// status after saying why (command names the command in messages).
int IdentifyTracedStation(LinkSession& session, const char* command, int station, TDetectJob::TFound& id);
// The trend on station with only these channels checked and the time base;
// kExitOk, or kExitUsage after naming the channels the model lacks.
int SetUpTrace(TTraceJob& job, LinkSession& session, const char* command, int station,
               const TDetectJob::TFound& id, const std::vector<int>& channels, int timeBase);

}  // namespace vantel::cli
