#pragma once
// When a polling command (vantel-cli monitor) prints a record and starts a
// poll. A record shows what the window shows after a whole poll batch, so
// the first one waits for the first batch whose every read has been
// answered; from then on one record is due every interval, on a schedule
// kept from that first record, and each shows the newest whole batch. A
// poll starts with each record, or, while the previous batch is still on
// the line (a slow line, the demo's paced answers), as soon as it is in: a
// batch slower than the interval never holds the records back, and a quick
// one never brings two records close together.
//
// Time is passed in, so the rule runs on a virtual clock in the tests.
#include <cstdint>

class TRecordClock {
public:
    explicit TRecordClock(int intervalMs) : interval_(intervalMs > 0 ? intervalMs : 1) {}

    // batches: whole poll batches answered so far (TDriveJob::Redraws).
    bool RecordDue(std::int64_t nowMs, int batches) const {
        if (records_ == 0) return batches > 0;
        return nowMs >= nextMs_;
    }
    // A record was printed at nowMs.
    void Recorded(std::int64_t nowMs) {
        // Behind by more than an interval (the machine stalled): start the
        // schedule again from now rather than print a burst to catch up.
        nextMs_ = records_ == 0 || nowMs - nextMs_ > interval_ ? nowMs + interval_ : nextMs_ + interval_;
        ++records_;
        pollWanted_ = true;
    }
    // Whether a poll should start now (the job refuses while one is out).
    bool PollWanted() const { return pollWanted_; }
    // A poll batch has started.
    void Polled() { pollWanted_ = false; }

    int Records() const { return records_; }
    std::int64_t NextMs() const { return nextMs_; }

private:
    int interval_;
    int records_ = 0;
    std::int64_t nextMs_ = 0;
    bool pollWanted_ = true;  // the first batch, at once
};
