#pragma once
// Finding the stations on the line: each address in turn is asked for its
// model identification (monitor items 23, 24, 25); a station counts as found
// only when all three answer. Each probe is one attempt, or two when the
// stations may have been switched to another protocol, so that the
// switch-back message goes out between them; the engine's own repetition
// count is put back when the job ends, however it ends. The detection dialog
// and vantel-cli drive it the same way. Outcome(): Done when a station was
// found, TimedOut when none answered, PortFailed (the job is Failed) when
// the port could not be used, Cancelled.
#include <array>
#include <cstdint>
#include <vector>

#include "jobs/Job.h"
#include "link/Inverters1.h"

class TDetectJob : public TJob {
public:
    struct TFound {
        int InvNo = 0;  // 0..30; the address is InvNo + 1
        std::uint16_t InvType = 0, Capacity = 0, RomVer = 0;
    };

    // settingsRetry: the repetition count to restore (the settings'
    // Retry); replyTimeMs: the reply time of one attempt (AnsInterval).
    // invNos: the station indices to probe, in order; empty: all 31.
    TDetectJob(TInverters1& inverters, int settingsRetry, int replyTimeMs, std::vector<int> invNos = {});
    ~TDetectJob() override;
    TDetectJob(const TDetectJob&) = delete;
    TDetectJob& operator=(const TDetectJob&) = delete;

    void Start() override;
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // Empties every station's queue, drops their requests in the engine and
    // restores the repetition count.
    void Cancel() override;

    // Per station index: answered all three probes (valid once Done).
    const std::array<bool, TInverters1::kStations>& Found() const { return found_; }
    // The found stations in probing order, with their identification.
    std::vector<TFound> Result() const;
    // The station index being probed.
    int Current() const { return index_ < invNos_.size() ? invNos_[index_] : -1; }
    TWindowHandle Handle() const { return handle_; }

private:
    void Probe(int item);
    void Next();
    void RestoreRetry();
    void DropRequests();
    void Ended();

    TInverters1& inverters_;
    int settingsRetry_;
    int replyTimeMs_;
    std::vector<int> invNos_;
    std::size_t index_ = 0;
    int pending_ = 0;
    bool retryChanged_ = false;
    std::array<bool, TInverters1::kStations> found_{};
    TWindowHandle handle_ = 0;
};
