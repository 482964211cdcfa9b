/*
 * Implements TTraceLink without a registered window handle, and so without a response callback; it
 * holds only the station set and the cancel callback. TTraceJob::StopTrace calls
 * DropUnaddressedCommands, CancelRunningOperations and ResetMonitorStates in that order, and the
 * first and last of these go straight to the station set.
 */
#pragma once
// The trace's link through the station set: reads addressed to no window
// (handle 0), so their answers only update the station's stored values.
#include <functional>

#include "jobs/TraceJob.h"
#include "link/Inverters1.h"

class TStationTraceLink : public TTraceLink {
public:
    TStationTraceLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
        : inverters_(inverters), cancel_(std::move(cancelRunningOperations)) {}

    void ReadMonitor(int invNo, int item, int timeoutMs) override;
    void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) override;
    int MonitorValue(int invNo, int item) const override;
    int ParamValue(int invNo, const std::string& code) const override;
    std::string MonitorSign9(int invNo) const override;
    int MonitorState(int invNo, int item) const override;
    void SetMonitorState(int invNo, int item, int state) override;
    void DropUnaddressedCommands() override { inverters_.DropUnaddressedCommands(); }
    // An empty cancel_ makes this a no-op.
    void CancelRunningOperations() override {
        if (cancel_) cancel_();
    }
    void ResetMonitorStates() override { inverters_.ResetMonitorStates(); }

private:
    TInverters1& inverters_;
    std::function<void()> cancel_;
};
