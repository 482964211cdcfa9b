/*
 * Adds the MonitorSign9 text, the timeout flag and a port retry to the shared station link.
 */
#pragma once
// The inverter list's link through the station set.
#include "jobs/InvListJob.h"
#include "jobs/StationLink.h"

class TStationInvListLink : public TStationLinkOf<TInvListLink> {
public:
    TStationInvListLink(TInverters1& inverters, std::function<void()> cancelRunningOperations)
        : TStationLinkOf(inverters, std::move(cancelRunningOperations)) {
        // Switched on at construction, so each handle made by later NewBatch calls also hears of a
        // failed port.
        WatchPort();
    }
    std::string MonitorSign9(int invNo) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->MonitorSign9 : std::string(" ");
    }
    bool TimedOut(int invNo) const override {
        const TKorvanInverter* s = Station(invNo);
        return s && s->TimedOut;
    }
    void RetryPort() override { inverters_.RetryPort(); }
};
