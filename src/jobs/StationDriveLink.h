/*
 * Builds the drive window's link as a template over the interface it implements, so the tuning
 * dialog's link reuses the same station calls. On top of the monitor reads of TStationLinkOf, it
 * queues function-code and command writes under the batch's handle and returns stored values, with
 * 0 or " " for a missing station.
 */
#pragma once
// The drive window's link through the station set.
#include "jobs/DriveJob.h"
#include "jobs/StationLink.h"

// TLink is TDriveLink or an interface derived from it (the tuning dialog's).
template <class TLink>
class TStationDriveLinkOf : public TStationLinkOf<TLink> {
public:
    using TStationLinkOf<TLink>::TStationLinkOf;
    using TStationLinkOf<TLink>::Station;
    using TStationLinkOf<TLink>::Handle;

    // Station and Handle are named in using-declarations above because members of a dependent base
    // are not found by unqualified lookup inside a template.
    void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) override {
        if (TKorvanInverter* s = Station(invNo)) s->ReadFunctionCode(Handle(), code, timeoutMs);
    }
    void WriteFunctionCode(int invNo, const std::string& code, int value, int timeoutMs) override {
        if (TKorvanInverter* s = Station(invNo)) s->WriteFunctionCode(Handle(), code, value, timeoutMs);
    }
    void WriteCommandData(int invNo, int item, int value, int timeoutMs, bool broadcast) override {
        if (TKorvanInverter* s = Station(invNo)) s->WriteCommandData(Handle(), item, value, timeoutMs, broadcast);
    }
    int CommandValue(int invNo, int item) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->GetCommandValue(item) : 0;
    }
    int ParamValue(int invNo, const std::string& code) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->GetParamValue(code) : 0;
    }
    std::string MonitorSign9(int invNo) const override {
        const TKorvanInverter* s = Station(invNo);
        return s ? s->MonitorSign9 : std::string(" ");
    }
};

using TStationDriveLink = TStationDriveLinkOf<TDriveLink>;
