// vantel-sim: answers as one or more inverter stations on a pseudo-terminal
// (its far end's path is the first line printed) or on a serial device,
// until SIGINT or SIGTERM.
#include "sim/Simulator.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop.store(true); }

speed_t SpeedOf(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return 0;
    }
}

bool MakeRaw(int fd, const vantel::sim::SimOptions& o, bool setSpeed) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= o.dataBits == 5 ? CS5 : o.dataBits == 6 ? CS6 : o.dataBits == 7 ? CS7 : CS8;
    if (o.parity != 'N') t.c_cflag |= PARENB | (o.parity == 'O' ? PARODD : 0);
    if (o.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (setSpeed) {
        const speed_t s = SpeedOf(o.baud);
        if (s == 0) return false;
        ::cfsetispeed(&t, s);
        ::cfsetospeed(&t, s);
    }
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantel::sim;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kSimUsage, stdout);
            return 0;
        }
    }
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(args, options, error)) {
        std::fprintf(stderr, "vantel-sim: %s\n%s", error.c_str(), kSimUsage);
        return 1;
    }

    std::map<int, ModelId> models;
    if (!StationModels(options, models, error)) {
        std::fprintf(stderr, "vantel-sim: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<SimStation>> stations;
    for (int address : options.stations) {
        std::unique_ptr<SimStation> s;
        if (!MakeModelStation(address, models.at(address), options.programDir, options.tuningSeconds, s, error,
                              options.writeProtect)) {
            std::fprintf(stderr, "vantel-sim: station %d: %s\n", address, error.c_str());
            return 1;
        }
        stations.push_back(std::move(s));
    }

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int fd = -1;
    int slaveHold = -1;
    if (!options.device.empty()) {
        fd = ::open(options.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "vantel-sim: cannot open %s: %s\n", options.device.c_str(), std::strerror(errno));
            return 1;
        }
        if (!MakeRaw(fd, options, true)) {
            std::fprintf(stderr, "vantel-sim: %s: cannot set %d bit/s %d%c%d\n", options.device.c_str(),
                         options.baud, options.dataBits, options.parity, options.stopBits);
            return 1;
        }
        std::printf("%s\n", options.device.c_str());
    } else {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
            std::fprintf(stderr, "vantel-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
        const char* name = ::ptsname(fd);
        if (!name) {
            std::fprintf(stderr, "vantel-sim: pseudo-terminal without a name\n");
            return 1;
        }
        const std::string path = name;
        // Holding the far end open keeps the master from reporting a hang-up
        // between clients; the far end starts raw.
        slaveHold = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveHold >= 0) MakeRaw(slaveHold, options, false);
        std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);

    Simulator sim(options, std::move(stations));
    sim.Run(fd, g_stop);
    if (slaveHold >= 0) ::close(slaveHold);
    ::close(fd);
    return 0;
}
