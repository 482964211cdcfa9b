#pragma once
// Test doubles for the link: a scripted serial port and a controllable clock.
#include "link/CommPort.h"
#include "link/Dispatcher.h"
#include "link/KorvanTransmit.h"
#include "link/LinkClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Virtual milliseconds. In auto mode a timed wait that nothing ends jumps
// straight to its deadline (time passes only when the engine waits). In
// manual mode it blocks until Advance moves time past the deadline.
class TFakeClock : public TLinkClock {
public:
    explicit TFakeClock(bool autoAdvance = true) : auto_(autoAdvance) {}

    std::int64_t NowMs() override { return now_.load(); }

    void Advance(std::int64_t ms) {
        now_ += ms;
        std::vector<std::pair<std::condition_variable_any*, std::mutex*>> waiters;
        {
            std::lock_guard lk(m_);
            waiters.assign(waiters_.begin(), waiters_.end());
        }
        for (auto [cv, mutex] : waiters) {
            { std::lock_guard lk(*mutex); }  // the waiter is either blocked or not yet checking
            cv->notify_all();
        }
    }

    bool WaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lk,
                   std::stop_token stop, std::int64_t deadline,
                   const std::function<bool()>& pred) override {
        if (pred()) return true;
        if (deadline < 0) return cv.wait(lk, stop, pred);
        if (auto_) {
            if (!stop.stop_requested() && now_.load() < deadline) now_ = deadline;
            return pred();
        }
        const auto entry = std::make_pair(&cv, lk.mutex());
        {
            std::lock_guard g(m_);
            waiters_.insert(entry);
        }
        cv.wait(lk, stop, [&] { return pred() || now_.load() >= deadline; });
        {
            std::lock_guard g(m_);
            waiters_.erase(entry);
        }
        return pred();
    }

private:
    bool auto_;
    std::atomic<std::int64_t> now_{100000};
    std::mutex m_;
    std::set<std::pair<std::condition_variable_any*, std::mutex*>> waiters_;
};

// A serial port whose other end is a function: every write may produce
// reply bytes, which arrive at once through OnCommReceive.
class TFakePort : public TCommPortBase {
public:
    explicit TFakePort(TLinkClock* clock = nullptr) : clock_(clock) {}

    // Reply bytes for a written frame ("" = silence).
    std::function<std::string(const std::string& written)> Responder;
    bool Echo = false;  // the adapter returns what is sent (RS485 off)
    std::atomic<bool> FailOpen{false};
    // Called as the port closes (on the closing thread).
    std::function<void()> OnClose;

    void Open() override {
        if (FailOpen) throw ECommOpenError("Open error ErrorCode = -1");
        std::lock_guard lk(m_);
        open_ = true;
        ++opens_;
    }
    void Close() override {
        std::function<void()> onClose;
        {
            std::lock_guard lk(m_);
            if (!open_) return;
            ++closes_;
            open_ = false;
            onClose = OnClose;
        }
        if (onClose) onClose();
    }
    bool IsOpen() const override {
        std::lock_guard lk(m_);
        return open_;
    }
    void Write(const void* buffer, std::size_t length) override {
        std::string frame(static_cast<const char*>(buffer), length);
        std::function<std::string(const std::string&)> responder;
        {
            std::lock_guard lk(m_);
            if (!open_) throw ECommError("Communication not started yet");
            written_.push_back(frame);
            writeTimes_.push_back(clock_ ? clock_->NowMs() : 0);
            responder = Responder;
        }
        std::string reply = Echo ? frame : std::string();
        if (responder) reply += responder(frame);
        Deliver(reply);
    }
    std::size_t Read(void* buffer, std::size_t count) override {
        std::lock_guard lk(m_);
        const std::size_t n = std::min(count, in_.size());
        std::copy_n(in_.data(), n, static_cast<char*>(buffer));
        in_.erase(0, n);
        return n;
    }
    void Purge() override {
        std::lock_guard lk(m_);
        in_.clear();
    }
    bool RS485() const override { return !Echo; }
    void SetLineSettings(const TCommLineSettings& s) override {
        std::lock_guard lk(m_);
        settings_ = s;
        ++settingsApplied_;
    }

    // Bytes arriving from the line (any thread), announced like the watch
    // thread does.
    void Deliver(const std::string& bytes) {
        if (bytes.empty()) return;
        {
            std::lock_guard lk(m_);
            in_ += bytes;
        }
        if (OnCommReceive) OnCommReceive(*this, static_cast<std::uint16_t>(bytes.size()));
    }

    std::vector<std::string> Written() const {
        std::lock_guard lk(m_);
        return written_;
    }
    std::vector<std::int64_t> WriteTimes() const {
        std::lock_guard lk(m_);
        return writeTimes_;
    }
    int Opens() const {
        std::lock_guard lk(m_);
        return opens_;
    }
    int Closes() const {
        std::lock_guard lk(m_);
        return closes_;
    }
    TCommLineSettings Settings() const {
        std::lock_guard lk(m_);
        return settings_;
    }
    int SettingsApplied() const {
        std::lock_guard lk(m_);
        return settingsApplied_;
    }

private:
    TLinkClock* clock_;
    mutable std::mutex m_;
    bool open_ = false;
    int opens_ = 0, closes_ = 0, settingsApplied_ = 0;
    std::string in_;
    std::vector<std::string> written_;
    std::vector<std::int64_t> writeTimes_;
    TCommLineSettings settings_;
};

// Runs the UI loop until the engine's sender thread waits with nothing it
// may do and every message it posted has been delivered: from then on
// nothing more happens by itself, so a test may check that something did
// not happen. The bound is only against a hang; a slow machine just takes
// longer to get there.
inline bool Settle(TLoopDispatcher& ui, TKorvanTransmit& engine,
                   std::chrono::milliseconds within = std::chrono::seconds(20)) {
    // The sender thread going idle posts nothing that would wake the loop,
    // so the loop looks in short slices.
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        if (!ui.ProcessUntil([&] { return engine.Idle(); }, std::chrono::milliseconds(2))) continue;
        if (ui.ProcessPending() == 0 && engine.Idle()) return true;
    }
    return false;
}
