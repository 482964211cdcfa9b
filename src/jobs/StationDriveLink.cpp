/*
 * Links the drive window to one station at a time: the constructor registers a window handle that
 * forwards WM_INV_RESPONSE wParam and lParam to OnResponse once it is set, and each read or write
 * is queued on the station under that handle so its reply comes back here. Getters return the
 * station's stored monitor, command and parameter values, or 0 and " " when invNo has no station;
 * requests for a missing station are dropped without notice.
 */
#include "jobs/StationDriveLink.h"

TStationDriveLink::TStationDriveLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
    : inverters_(inverters), cancel_(std::move(cancelRunningOperations)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && OnResponse) OnResponse(wParam, lParam);
    });
}

// Unregistered here because the callback captures this and must not outlive the object.
TStationDriveLink::~TStationDriveLink() { inverters_.Windows().Unregister(handle_); }

void TStationDriveLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(handle_, item, timeoutMs);
}

void TStationDriveLink::ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadFunctionCode(handle_, code, timeoutMs);
}

void TStationDriveLink::WriteFunctionCode(int invNo, const std::string& code, int value, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->WriteFunctionCode(handle_, code, value, timeoutMs);
}

// broadcast is passed to the station unchanged; this link adds no handling of its own for it.
void TStationDriveLink::WriteCommandData(int invNo, int item, int value, int timeoutMs, bool broadcast) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo))
        s->WriteCommandData(handle_, item, value, timeoutMs, broadcast);
}

int TStationDriveLink::MonitorValue(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

int TStationDriveLink::CommandValue(int invNo, int item) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetCommandValue(item) : 0;
}

int TStationDriveLink::ParamValue(int invNo, const std::string& code) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetParamValue(code) : 0;
}

std::string TStationDriveLink::MonitorSign9(int invNo) const {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->MonitorSign9 : std::string(" ");
}

void TStationDriveLink::SetSuspend(bool on) { inverters_.KorvanTransmit1().SetSuspend(on); }

void TStationDriveLink::RequestPortClose() { inverters_.KorvanTransmit1().RequestPortClose(); }

void TStationDriveLink::CancelRunningOperations() {
    if (cancel_) cancel_();
}
