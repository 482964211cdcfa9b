/*
 * Connects the alarm window to the station set: the constructor registers a window handle whose
 * WM_INV_RESPONSE messages go to OnResponse, monitor reads are queued on one station under that
 * handle, and stored values are read back from that station. A station number with no station
 * makes each call do nothing or return a default.
 */
#include "jobs/StationAlarmLink.h"

TStationAlarmLink::TStationAlarmLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
    : inverters_(inverters), cancel_(std::move(cancelRunningOperations)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && OnResponse) OnResponse(wParam, lParam);
    });
}

// The registered callback captures this, so the handle is unregistered before the object goes
// away.
TStationAlarmLink::~TStationAlarmLink() { inverters_.Windows().Unregister(handle_); }

void TStationAlarmLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(handle_, item, timeoutMs);
}

int TStationAlarmLink::MonitorValue(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

std::string TStationAlarmLink::MonitorSign35(int invNo) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->MonitorSign35 : std::string(" ");
}

void TStationAlarmLink::SetSuspend(bool on) { inverters_.KorvanTransmit1().SetSuspend(on); }

void TStationAlarmLink::RequestPortClose() { inverters_.KorvanTransmit1().RequestPortClose(); }

void TStationAlarmLink::CancelRunningOperations() {
    if (cancel_) cancel_();
}
