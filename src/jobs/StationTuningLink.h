#pragma once
// The tuning dialog's link through the station set: the drive window's link
// with a handle of its own, and the tuning request's command-"A" write.
#include <functional>

#include "jobs/StationDriveLink.h"
#include "jobs/TuningJob.h"

class TStationTuningLink : public TTuningLink {
public:
    TStationTuningLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
        : inverters_(inverters), link_(inverters, std::move(cancelRunningOperations)) {}

    // Where the replies go (set once the job exists).
    std::function<void(std::uint32_t wParam, std::int32_t lParam)>& OnResponse() { return link_.OnResponse; }

    void WriteFunctionCodeA(int invNo, const std::string& code, int value, int timeoutMs) override;
    void ReadMonitor(int invNo, int item, int timeoutMs) override { link_.ReadMonitor(invNo, item, timeoutMs); }
    void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) override {
        link_.ReadFunctionCode(invNo, code, timeoutMs);
    }
    void WriteFunctionCode(int invNo, const std::string& code, int value, int timeoutMs) override {
        link_.WriteFunctionCode(invNo, code, value, timeoutMs);
    }
    void WriteCommandData(int invNo, int item, int value, int timeoutMs, bool broadcast) override {
        link_.WriteCommandData(invNo, item, value, timeoutMs, broadcast);
    }
    int MonitorValue(int invNo, int item) const override { return link_.MonitorValue(invNo, item); }
    int CommandValue(int invNo, int item) const override { return link_.CommandValue(invNo, item); }
    int ParamValue(int invNo, const std::string& code) const override { return link_.ParamValue(invNo, code); }
    std::string MonitorSign9(int invNo) const override { return link_.MonitorSign9(invNo); }
    void SetSuspend(bool on) override { link_.SetSuspend(on); }
    void RequestPortClose() override { link_.RequestPortClose(); }
    void CancelRunningOperations() override { link_.CancelRunningOperations(); }

private:
    TInverters1& inverters_;
    TStationDriveLink link_;
};
