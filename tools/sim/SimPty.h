#pragma once
// A simulator serving a fresh pseudo-terminal on its own thread: what the
// vantel-sim program does, inside a test or benchmark process.
#include "sim/Simulator.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace vantel::sim {

class SimPty {
public:
    // Builds the stations of options (model files from options.programDir)
    // and starts serving. Check Ok()/Error() before use.
    explicit SimPty(const SimOptions& options);
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Error() const { return error_; }
    // The device to open as the port.
    const std::string& Path() const { return path_; }
    // Only while serving is stopped or from the serving thread's point of
    // view stale: for inspection in tests after the exchanges are done.
    Simulator& Sim() { return *sim_; }

private:
    int master_ = -1;
    int slaveHold_ = -1;
    std::string path_, error_;
    std::unique_ptr<Simulator> sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vantel::sim
