/*
 * Probes station indices one at a time for monitor items 23, 24 and 25, asking for the next item
 * only after the previous one answered, and records in found_ whether each station answered its
 * last probe. The constructor registers a window handle whose WM_INV_RESPONSE messages feed
 * OnResponse and watches the port with it; the destructor undoes both. Start lowers the engine's
 * repetition count and sets retryChanged_; Next, Ended, DropRequests and the destructor reach
 * RestoreRetry, which puts settingsRetry_ back once. Result reads the identification values back
 * from the station objects.
 */
#include "jobs/DetectJob.h"

#include <algorithm>

#include "link/LineResults.h"

TDetectJob::TDetectJob(TInverters1& inverters, int settingsRetry, int replyTimeMs, std::vector<int> invNos)
    : inverters_(inverters), settingsRetry_(settingsRetry), replyTimeMs_(replyTimeMs), invNos_(std::move(invNos)) {
    // An empty list means every station index from 0 to kStations-1, in ascending order.
    if (invNos_.empty())
        for (int i = 0; i < TInverters1::kStations; ++i) invNos_.push_back(i);
    handle_ = inverters_.Windows().Register([this](unsigned msg, std::uint32_t wParam, std::int32_t lParam) {
        if (msg == WM_INV_RESPONSE) OnResponse(wParam, lParam);
    });
    inverters_.WatchPort(handle_);
}

TDetectJob::~TDetectJob() {
    // RestoreRetry does nothing here unless Start changed the count and no end path has restored
    // it since.
    inverters_.UnwatchPort(handle_);
    inverters_.Windows().Unregister(handle_);
    RestoreRetry();
}

void TDetectJob::RestoreRetry() {
    if (!retryChanged_) return;
    inverters_.KorvanTransmit1().Retry = settingsRetry_;
    retryChanged_ = false;
}

void TDetectJob::Start() {
    // Cleared so a repeated Start reports only this run's answers.
    found_.fill(false);
    index_ = 0;
    pending_ = 0;
    ClearOutcome();
    inverters_.RetryPort();
    TKorvanTransmit& engine = inverters_.KorvanTransmit1();
    // One attempt per probe: an absent address costs one reply time. After a
    // protocol switch the second attempt carries the switch-back message.
    engine.Retry = engine.ProtcolChange != 0 ? 1 : 0;
    // Tells RestoreRetry that settingsRetry_ must be put back.
    retryChanged_ = true;
    SetStatusText("Detecting inverter");
    SetProgress(0, static_cast<int>(invNos_.size()));
    SetPhase(TPhase::Running);
    // With nothing to probe the job ends at once; Ended counts an empty list as Done.
    if (invNos_.empty()) {
        RestoreRetry();
        Ended();
        return;
    }
    // Item 23 is the first of the three identification items; OnResponse asks for 24 and 25 after
    // each answer.
    Probe(23);
}

void TDetectJob::Probe(int item) {
    // Only a station the inverter set knows is asked; pending_ counts the request so OnResponse
    // waits for its reply.
    if (TKorvanInverter* s = inverters_.GetStation(invNos_[index_])) {
        ++pending_;
        s->ReadMonitor(handle_, item, replyTimeMs_);
    }
}

void TDetectJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    if (Phase() != TPhase::Running) return;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        // Sending is held: no address can answer now.
        DropRequests();
        TJobResult result{TJobResult::TKind::PortFailed, Current()};
        result.PortReason = inverters_.PortFailure();
        SetOutcome(std::move(result));
        SetPhase(TPhase::Failed);
        return;
    }
    // Only when no reply is outstanding is the current probe judged.
    if (--pending_ > 0) return;
    pending_ = 0;
    // The low 16 bits of wParam carry the item that answered.
    const int item = static_cast<int>(wParam & 0xFFFF);
    const int invNo = invNos_[index_];
    const bool answered = lParam != 0;  // 0: time-out
    // Holds the last probe's result: an answer to 23 followed by a time-out on 24 leaves the
    // station not found.
    found_[invNo] = answered;
    // After an answer to 23 or 24 the next item is asked; after 25, or on any time-out, the next
    // station; answers to 23, 24 and 25 take three probes and leave found_ true.
    if (answered && item < 25) {
        Probe(item + 1);
        return;
    }
    Next();
}

void TDetectJob::Next() {
    // Progress counts finished stations: with three indices, after the second it shows 2 of 3.
    ++index_;
    SetProgress(static_cast<int>(index_), static_cast<int>(invNos_.size()));
    if (index_ >= invNos_.size()) {
        RestoreRetry();
        Ended();
        return;
    }
    Probe(23);
}

void TDetectJob::Cancel() {
    if (Finished()) return;
    DropRequests();
    TJob::Cancel();
}

// Clears the queue and the engine's requests of every station index, not only those in invNos_.
void TDetectJob::DropRequests() {
    TKorvanTransmit& engine = inverters_.KorvanTransmit1();
    for (int i = 0; i < TInverters1::kStations; ++i) {
        if (TKorvanInverter* s = inverters_.GetStation(i)) s->Queue().Clear();
        engine.CancelRequests(i);
    }
    pending_ = 0;
    RestoreRetry();
}

void TDetectJob::Ended() {
    // No address answered: a time-out of the whole line.
    const bool any = std::any_of(invNos_.begin(), invNos_.end(), [this](int i) { return found_[i]; });
    // Done also for an empty list, so a run with nothing to probe is no time-out.
    SetOutcome({any || invNos_.empty() ? TJobResult::TKind::Done : TJobResult::TKind::TimedOut});
    SetPhase(TPhase::Done);
}

// Monitor values 23, 24 and 25 are read back from the station objects; a found index whose station
// object is gone is skipped.
std::vector<TDetectJob::TFound> TDetectJob::Result() const {
    std::vector<TFound> out;
    for (int invNo : invNos_) {
        if (!found_[invNo]) continue;
        TKorvanInverter* s = inverters_.GetStation(invNo);
        if (!s) continue;
        TFound f;
        f.InvNo = invNo;
        f.InvType = static_cast<std::uint16_t>(s->GetMonitorValue(23));
        f.Capacity = static_cast<std::uint16_t>(s->GetMonitorValue(24));
        f.RomVer = static_cast<std::uint16_t>(s->GetMonitorValue(25));
        out.push_back(f);
    }
    return out;
}
