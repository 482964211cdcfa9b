/*
 * Links the inverter list to the station set under a registered window handle whose
 * WM_INV_RESPONSE messages reach OnResponse. Monitor reads go to one station, and the stored
 * monitor value, sign and timeout flag are read back, with 0, " " or false when invNo has no
 * station.
 */
#include "jobs/StationInvListLink.h"

TStationInvListLink::TStationInvListLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
    : inverters_(inverters), cancel_(std::move(cancelRunningOperations)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && OnResponse) OnResponse(wParam, lParam);
    });
}

TStationInvListLink::~TStationInvListLink() { inverters_.Windows().Unregister(handle_); }

void TStationInvListLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(handle_, item, timeoutMs);
}

int TStationInvListLink::MonitorValue(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

std::string TStationInvListLink::MonitorSign9(int invNo) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->MonitorSign9 : std::string(" ");
}

// True only when the station exists and its TimedOut flag is set, so an unknown station number
// never shows as timed out.
bool TStationInvListLink::TimedOut(int invNo) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s && s->TimedOut;
}

void TStationInvListLink::SetSuspend(bool on) { inverters_.KorvanTransmit1().SetSuspend(on); }

void TStationInvListLink::RequestPortClose() { inverters_.KorvanTransmit1().RequestPortClose(); }

void TStationInvListLink::CancelRunningOperations() {
    if (cancel_) cancel_();
}
