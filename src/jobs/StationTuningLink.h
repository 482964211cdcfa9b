#pragma once
// The tuning dialog's link through the station set: the drive window's link
// with a handle of its own, and the tuning request's command-"A" write.
#include "jobs/StationDriveLink.h"
#include "jobs/TuningJob.h"

class TStationTuningLink : public TStationDriveLinkOf<TTuningLink> {
public:
    using TStationDriveLinkOf::TStationDriveLinkOf;
    void WriteFunctionCodeA(int invNo, const std::string& code, int value, int timeoutMs) override {
        if (TKorvanInverter* s = Station(invNo)) s->WriteFunctionCodeA(Handle(), code, value, timeoutMs);
    }
};
