/*
 * Runs a Simulator on its own thread against the master side of a new pseudo-terminal, so a test
 * can open Path() as the port. Stations are built first, then the terminal is opened, and the
 * thread starts last. Any failure leaves error_ set and path_ empty, which makes Ok() false.
 */
#include "sim/SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vantel::sim {

SimPty::SimPty(const SimOptions& options) {
    std::vector<std::unique_ptr<SimStation>> stations;
    std::map<int, ModelId> models;
    if (!StationModels(options, models, error_)) return;
    for (int address : options.stations) {
        std::unique_ptr<SimStation> s;
        if (!MakeModelStation(address, models.at(address), options.programDir, options.tuningSeconds, s, error_,
                              options.writeProtect))
            return;
        stations.push_back(std::move(s));
    }
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !::ptsname(master_)) {
        error_ = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return;
    }
    const std::string path = ::ptsname(master_);
    // Holding the far end open keeps the master from seeing a hang-up while no client has it open.
    // Raw mode keeps the line discipline from echoing or translating frame bytes.
    slaveHold_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ >= 0) {
        termios t{};
        if (::tcgetattr(slaveHold_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slaveHold_, TCSANOW, &t);
        }
    }
    sim_ = std::make_unique<Simulator>(options, std::move(stations));
    thread_ = std::thread([this] { sim_->Run(master_, stop_); });
    path_ = path;
}

SimPty::~SimPty() {
    // The thread is joined before either descriptor closes, so Run never polls a closed
    // descriptor.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (slaveHold_ >= 0) ::close(slaveHold_);
    if (master_ >= 0) ::close(master_);
}

}  // namespace vantel::sim
