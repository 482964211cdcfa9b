#pragma once
// The inverter list's link through the station set: a registered window
// handle receives WM_INV_RESPONSE and hands it to the job's OnResponse.
#include <functional>

#include "jobs/InvListJob.h"
#include "link/Inverters1.h"

class TStationInvListLink : public TInvListLink {
public:
    TStationInvListLink(TInverters1& inverters, std::function<void()> cancelRunningOperations);
    ~TStationInvListLink() override;
    TStationInvListLink(const TStationInvListLink&) = delete;
    TStationInvListLink& operator=(const TStationInvListLink&) = delete;

    // Where the replies go (set once the job exists).
    std::function<void(std::uint32_t wParam, std::int32_t lParam)> OnResponse;

    void ReadMonitor(int invNo, int item, int timeoutMs) override;
    int MonitorValue(int invNo, int item) const override;
    std::string MonitorSign9(int invNo) const override;
    bool TimedOut(int invNo) const override;
    void SetSuspend(bool on) override;
    void RequestPortClose() override;
    void CancelRunningOperations() override;
    TWindowHandle Handle() const { return handle_; }

private:
    TInverters1& inverters_;
    std::function<void()> cancel_;
    TWindowHandle handle_ = 0;
};
