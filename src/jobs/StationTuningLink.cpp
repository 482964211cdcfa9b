/*
 * Queues the command-A write on one station under link_'s handle, only if that station exists.
 */
#include "jobs/StationTuningLink.h"

void TStationTuningLink::WriteFunctionCodeA(int invNo, const std::string& code, int value, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->WriteFunctionCodeA(link_.Handle(), code, value, timeoutMs);
}
