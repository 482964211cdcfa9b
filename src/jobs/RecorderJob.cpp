/*
 * Turns the trend's sample stream into incident records. Collect copies each new trend sample,
 * reduced to the chosen channels, into ring_, trimmed to PreSamples while no trip sample is held.
 * The alarm job's OnTripped marks the trip, Tick completes the incident once its post window is
 * full, and Complete hands it to OnIncident. EndWatching, reached from Stop, LinkLost or a failed
 * poll, first completes a sampled trip as cut.
 */
#include "jobs/RecorderJob.h"

#include <algorithm>

#include "jobs/TraceJob.h"
#include "model/SysData1.h"

TRecorderJob::TRecorderJob(TSysData1& sys, TTraceJob& trace, TAlarmLink& alarmLink)
    : sys_(sys), trace_(trace), alarm_(sys, alarmLink) {
    // displaysAtTrip_ lets Tick wait until the alarm job has displayed again after the trip, so
    // the incident carries alarm data fetched after it.
    alarm_.OnTripped = [this] {
        // A second rise while the first incident is still being recorded
        // belongs to it.
        if (!Watching() || tripSample_ >= 0) return;
        ++trips_;
        // The first sample taken after the new alarm was seen.
        tripSample_ = static_cast<std::int64_t>(trace_.SampleIndex()) + 1;
        // tripAt_ stays -1 until Collect takes that sample, and until then the ring is still
        // trimmed.
        tripAt_ = -1;
        displaysAtTrip_ = alarm_.Displays();
        Changed();
    };
}

void TRecorderJob::SetWindow(int preMs, int postMs) {
    preMs_ = std::max(0, preMs);
    postMs_ = std::max(0, postMs);
}

void TRecorderJob::SetModel(int invType, int capacity, int romVer, std::string name) {
    invType_ = invType;
    capacity_ = capacity;
    romVer_ = romVer;
    modelName_ = std::move(name);
}

// Integer division keeps whole periods: pre 1000 ms at a 300 ms period holds 3 samples, and with
// no period there are none.
int TRecorderJob::PreSamples() const { return periodMs_ > 0 ? preMs_ / periodMs_ : 0; }
int TRecorderJob::PostSamples() const { return periodMs_ > 0 ? postMs_ / periodMs_ : 0; }

void TRecorderJob::Start() {
    ClearOutcome();
    DropHeldQuestions();
    ring_.clear();
    tripSample_ = -1;
    tripAt_ = -1;
    trips_ = 0;
    lastSeen_ = trace_.SampleIndex();
    periodMs_ = trace_.PeriodMs();
    channels_.clear();
    for (int c = 0; c < TTraceJob::kChannels; ++c)
        if (trace_.ChannelOn(c) || (!trace_.Running() && trace_.ChannelChecked(c) && trace_.ChannelEnabled(c)))
            channels_.push_back(c);
    const int invNo = trace_.Station();
    alarm_.OpenStation(invNo);
    alarm_.Show();
    // A negative station, or an alarm job whose current station is not invNo after OpenStation,
    // ends the job at once as a local error.
    if (invNo < 0 || alarm_.CurrentInvNo() != invNo) {
        alarm_.Hide();
        TJobResult r;
        r.Kind = TJobResult::TKind::LocalError;
        r.InvNo = invNo;
        r.Message = "The station is not among the connected ones";
        SetOutcome(r);
        SetStatusText(r.Message);
        SetPhase(TPhase::Failed);
        Changed();
        return;
    }
    SetStatusText("Watching for a trip");
    SetPhase(TPhase::Running);
    Changed();
}

void TRecorderJob::TrimRing() {
    const auto keep = static_cast<std::size_t>(PreSamples());
    while (ring_.size() > keep) ring_.pop_front();
}

