#pragma once
// The station set behind a window's link: one window handle per batch, the
// replies of that handle handed to OnResponse, and the station reads every
// window shares. TStationLinkOf<TDriveLink> and the others add only what
// their window needs beyond that.
#include <cstdint>
#include <functional>
#include <string>

#include "link/Inverters1.h"

// The handle of the batch in flight. A new batch registers a new handle and
// unregisters the old one: the registry drops every message still posted to
// an unregistered handle, so an older batch's replies never arrive.
class TStationHandle {
public:
    TStationHandle(TInverters1& inverters, std::function<void(std::uint32_t, std::int32_t)>* onResponse);
    ~TStationHandle();
    TStationHandle(const TStationHandle&) = delete;
    TStationHandle& operator=(const TStationHandle&) = delete;

    TWindowHandle Handle() const { return handle_; }
    void NewBatch();
    // Each batch's handle hears of a port that failed (WM_INV_RESPONSE with
    // LParam TLineResult::PortFailed).
    void WatchPort();

private:
    void Register();
    TInverters1& inverters_;
    std::function<void(std::uint32_t, std::int32_t)>* onResponse_;
    TWindowHandle handle_ = 0;
    bool watchPort_ = false;
};

template <class TLink>
class TStationLinkOf : public TLink {
public:
    TStationLinkOf(TInverters1& inverters, std::function<void()> cancelRunningOperations)
        : inverters_(inverters), cancel_(std::move(cancelRunningOperations)), handle_(inverters, &OnResponse) {}

    // Where the replies go (set once the job exists).
    std::function<void(std::uint32_t wParam, std::int32_t lParam)> OnResponse;
    TWindowHandle Handle() const { return handle_.Handle(); }

    void ReadMonitor(int invNo, int item, int timeoutMs) override {
        if (TKorvanInverter* s = inverters_.GetStation(invNo)) s->ReadMonitor(Handle(), item, timeoutMs);
    }
    int MonitorValue(int invNo, int item) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->GetMonitorValue(item) : 0;
    }
    void SetSuspend(bool on) override { inverters_.KorvanTransmit1().SetSuspend(on); }
    void RequestPortClose() override { inverters_.KorvanTransmit1().RequestPortClose(); }
    void CancelRunningOperations() override {
        if (cancel_) cancel_();
    }
    void NewBatch() override { handle_.NewBatch(); }

protected:
    void WatchPort() { handle_.WatchPort(); }
    TKorvanInverter* Station(int invNo) const { return inverters_.GetStation(invNo); }
    TInverters1& inverters_;

private:
    std::function<void()> cancel_;
    TStationHandle handle_;
};
