#pragma once
// Hand-over of work to the user-interface thread. The engine's sender thread
// runs every step that touches the queue, the engine's properties or the
// windows through this; station responses are posted through it.
//
// A GUI implements Post with a queued invocation on its UI thread; the
// command-line program and the tests use TLoopDispatcher below.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class TDispatcher {
public:
    virtual ~TDispatcher() = default;
    // Queue fn to run later on the UI thread. Safe from any thread.
    virtual void Post(std::function<void()> fn) = 0;
    // True on the UI thread itself.
    virtual bool IsDispatchThread() const = 0;

    // Runs fn on the UI thread and waits until it has run. Returns false
    // without running it when stop is requested first; the UI thread can
    // therefore always shut a waiting worker down without deadlock. Called
    // on the UI thread itself, fn simply runs.
    bool RunAndWait(const std::function<void()>& fn, std::stop_token stop = {});
};

// A plain loop: the owning thread processes posted work in ProcessPending,
// ProcessUntil or RunFor.
class TLoopDispatcher : public TDispatcher {
public:
    // The calling thread becomes the UI thread.
    TLoopDispatcher() : owner_(std::this_thread::get_id()) {}
    void Post(std::function<void()> fn) override;
    bool IsDispatchThread() const override { return std::this_thread::get_id() == owner_; }

    // Runs whatever is queued now; returns how many jobs ran.
    int ProcessPending();
    // Runs posted work until pred() holds (checked after every job) or the
    // real-time deadline passes. Returns pred()'s final value.
    bool ProcessUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Runs posted work for this long.
    void RunFor(std::chrono::milliseconds duration);

private:
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
};
