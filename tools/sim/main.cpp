// vantel-sim: answers as one or more inverter stations on a pseudo-terminal
// (its far end's path is the first line printed), on a serial device, or as
// a network serial server on a TCP port (tcp://HOST:PORT printed), until
// SIGINT or SIGTERM.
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
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Set only by OnSignal; ServeTcp checks it between polls, and it is passed to every Simulator::Run
// call so a signal ends the serving loops.
std::atomic<bool> g_stop{false};

// Does nothing but an atomic store, so the handler stays minimal and the loops pick up the request
// on their next check.
void OnSignal(int) { g_stop.store(true); }

// Returns 0 for any rate not listed (for example 14400), which MakeRaw treats as failure rather
// than a valid speed constant.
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

// Puts the descriptor in raw mode with the framing from the options. It returns false if reading
// or applying the attributes fails, or if setSpeed is set and the baud rate is unsupported.
bool MakeRaw(int fd, const vantel::sim::SimOptions& o, bool setSpeed) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    // CLOCAL ignores modem control lines and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    // Clears the size, parity, stop-bit and hardware flow-control bits first, so none of the
    // device's previous settings survive next to the requested ones.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // Any dataBits value other than 5, 6 or 7 falls through to 8 bits.
    t.c_cflag |= o.dataBits == 5 ? CS5 : o.dataBits == 6 ? CS6 : o.dataBits == 7 ? CS7 : CS8;
    // 'N' means no parity and 'O' means odd. Any other character gives even parity, so 'E' sets
    // PARENB without PARODD.
    if (o.parity != 'N') t.c_cflag |= PARENB | (o.parity == 'O' ? PARODD : 0);
    if (o.stopBits == 2) t.c_cflag |= CSTOPB;
    // With VMIN and VTIME both 0, reads return at once with whatever bytes are waiting, possibly
    // none.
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

// A listening socket on host:port; its address as tcp://HOST:PORT in `url`.
int Listen(const std::string& host, int port, std::string& url, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV matches the decimal port string passed below, so no service-name lookup
    // happens.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot listen on " + host + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    // Base message for the case where no candidate address works; each failing bind or listen
    // appends its errno text.
    error = "cannot listen on " + host + ":" + std::to_string(port);
    // Tries each resolved address in turn and stops at the first one that both binds and listens,
    // because fd is then no longer negative.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
            error += std::string(": ") + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    // Reads back the port actually bound, which differs from the one requested when port 0 asks
    // the kernel to choose.
    const int actual = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                    : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    url = "tcp://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(actual);
    return fd;
}

// One client at a time: the next waits in the listen queue until the one
// before hangs up or is dropped.
void ServeTcp(int listenFd, vantel::sim::Simulator& sim, const vantel::sim::SimOptions& o) {
    while (!g_stop.load()) {
        pollfd p{listenFd, POLLIN, 0};
        // The 100 ms timeout keeps the stop flag checked even while no client is connecting.
        if (::poll(&p, 1, 100) <= 0) continue;
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop polls again.
        if (client < 0) continue;
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (o.verbose) std::fprintf(stderr, "vantel-sim: client connected\n");
        // Called before every client's Run so each connection starts from reset input state.
        sim.ResetInput();
        const auto end = sim.Run(client, g_stop, true, o.dropAfter);
        ::close(client);
        if (o.verbose && end == vantel::sim::Simulator::RunEnd::ReplyLimit)
            std::fprintf(stderr, "vantel-sim: client dropped after %d replies\n", o.dropAfter);
        else if (o.verbose && end == vantel::sim::Simulator::RunEnd::HungUp)
            std::fprintf(stderr, "vantel-sim: client hung up\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vantel::sim;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is handled before parsing, so -h works even next to options that would fail to parse.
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

    // sa_flags stays zero, so the same handler serves both SIGINT and SIGTERM with no extra
    // behaviour.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int fd = -1;
    int slaveHold = -1;
    // A TCP port of zero or more selects server mode, which takes precedence over the device and
    // pseudo-terminal modes.
    if (options.tcpPort >= 0) {
        std::string url;
        fd = Listen(options.tcpHost, options.tcpPort, url, error);
        if (fd < 0) {
            std::fprintf(stderr, "vantel-sim: %s\n", error.c_str());
            return 1;
        }
        // The URL is flushed before serving so a process reading stdout learns the bound port
        // before connecting.
        std::printf("%s\n", url.c_str());
        std::fflush(stdout);
        Simulator sim(options, std::move(stations));
        ServeTcp(fd, sim, options);
        ::close(fd);
        return 0;
    }
    if (!options.device.empty()) {
        // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK stops
        // open from waiting on modem lines.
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
        // The far end's speed is left unset because a pseudo-terminal has no line rate; failing to
        // make it raw is not fatal.
        if (slaveHold >= 0) MakeRaw(slaveHold, options, false);
        std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);

    Simulator sim(options, std::move(stations));
    // Blocks serving the one descriptor; a signal setting g_stop is what makes it return.
    sim.Run(fd, g_stop);
    if (slaveHold >= 0) ::close(slaveHold);
    ::close(fd);
    return 0;
}
