#include "jobs/MonitorJob.h"

#include "model/SysData1.h"

void TMonitorJob::Hide() {
    visible_ = false;
    Changed();
}

void TMonitorJob::Escape() {
    Hide();
    if (OnHideWindow) OnHideWindow();
}

void TMonitorJob::BeginBatch() {
    monitorLink_.NewBatch();
    pending_ = 0;
    waiting_ = false;
}

// The period runs from its start time, not from the tick that happened to see
// it due: with a tick of a few milliseconds a batch starts within that of its
// time, and one that is due while the previous batch is still on the line
// starts as soon as its last reply is in.
void TMonitorJob::TickPoll(std::int64_t nowMs) {
    nowMs_ = nowMs;
    if (nextPoll_ < 0) nextPoll_ = nowMs;
    if (nowMs >= nextPoll_) pollDue_ = true;
    if (pollDue_) DuePoll();
}

void TMonitorJob::BatchDone() {
    if (pollDue_) DuePoll();
}

void TMonitorJob::DuePoll() {
    if (!PollBatch()) return;
    pollDue_ = false;
    // Behind by more than a period (a slow line, a box that was open): the
    // schedule starts again from now instead of catching up in a burst.
    nextPoll_ = nowMs_ - nextPoll_ > pollMs_ ? nowMs_ + pollMs_ : nextPoll_ + pollMs_;
}

void TStationMonitorJob::FillStationList() {
    stations_.clear();
    for (const auto& e : stationSys_.ConnectedStations()) stations_.push_back({e.index, e.text});
    stationIndex_ = -1;
    currentInvNo_ = -1;
    if (stations_.empty()) return;
    const int want = chosenInvNo_ >= 0 ? chosenInvNo_ : lastStation_ - 1;
    int index = 0;
    for (std::size_t i = 0; i < stations_.size(); ++i)
        if (stations_[i].InvNo == want) index = static_cast<int>(i);
    ChooseEntry(index);
}

void TStationMonitorJob::ChooseEntry(int index) {
    stationIndex_ = index;
    currentInvNo_ = stations_[static_cast<std::size_t>(index)].InvNo;
    chosenInvNo_ = currentInvNo_;
}

void TStationMonitorJob::OpenStation(int invNo) {
    if (!visible_) {
        // Showing preselects the station last asked for, so it sets up this one.
        chosenInvNo_ = invNo;
        return;
    }
    for (std::size_t i = 0; i < stations_.size(); ++i)
        if (stations_[i].InvNo == invNo && static_cast<int>(i) != stationIndex_) SelectStation(static_cast<int>(i));
}
