/*
 * Serves the trace through the station set with handle 0 on every read. Getters fall back when
 * invNo has no station: 0 for values, " " for the sign and 3 for a monitor state, which
 * TTraceJob::SampleStep treats as never read and records as a gap.
 */
#include "jobs/StationTraceLink.h"

void TStationTraceLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(0, item, timeoutMs);
}

void TStationTraceLink::ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadFunctionCode(0, code, timeoutMs);
}

int TStationTraceLink::MonitorValue(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

int TStationTraceLink::ParamValue(int invNo, const std::string& code) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetParamValue(code) : 0;
}

std::string TStationTraceLink::MonitorSign9(int invNo) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->MonitorSign9 : " ";
}

int TStationTraceLink::MonitorState(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->MonitorState(item) : 3;
}

// With no station, the state change is dropped.
void TStationTraceLink::SetMonitorState(int invNo, int item, int state) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->SetMonitorState(item, state);
}
