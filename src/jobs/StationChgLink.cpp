/*
 * Carries the change dialog's single function-code reads and writes to one station under a window
 * handle of its own, whose replies pass only their lParam result to onResponse_. Parameter values
 * come from the station's stored Param lines, and suspend and port-close requests go to the shared
 * KorvanTransmit1.
 */
#include "jobs/StationChgLink.h"

#include <cstdlib>

TStationChgLink::TStationChgLink(TInverters1& inverters, std::function<void(int)> onResponse,
                                 std::function<void()> cancelRunningOperations)
    : inverters_(inverters), onResponse_(std::move(onResponse)), cancel_(std::move(cancelRunningOperations)) {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && onResponse_) onResponse_(lParam);
    });
}

TStationChgLink::~TStationChgLink() { inverters_.Windows().Unregister(handle_); }

void TStationChgLink::ReadFunctionCode(int invNo, const std::string& commCode, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadFunctionCode(handle_, commCode, timeoutMs);
}

void TStationChgLink::WriteFunctionCode(int invNo, const std::string& commCode, int value, int timeoutMs) {
    if (TKorvanInverter* s = inverters_.GetStation(invNo))
        s->WriteFunctionCode(handle_, commCode, value, timeoutMs);
}

// Takes the first Param line that starts with code and a comma: for code "F03" the line "F03,600"
// gives 600. Returns false with *value untouched for no station or no such line; a non-numeric
// tail gives 0 through atoi.
bool TStationChgLink::ParamValue(int invNo, const std::string& code, int* value) {
    TKorvanInverter* s = inverters_.GetStation(invNo);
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

void TStationChgLink::SetSuspend(bool on) { inverters_.KorvanTransmit1().SetSuspend(on); }

void TStationChgLink::RequestPortClose() { inverters_.KorvanTransmit1().RequestPortClose(); }

void TStationChgLink::CancelRunningOperations() {
    if (cancel_) cancel_();
}
