#include "jobs/TransferLink.h"

#include <cstdlib>

#include "link/Inverters1.h"

std::uint32_t ReplyKeyOf(const std::string& linkCode) {
    if (linkCode.empty()) return 0;
    return InvResponseWParam(linkCode[0], std::atoi(linkCode.c_str() + 1));
}

TStationTransferLink::TStationTransferLink(TInverters1& inverters, THandler onResponse)
    : inverters_(inverters), onResponse_(std::move(onResponse)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && onResponse_) onResponse_(wParam, lParam);
    });
}

TStationTransferLink::~TStationTransferLink() { inverters_.Windows().Unregister(handle_); }

void TStationTransferLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(handle_, item, timeoutMs);
}

void TStationTransferLink::ReadFunctionCode(int invNo, const std::string& linkCode, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadFunctionCode(handle_, linkCode, timeoutMs);
}

void TStationTransferLink::WriteFunctionCode(int invNo, const std::string& linkCode, int value, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo))
        s->WriteFunctionCode(handle_, linkCode, value, timeoutMs);
}

int TStationTransferLink::MonitorValue(int invNo, int item) {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

bool TStationTransferLink::ParamValue(int invNo, const std::string& code, int* value) {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    if (!s) return false;
    const std::string prefix = code + ",";
    for (const std::string& line : s->Param) {
        if (line.rfind(prefix, 0) == 0) {
            *value = std::atoi(line.c_str() + prefix.size());
            return true;
        }
    }
    return false;
}

std::string TStationTransferLink::CurrentCommand(int invNo) {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->CurrentCommand() : std::string();
}

void TStationTransferLink::ClearQueue(int invNo) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->Queue().Clear();
}

void TStationTransferLink::CancelRequests(int invNo) { inverters_.KorvanTransmit1().CancelRequests(invNo); }

void TStationTransferLink::ResendCurrent(int invNo) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ResendCurrent();
}

void TStationTransferLink::SendNext(int invNo) {
    // Until it says stop, as after queuing (a broadcast lets the next follow).
    if (TKorvanInverter* s = inverters_.GetStation(invNo))
        while (s->SendNext()) {
        }
}

void TStationTransferLink::SetSuspend(bool on) { inverters_.KorvanTransmit1().SetSuspend(on); }

void TStationTransferLink::RequestPortClose() { inverters_.KorvanTransmit1().RequestPortClose(); }
