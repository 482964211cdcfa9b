#pragma once
// The flight recorder: while a trend runs, the samples of its channels go
// into a ring of the last `pre` seconds; an alarm job of its own watches the
// station's status with the alarm window's new-alarm rule. When the station
// trips, sampling goes on for `post` seconds and the data recorded at the
// alarm is fetched as the alarm window fetches it; then the incident is
// complete (samples from `pre` before to `post` after the trip, the alarm
// data as the alarm window shows it) and is handed out, and the recorder
// watches for the next trip.
//
// The recorder only reads: the trend's reads and the alarm job's status
// poll. It never starts, stops or resets a drive.
//
// The owner runs the trend (TTraceJob: start, Tick) and calls Tick here
// after each of the trend's ticks, with the same time; replies to the
// alarm job's handle go to OnResponse. Time is passed in, so the tests run
// it on a virtual clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "jobs/AlarmJob.h"
#include "jobs/Incident.h"
#include "jobs/Job.h"

class TSysData1;
class TTraceJob;

class TRecorderJob : public TJob {
public:
    TRecorderJob(TSysData1& sys, TTraceJob& trace, TAlarmLink& alarmLink);

    // The window around a trip, in ms (whole sample periods are kept).
    void SetWindow(int preMs, int postMs);
    int PreMs() const { return preMs_; }
    int PostMs() const { return postMs_; }
    // The station's model for the incident: numbers and display name.
    void SetModel(int invType, int capacity, int romVer, std::string name);

    // Starts watching the trend's station (the trend is running); false with
    // a local-error outcome when the station is not among the connected ones.
    void Start() override;
    bool Watching() const { return Phase() == TPhase::Running; }
    // Takes the trend's new samples, runs the alarm job's poll, completes
    // an incident whose window is full.
    void Tick(std::int64_t nowMs) override;
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // Ends watching (Ctrl+C, the trend stopped, capture switched off). A
    // trip whose window after it is not yet full still gives its incident,
    // marked cut, with what was sampled so far.
    void Stop();
    void Cancel() override { Stop(); }
    // The main window dropped every running request (another window's
    // cancel): the alarm poll that was waiting for its reply starts again,
    // or the watch would wait for it for ever.
    void StopOperation() {
        if (Watching()) alarm_.StopOperation();
    }
    // The link is gone (the port failed): ends with that outcome.
    void LinkLost(const std::string& reason);

    // A trip was seen and its incident is not complete yet.
    bool Collecting() const { return tripSample_ >= 0; }
    // ... and the trip sample has been taken: a stop now still gives the
    // incident (cut short).
    bool TripSampled() const { return tripAt_ >= 0; }
    int Trips() const { return trips_; }
    // Raised for each incident completed (also a cut one at the end).
    std::function<void(const TIncident&)> OnIncident;

    // Samples held before a trip: pre / period.
    int PreSamples() const;
    int PostSamples() const;
    int Held() const { return static_cast<int>(ring_.size()); }

    TAlarmJob& Alarm() { return alarm_; }

private:
    void Collect();
    void Complete(bool cut);
    void EndWatching(TJobResult result, TPhase phase);
    void TrimRing();

    TSysData1& sys_;
    TTraceJob& trace_;
    TAlarmJob alarm_;
    int preMs_ = 1000, postMs_ = 1000;
    int invType_ = 0, capacity_ = 0, romVer_ = 0;
    std::string modelName_;

    std::vector<int> channels_;
    int periodMs_ = 0;
    int lastSeen_ = -1;       // the trend's sample index taken last
    std::deque<TIncident::TSample> ring_;
    std::int64_t tripSample_ = -1;  // the trend's index of the trip sample; -1 none
    int tripAt_ = -1;          // its place in ring_ once taken
    int displaysAtTrip_ = 0;
    int trips_ = 0;
};
