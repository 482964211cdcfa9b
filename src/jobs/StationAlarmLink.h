#pragma once
// The alarm window's link through the station set.
#include "jobs/AlarmJob.h"
#include "jobs/StationLink.h"

class TStationAlarmLink : public TStationLinkOf<TAlarmLink> {
public:
    using TStationLinkOf::TStationLinkOf;
    std::string MonitorSign35(int invNo) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->MonitorSign35 : std::string(" ");
    }
};
