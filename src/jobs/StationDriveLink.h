#pragma once
// The drive window's link through the station set: a registered window
// handle receives WM_INV_RESPONSE and hands it to the job's OnResponse.
#include <functional>

#include "jobs/DriveJob.h"
#include "link/Inverters1.h"

class TStationDriveLink : public TDriveLink {
public:
    TStationDriveLink(TInverters1& inverters, std::function<void()> cancelRunningOperations);
    ~TStationDriveLink() override;
    TStationDriveLink(const TStationDriveLink&) = delete;
    TStationDriveLink& operator=(const TStationDriveLink&) = delete;

    // Where the replies go (set once the job exists).
    std::function<void(std::uint32_t wParam, std::int32_t lParam)> OnResponse;

    void ReadMonitor(int invNo, int item, int timeoutMs) override;
    void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) override;
    void WriteFunctionCode(int invNo, const std::string& code, int value, int timeoutMs) override;
    void WriteCommandData(int invNo, int item, int value, int timeoutMs, bool broadcast) override;
    int MonitorValue(int invNo, int item) const override;
    int CommandValue(int invNo, int item) const override;
    int ParamValue(int invNo, const std::string& code) const override;
    std::string MonitorSign9(int invNo) const override;
    void SetSuspend(bool on) override;
    void RequestPortClose() override;
    void CancelRunningOperations() override;
    TWindowHandle Handle() const { return handle_; }

private:
    TInverters1& inverters_;
    std::function<void()> cancel_;
    TWindowHandle handle_ = 0;
};
