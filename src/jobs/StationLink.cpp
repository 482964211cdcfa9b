/*
 * Keeps one registered window handle per batch for a link and forwards its WM_INV_RESPONSE
 * messages through a pointer to the link's OnResponse, so a handler set after construction is
 * still reached.
 */
#include "jobs/StationLink.h"

TStationHandle::TStationHandle(TInverters1& inverters, std::function<void(std::uint32_t, std::int32_t)>* onResponse)
    : inverters_(inverters), onResponse_(onResponse) {
    Register();
}

TStationHandle::~TStationHandle() {
    inverters_.UnwatchPort(handle_);
    inverters_.Windows().Unregister(handle_);
}

void TStationHandle::WatchPort() {
    watchPort_ = true;
    inverters_.WatchPort(handle_);
}

void TStationHandle::Register() {
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE && *onResponse_) (*onResponse_)(wParam, lParam);
    });
    if (watchPort_) inverters_.WatchPort(handle_);
}

void TStationHandle::NewBatch() {
    const TWindowHandle old = handle_;
    inverters_.UnwatchPort(old);
    inverters_.Windows().Unregister(old);
    // Reads still queued under the old handle on stations 0 through 30 are removed before a new
    // handle is registered.
    for (int i = 0; i < 31; ++i)
        if (TKorvanInverter* s = inverters_.GetStation(i)) s->Queue().RemoveReadsOf(old);
    Register();
}
