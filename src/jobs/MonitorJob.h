#pragma once
// What every window that polls stations (the inverter list, the drive window,
// the alarm window) shares, so each rule is kept once: shown or hidden, the
// poll timer the main window switches around modal work, the requests of the
// batch in flight, the batch that a station change, a question or a
// communication reset makes void, and a poll period kept from its start time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "jobs/MonitorLink.h"

class TSysData1;

class TMonitorJob : public TJob {
public:
    bool Visible() const { return visible_; }
    // Hiding (also Escape and Cancel after a time-out).
    virtual void Hide();
    // Escape: hides, and tells the window to hide itself.
    void Escape();
    // Raised when the job hides the window itself; Visible() is false by then.
    std::function<void()> OnHideWindow;
    // The poll timer, switched by the main window around modal work.
    void SetTimerEnabled(bool on) { timerOn_ = on; }
    bool TimerEnabled() const { return timerOn_; }
    int PendingCount() const { return pending_; }
    bool Waiting() const { return waiting_; }

protected:
    TMonitorJob(TMonitorLink& link, int pollMs) : monitorLink_(link), pollMs_(pollMs) {}

    // What was asked before no longer counts: the link drops its replies,
    // and nothing of it is pending.
    void BeginBatch();
    // The poll schedule. Tick hands the time in; a poll that is due starts
    // when PollBatch() can start one, else with BatchDone() of the batch
    // still on the line.
    void TickPoll(std::int64_t nowMs);
    void BatchDone();
    // Starts a poll batch; false when none was started.
    virtual bool PollBatch() = 0;

    bool visible_ = false;
    bool timerOn_ = true;
    int pending_ = 0;
    bool waiting_ = false;

private:
    void DuePoll();
    TMonitorLink& monitorLink_;
    int pollMs_;
    std::int64_t nowMs_ = 0;
    std::int64_t nextPoll_ = -1;
    bool pollDue_ = false;
};

// A monitor window that shows one station of the connected ones, chosen in
// its station list (the drive window, the alarm window).
class TStationMonitorJob : public TMonitorJob {
public:
    struct TStationEntry {
        int InvNo;
        std::string Text;
    };
    const std::vector<TStationEntry>& Stations() const { return stations_; }
    int StationIndex() const { return stationIndex_; }
    int CurrentInvNo() const { return currentInvNo_; }
    // The user chose entry index of the station list.
    virtual void SelectStation(int index) = 0;
    // Another window (the inverter list) opens this one on station invNo:
    // before it is shown, or while it is; either way one set-up runs, on it.
    void OpenStation(int invNo);

protected:
    // lastStation: the settings' last-used station of this window (number
    // + 1), which the list preselects until a station has been chosen in
    // this run of the program.
    TStationMonitorJob(TSysData1& sys, TMonitorLink& link, int pollMs, const int& lastStation)
        : TMonitorJob(link, pollMs), stationSys_(sys), lastStation_(lastStation) {}
    // Fills the list from the connected stations and preselects the station
    // last chosen or opened on (else the settings' last-used one, else the
    // first); currentInvNo_ is -1 when the list is empty.
    void FillStationList();
    // Selects entry index (valid).
    void ChooseEntry(int index);

    std::vector<TStationEntry> stations_;
    int stationIndex_ = -1;
    int currentInvNo_ = -1;

private:
    TSysData1& stationSys_;
    const int& lastStation_;
    int chosenInvNo_ = -1;  // the station last shown or asked for; -1: none yet
};
