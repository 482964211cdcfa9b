/*
 * Connects the jobs to the station set through window handles. The constructor registers one
 * handle, whose messages reach Deliver with station -1, and watches the port on it. HandleOf gives
 * each station its own handle the first time it is used, so every reply comes back tagged with its
 * station index. Request methods pass through to the station found by GetStation and do nothing
 * for an unknown index; queries then return 0, false or an empty string. The destructor unwatches
 * the port and unregisters every handle.
 */
#include "jobs/TransferLink.h"

#include <cstdlib>

#include "link/Inverters1.h"
#include "link/LineResults.h"

// An empty code gives 0. Otherwise the first character is the group and atoi of the rest is the
// number: "F03" gives 'F' with 3, and "#05" gives '#' with 5.
std::uint32_t ReplyKeyOf(const std::string& linkCode) {
    if (linkCode.empty()) return 0;
    return InvResponseWParam(linkCode[0], std::atoi(linkCode.c_str() + 1));
}

TStationTransferLink::TStationTransferLink(TInverters1& inverters, THandler onResponse)
    : inverters_(inverters), onResponse_(std::move(onResponse)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        Deliver(-1, msg, wParam, lParam);
    });
    inverters_.WatchPort(handle_);
}

TStationTransferLink::~TStationTransferLink() {
    inverters_.UnwatchPort(handle_);
    inverters_.Windows().Unregister(handle_);
    for (const auto& [invNo, h] : stationHandles_) inverters_.Windows().Unregister(h);
}

void TStationTransferLink::Deliver(int invNo, unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
    if (msg != WM_INV_RESPONSE || !onResponse_) return;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        // A request that could not go out stays at the head of the engine's
        // queue and is sent when sending resumes; its reply belongs to the
        // run that ended here, not to the next one on this link.
        for (const auto& [station, h] : stationHandles_) inverters_.Windows().Unregister(h);
        // Once the map is cleared, each station's next request registers a fresh handle in
        // HandleOf.
        stationHandles_.clear();
    }
    // ReplyStation reports the tagged station only while the handler runs. The previous value is
    // restored afterwards rather than reset to -1, so a delivery made inside another handler
    // leaves the outer one's station intact.
    const int before = replyStation_;
    replyStation_ = invNo;
    onResponse_(wParam, lParam);
    replyStation_ = before;
}

// Registers at most one handle per station. The lambda captures the index, so Deliver can tag that
// station's replies.
std::uint32_t TStationTransferLink::HandleOf(int invNo) {
    const auto it = stationHandles_.find(invNo);
    if (it != stationHandles_.end()) return it->second;
    const std::uint32_t h =
        inverters_.Windows().Register([this, invNo](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
            Deliver(invNo, msg, wParam, lParam);
        });
    stationHandles_.emplace(invNo, h);
    return h;
}

std::string TStationTransferLink::PortFailure() const { return inverters_.PortFailure(); }

void TStationTransferLink::RetryPort() { inverters_.RetryPort(); }

void TStationTransferLink::ReadMonitor(int invNo, int item, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(HandleOf(invNo), item, timeoutMs);
}

void TStationTransferLink::ReadFunctionCode(int invNo, const std::string& linkCode, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadFunctionCode(HandleOf(invNo), linkCode, timeoutMs);
}

void TStationTransferLink::WriteFunctionCode(int invNo, const std::string& linkCode, int value, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo))
        s->WriteFunctionCode(HandleOf(invNo), linkCode, value, timeoutMs);
}

int TStationTransferLink::MonitorValue(int invNo, int item) {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    return s ? s->GetMonitorValue(item) : 0;
}

bool TStationTransferLink::ParamValue(int invNo, const std::string& code, int* value) {
    const TKorvanInverter* s = inverters_.GetStation(invNo);
    if (!s) return false;
    // Param holds lines of the form "code,value". The comma in the prefix keeps "F03" from
    // matching "F030": for "F03,600" the value is 600.
    const std::string prefix = code + ",";
    for (const std::string& line : s->Param) {
        // rfind at position 0 is a starts-with test.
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