// Indices are the trend's global sample numbers, while the trend holds only its last Count():
// newest 50 and Count 20 give oldestHeld 31, so g 40 is at i 9.
void TRecorderJob::Collect() {
    const int newest = trace_.SampleIndex();
    if (newest < lastSeen_) {
        // The trend started over (a new time base): what is held is of
        // another run.
        if (tripAt_ >= 0) Complete(true);
        // lastSeen_ -1 lets every sample of the new run be taken.
        ring_.clear();
        tripSample_ = -1;
        tripAt_ = -1;
        lastSeen_ = -1;
        periodMs_ = trace_.PeriodMs();
    }
    if (newest == lastSeen_) return;
    const int oldestHeld = newest - trace_.Count() + 1;
    // The trend's first sample is taken before its first reads went out:
    // it never holds a value, so it is no part of a window.
    for (int g = std::max({lastSeen_ + 1, oldestHeld, 1}); g <= newest; ++g) {
        const int i = g - oldestHeld;
        TIncident::TSample s;
        s.WallMs = trace_.StartWallMs() + trace_.SampleTime(i);
        s.FrequencyCentiHz = trace_.SampleFrequency(i);
        const TTraceJob::TSample& v = trace_.Sample(i);
        s.Raw.reserve(channels_.size());
        for (int c : channels_) s.Raw.push_back(std::min<int>(v[static_cast<std::size_t>(c)], TTraceJob::kGap));
        // The first sample at or after the trip index fixes tripAt_, and from then on trimming
        // stops so the post-trip samples pile up.
        if (tripSample_ >= 0 && tripAt_ < 0 && g >= tripSample_) tripAt_ = static_cast<int>(ring_.size());
        ring_.push_back(std::move(s));
        if (tripAt_ < 0) TrimRing();
    }
    lastSeen_ = newest;
}

void TRecorderJob::Tick(std::int64_t nowMs) {
    if (!Watching()) return;
    Collect();
    alarm_.Tick(nowMs);
    if (alarm_.NeedsDecision()) {
        // A station that stops answering or refuses the status poll ends
        // the watch; a command-line run or the trend page says why.
        const TDecision q = alarm_.Question();
        TJobResult r;
        r.InvNo = trace_.Station();
        r.Message = q.Text;
        const bool timedOut = q.Buttons == TMsgButtons::OKCancel;
        r.Kind = timedOut ? TJobResult::TKind::TimedOut : TJobResult::TKind::Refused;
        alarm_.Answer(timedOut ? mrCancel : mrOK);
        EndWatching(r, TPhase::Failed);
        return;
    }
    // At least PostSamples samples must follow the trip sample: tripAt_ 3 and PostSamples 5 need a
    // ring of 9.
    if (tripAt_ >= 0 && static_cast<int>(ring_.size()) - tripAt_ - 1 >= PostSamples() &&
        alarm_.Displays() > displaysAtTrip_)
        Complete(false);
}

void TRecorderJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    if (Watching()) alarm_.OnResponse(wParam, lParam);
}

void TRecorderJob::Complete(bool cut) {
    TIncident in;
    in.Station = trace_.Station() + 1;
    in.Model = modelName_;
    in.InvType = invType_;
    in.Capacity = capacity_;
    in.RomVer = romVer_;
    in.PeriodMs = periodMs_;
    in.PreMs = preMs_;
    in.PostMs = postMs_;
    in.Cut = cut;
    in.Channels = channels_;
    in.Alarm = alarm_.Data();
    in.TripIndex = tripAt_;
    // A cut incident may have fewer post samples. Offsets are relative to the trip sample, so
    // earlier samples get negative ones.
    in.TripWallMs = ring_[static_cast<std::size_t>(tripAt_)].WallMs;
    const std::size_t end = std::min(ring_.size(), static_cast<std::size_t>(tripAt_ + 1 + PostSamples()));
    in.Samples.assign(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(end));
    for (auto& s : in.Samples) s.OffsetMs = s.WallMs - in.TripWallMs;
    tripSample_ = -1;
    tripAt_ = -1;
    // The samples after the trip are the pre-trip samples of the next one.
    TrimRing();
    SetStatusText("Incident recorded");
    Changed();
    if (OnIncident) OnIncident(in);
}

void TRecorderJob::EndWatching(TJobResult result, TPhase phase) {
    // A second call after the phase left Running does nothing; Collect first so a cut incident
    // includes samples taken since the last tick.
    if (!Watching()) return;
    Collect();
    if (tripAt_ >= 0) Complete(true);
    tripSample_ = -1;
    tripAt_ = -1;
    alarm_.Hide();
    SetOutcome(std::move(result));
    SetStatusText(Outcome().Message);
    SetPhase(phase);
    Changed();
}

void TRecorderJob::Stop() {
    TJobResult r;
    r.Kind = TJobResult::TKind::Done;
    EndWatching(r, TPhase::Done);
}

void TRecorderJob::LinkLost(const std::string& reason) {
    TJobResult r;
    r.Kind = TJobResult::TKind::PortFailed;
    r.InvNo = trace_.Station();
    r.PortReason = reason;
    r.Message = reason;
    EndWatching(r, TPhase::Failed);
}
