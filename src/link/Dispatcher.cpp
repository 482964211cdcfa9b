/*
 * Runs work on a dispatch thread. RunAndWait posts a shared call record, then blocks on its
 * condition variable until the job marks it done or the stop token fires. TLoopDispatcher keeps a
 * mutex-guarded deque of jobs that only its owning thread drains, through ProcessPending,
 * ProcessUntil or RunFor.
 */
#include "link/Dispatcher.h"

#include <condition_variable>
#include <memory>

bool TDispatcher::RunAndWait(const std::function<void()>& fn, std::stop_token stop) {
    if (IsDispatchThread()) {
        fn();
        return true;
    }
    // The posted job and the waiter both hold this record through a shared_ptr, so it outlives
    // whichever side leaves first.
    struct Call {
        std::mutex m;
        std::condition_variable_any cv;
        bool done = false;
        bool abandoned = false;
        std::function<void()> fn;
    };
    auto call = std::make_shared<Call>();
    call->fn = fn;
    Post([call] {
        {
            std::lock_guard lk(call->m);
            if (call->abandoned) return;  // the waiter has gone; fn may refer to it
        }
        call->fn();
        std::lock_guard lk(call->m);
        call->done = true;
        call->cv.notify_all();
    });
    std::unique_lock lk(call->m);
    if (call->cv.wait(lk, stop, [&] { return call->done; })) return true;
    // This is set under the lock still held after the wait, so a job that has not started yet sees
    // it and skips fn.
    call->abandoned = true;
    return false;
}

void TLoopDispatcher::Post(std::function<void()> fn) {
    {
        std::lock_guard lk(mutex_);
        jobs_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

int TLoopDispatcher::ProcessPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lk(mutex_);
        // Swapping out the whole queue means that jobs posted while this batch runs wait for the
        // next call.
        batch.swap(jobs_);
    }
    for (auto& job : batch) job();
    return static_cast<int>(batch.size());
}

bool TLoopDispatcher::ProcessUntil(const std::function<bool()>& pred,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lk(mutex_);
            if (jobs_.empty()) {
                // The lock is dropped while pred runs because pred may itself call Post, which
                // takes the same mutex.
                lk.unlock();
                if (pred()) return true;
                lk.lock();
                if (!cv_.wait_until(lk, deadline, [&] { return !jobs_.empty(); }))
                    return pred();
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        if (pred()) return true;
    }
}

void TLoopDispatcher::RunFor(std::chrono::milliseconds duration) {
    ProcessUntil([] { return false; }, duration);
}
