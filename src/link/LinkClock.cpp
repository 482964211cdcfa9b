/*
 * Supplies the steady_clock time source for the request engine, with millisecond ticks and waits,
 * and a Sleep that a stop request can end early.
 */
#include "link/LinkClock.h"

#include <chrono>

// Nobody else sees this mutex and condition variable, and the predicate is always false. So only
// the deadline or a stop request ends the wait.
void TLinkClock::Sleep(std::int64_t ms, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lk(m);
    WaitUntil(cv, lk, stop, NowMs() + ms, [] { return false; });
}

std::int64_t TSteadyLinkClock::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TSteadyLinkClock::WaitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lk,
                                 std::stop_token stop, std::int64_t deadlineMs,
                                 const std::function<bool()>& pred) {
    using namespace std::chrono;
    // A negative deadline means no time limit.
    if (deadlineMs < 0) return cv.wait(lk, stop, pred);
    // NowMs counts milliseconds from steady_clock's epoch, so a deadline in the same unit turns
    // back into a steady_clock time point exactly.
    const auto deadline = steady_clock::time_point(milliseconds(deadlineMs));
    return cv.wait_until(lk, stop, deadline, pred);
}

TLinkClock& DefaultLinkClock() {
    static TSteadyLinkClock clock;
    return clock;
}
