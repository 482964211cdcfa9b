#pragma once
// Millisecond tick and waits for the request engine. The engine waits only
// through this, so tests can run it on a virtual clock.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>

class TLinkClock {
public:
    virtual ~TLinkClock() = default;
    virtual std::int64_t NowMs() = 0;
    // With lk held: waits on cv until pred() holds, stop is requested, or
    // NowMs() reaches deadlineMs (a negative deadline: no time limit).
    // Returns pred()'s final value.
    virtual bool WaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lk,
                           std::stop_token stop, std::int64_t deadlineMs,
                           const std::function<bool()>& pred) = 0;
    // A pause that a stop request cuts short.
    void Sleep(std::int64_t ms, std::stop_token stop = {});
};

// steady_clock based; the one the programs use.
class TSteadyLinkClock : public TLinkClock {
public:
    std::int64_t NowMs() override;
    bool WaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lk,
                   std::stop_token stop, std::int64_t deadlineMs,
                   const std::function<bool()>& pred) override;
};

TLinkClock& DefaultLinkClock();
