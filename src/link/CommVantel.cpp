#include "link/CommVantel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

static_assert(sizeof(struct serial_rs485) <= 32, "rs485 save area too small");

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOpenAttempts = 256;
constexpr int kWriteTimeOutMs = 1000;
// While bytes sit unread in the input queue (nothing in flight wants them),
// the watch thread stops polling the port and looks again at this interval,
// or at once when a write re-arms it.
constexpr int kParkedRecheckMs = 50;

std::string Format(const char* fmt, int value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

bool SpeedConstant(int baud, speed_t& out) {
    static const struct { int baud; speed_t code; } table[] = {
        {50, B50},       {75, B75},         {110, B110},         {134, B134},
        {150, B150},     {200, B200},       {300, B300},         {600, B600},
        {1200, B1200},   {1800, B1800},     {2400, B2400},       {4800, B4800},
        {9600, B9600},   {19200, B19200},   {38400, B38400},     {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000},
    };
    for (const auto& e : table) {
        if (e.baud == baud) {
            out = e.code;
            return true;
        }
    }
    return false;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void SleepMs(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string GroupName(gid_t gid) {
    std::vector<char> buf(16384);
    group g;
    group* found = nullptr;
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
    return std::to_string(gid);
}

// Whether the user running us is listed as a member of group gid, though
// this process does not carry the group: added after logging in.
bool ListedInGroup(gid_t gid) {
    std::vector<char> pbuf(16384), gbuf(65536);
    passwd pw;
    passwd* user = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, pbuf.data(), pbuf.size(), &user) != 0 || !user) return false;
    if (user->pw_gid == gid) return true;
    group g;
    group* found = nullptr;
    if (::getgrgid_r(gid, &g, gbuf.data(), gbuf.size(), &found) != 0 || !found) return false;
    for (char** m = found->gr_mem; m && *m; ++m)
        if (std::strcmp(*m, user->pw_name) == 0) return true;
    return false;
}

bool ProcessHasGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// getaddrinfo waits as long as the resolver's own time-outs say (several
// seconds per name server); the sender thread waits for it no longer than
// the connect time-out. False on time-out: the resolution then ends on its
// own thread, which frees its result.
bool Resolve(const std::string& host, const std::string& port, Clock::time_point deadline, addrinfo*& list,
             int& rc, int& rcErrno) {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false, abandoned = false;
        int rc = 0, err = 0;
        addrinfo* list = nullptr;
    };
    auto st = std::make_shared<State>();
    try {
        std::thread([st, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            const int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
            const int err = errno;
            std::lock_guard<std::mutex> lock(st->m);
            if (st->abandoned) {
                if (r == 0) ::freeaddrinfo(found);
                return;
            }
            st->done = true;
            st->rc = r;
            st->err = err;
            st->list = r == 0 ? found : nullptr;
            st->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {  // no thread to spare: resolve here
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        rcErrno = errno;
        return true;
    }
    std::unique_lock<std::mutex> lock(st->m);
    if (!st->cv.wait_until(lock, deadline, [&] { return st->done; })) {
        st->abandoned = true;
        return false;
    }
    rc = st->rc;
    rcErrno = st->err;
    list = st->list;
    return true;
}

std::string PermissionText(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return "no permission: " + path + " cannot be reached by this user (" + std::strerror(errno) + ")";
    const std::string g = GroupName(st.st_gid);
    if (ProcessHasGroup(st.st_gid))
        return "no permission: " + path + " does not let its group \"" + g + "\" read and write it";
    if (ListedInGroup(st.st_gid))
        return "no permission: " + path + " belongs to group \"" + g +
               "\"; your user was added to that group after logging in: log in again";
    if (st.st_gid == 0)
        return "no permission: " + path +
               " belongs to group \"root\"; ask the administrator for access (a udev rule that gives it a "
               "group such as \"dialout\")";
    return "no permission: " + path + " belongs to group \"" + g +
           "\"; add your user to that group (sudo usermod -aG " + g + " $USER) and log in again";
}

}  // namespace

TCommVantel::TCommVantel() = default;

TCommVantel::~TCommVantel() {
    try {
        Close();
    } catch (...) {
    }
}

std::string TCommVantel::DevicePathOf(const Settings& s) {
    if (!s.device.empty()) return s.device;
    return DevicePathFor(s.port, s.portDevices);
}

std::string TCommVantel::DevicePathFor(int port, const std::map<int, std::string>& portDevices) {
    auto it = portDevices.find(port);
    if (it != portDevices.end() && !it->second.empty()) return it->second;
    if (port <= 0) return std::string();
    const std::string usb = "/dev/ttyUSB" + std::to_string(port - 1);
    if (PathExists(usb)) return usb;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool TCommVantel::IsNetworkDevice(const std::string& path) { return path.rfind("tcp://", 0) == 0; }

bool TCommVantel::ParseNetworkAddress(const std::string& path, std::string& host, std::string& port,
                                      std::string& error) {
    const std::string form = " (tcp://HOST:PORT)";
    if (!IsNetworkDevice(path)) {
        error = "\"" + path + "\" does not start with tcp://";
        return false;
    }
    const std::string rest = path.substr(6);
    std::string h, p;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
            error = "\"" + path + "\" names no port" + form;
            return false;
        }
        h = rest.substr(1, close - 1);
        p = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            error = "\"" + path + "\" names no port" + form;
            return false;
        }
        h = rest.substr(0, colon);
        p = rest.substr(colon + 1);
        if (h.find(':') != std::string::npos) {
            error = "\"" + path + "\": an IPv6 address goes in brackets (tcp://[::1]:4001)";
            return false;
        }
    }
    if (h.empty()) {
        error = "\"" + path + "\" names no host" + form;
        return false;
    }
    if (!AllDigits(p) || p.size() > 5 || std::stoi(p) < 1 || std::stoi(p) > 65535) {
        error = "\"" + path + "\": the port must be a number from 1 to 65535";
        return false;
    }
    host = h;
    port = std::to_string(std::stoi(p));
    return true;
}

namespace {
std::string ProcessName(const std::string& pid) {
    std::string name;
    if (FILE* comm = std::fopen(("/proc/" + pid + "/comm").c_str(), "r")) {
        char buf[64] = {};
        if (std::fgets(buf, sizeof buf, comm)) name = buf;
        std::fclose(comm);
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return (name.empty() ? std::string("process") : name) + " (pid " + pid + ")";
}
}  // namespace

std::string TCommVantel::DeviceHolder(const std::string& path) {
    struct stat dev {};
    if (::stat(path.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode)) return {};
    const std::string self = std::to_string(::getpid());
    // The lock first: that is what refused us, and others (the far end of
    // a pseudo-terminal, a listener) may have the device open without it.
    // /proc/locks names the file as major:minor (hexadecimal) of its file
    // system and its inode.
    if (FILE* locks = std::fopen("/proc/locks", "r")) {
        char want[64];
        std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(dev.st_dev), minor(dev.st_dev),
                      static_cast<unsigned long long>(dev.st_ino));
        char line[256];
        std::string pid;
        while (pid.empty() && std::fgets(line, sizeof line, locks)) {
            char kind[16] = {}, pidText[16] = {}, file[64] = {};
            if (std::sscanf(line, "%*s %15s %*s %*s %15s %63s", kind, pidText, file) == 3 &&
                std::strcmp(kind, "FLOCK") == 0 && want == std::string(file) && self != pidText)
                pid = pidText;
        }
        std::fclose(locks);
        if (!pid.empty()) return ProcessName(pid);
    }
    DIR* proc = ::opendir("/proc");
    if (!proc) return {};
    std::string holder;
    while (const dirent* p = ::readdir(proc)) {
        const std::string pid = p->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        const std::string fdDir = "/proc/" + pid + "/fd";
        // Another user's descriptors are closed to us; that process stays unnamed.
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds) continue;
        bool holds = false;
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            struct stat st {};
            if (::stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        if (!holds) continue;
        holder = ProcessName(pid);
        break;
    }
    ::closedir(proc);
    return holder;
}

std::string TCommVantel::DescribeOpenError(const std::string& path, int err) {
    switch (err) {
        case ENOENT: return "device missing: " + path + " does not exist";
        case ENODEV:
        case ENXIO: return "device missing: no device is behind " + path;
        case EBUSY:
        case EWOULDBLOCK: {
            const std::string holder = DeviceHolder(path);
            return "busy: " + path + " is in use by " + (holder.empty() ? std::string("another program") : holder);
        }
        case EACCES:
        case EPERM: return PermissionText(path);
        case ENOTTY: return "not a terminal: " + path + " is not a serial port";
        default: return "cannot open " + path + ": " + std::strerror(err);
    }
}

bool TCommVantel::IsOpen() const {
    const int fd = fd_.load();
    if (fd < 0 || lost_.load()) return false;
    if (network_.load()) {
        // A server that hung up while we were idle: its FIN is waiting.
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            lost_.store(true);
            return false;
        }
    }
    return true;
}

std::string TCommVantel::DevicePath() const { return DevicePathOf(Snapshot()); }

TCommVantel::RtsControl TCommVantel::RtsMode() const {
    std::lock_guard<std::mutex> lock(lineMutex_);
    return rtsControl_;
}

std::string TCommVantel::LastOpenFailure() const {
    std::lock_guard<std::mutex> lock(lineMutex_);
    return lastOpenFailure_;
}

std::string TCommVantel::OpenedPath() const {
    std::lock_guard<std::mutex> lock(lineMutex_);
    return openedPath_;
}

void TCommVantel::Open() {
    // The whole open under the port lock: two callers cannot both connect
    // and both start a watch thread, and no write meets a half-open port.
    std::lock_guard<std::mutex> life(portMutex_);
    if (IsOpen()) return;
    if (fd_.load() >= 0) CloseLocked();  // the server hung up or the device went: start afresh
    const std::string path = DevicePath();
    const bool network = IsNetworkDevice(path);
    std::string reason;
    const int fd = network ? OpenNetwork(path, ConnectTimeOut(), reason) : OpenLocal(path, reason);
    {
        std::lock_guard<std::mutex> lock(lineMutex_);
        lastOpenFailure_ = reason;
    }
    if (fd < 0) throw ECommOpenError(Format("Open error ErrorCode = %d", -1));

    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {  // without it Close could not release the watch
        const int err = errno;
        if (!network) ::flock(fd, LOCK_UN);
        ::close(fd);
        std::lock_guard<std::mutex> lock(lineMutex_);
        lastOpenFailure_ = std::string("cannot open ") + path + ": " + std::strerror(err);
        throw ECommOpenError(Format("Open error ErrorCode = %d", -1));
    }
    if (!network) ::ioctl(fd, TIOCEXCL);

    {
        std::lock_guard<std::mutex> lock(lineMutex_);
        openedPath_ = path;
    }
    network_.store(network);
    lost_.store(false);
    fd_.store(fd);
    if (!network) {
        try {
            // One copy of the settings, taken under the line lock, for the
            // line and the RS-485 mode alike: a settings set written
            // meanwhile by the UI thread is in force whole (here or by its
            // own setter), never half.
            ApplyLineSettings(true);
        } catch (const ECommError& e) {
            fd_.store(-1);
            ::ioctl(fd, TIOCNXCL);
            ::flock(fd, LOCK_UN);
            ::close(fd);
            ::close(wake);
            {
                std::lock_guard<std::mutex> lock(lineMutex_);
                openedPath_.clear();
                lastOpenFailure_ = e.what();
            }
            throw ECommOpenError(e.what());
        }
        ::tcflush(fd, TCIOFLUSH);
    }

    wakeFd_ = wake;
    stop_.store(false);
    watch_ = std::thread([this] { WatchLoop(); });
    SetDTR(true);
}

int TCommVantel::OpenLocal(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "device missing: no device for port 0";
        return -1;
    }
    // A second program on the same port is refused: flock works between
    // programs of any user, TIOCEXCL keeps out ordinary users who do not
    // take the lock. A busy port is tried again for a quarter of a second.
    int fd = -1, lastError = 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            lastError = EBUSY;
            ::close(fd);
            fd = -1;
        } else {
            lastError = errno;
        }
        if (attempt + 1 < kOpenAttempts) SleepMs(1);
    }
    // Worded once, after the last attempt: a busy port's holder is looked up.
    if (fd < 0) {
        reason = DescribeOpenError(path, lastError);
        return -1;
    }
    termios probe;
    if (::tcgetattr(fd, &probe) != 0) {
        reason = DescribeOpenError(path, ENOTTY);
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return -1;
    }
    reason.clear();
    return fd;
}

int TCommVantel::OpenNetwork(const std::string& path, int timeOutMs, std::string& reason) {
    std::string host, port, error;
    if (!ParseNetworkAddress(path, host, port, error)) {
        reason = "bad address: " + error;
        return -1;
    }
    const std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(1, timeOutMs));

    addrinfo* list = nullptr;
    int rc = 0, rcErrno = 0;
    if (!Resolve(host, port, deadline, list, rc, rcErrno)) {
        reason = "time-out: the name \"" + host + "\" was not resolved within " +
                 std::to_string(std::max(1, timeOutMs)) + " ms";
        return -1;
    }
    if (rc != 0) {
        reason = "host not found: \"" + host + "\" (" +
                 (rc == EAI_SYSTEM ? std::string(std::strerror(rcErrno)) : std::string(::gai_strerror(rc))) + ")";
        return -1;
    }
    int fd = -1;
    int lastErr = ECONNREFUSED;
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            lastErr = errno;
            continue;
        }
        int err = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        // The connect runs in the background; the sender thread waits for
        // it no longer than the time-out, over all addresses together.
        while (err == EINPROGRESS || err == EINTR) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                err = ETIMEDOUT;
                break;
            }
            pollfd p{s, POLLOUT, 0};
            const int pr = ::poll(&p, 1, static_cast<int>(left));
            if (pr < 0 && errno == EINTR) continue;
            if (pr <= 0) {
                err = ETIMEDOUT;
                break;
            }
            socklen_t len = sizeof err;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
        if (err == 0) {
            fd = s;
        } else {
            ::close(s);
            lastErr = err;
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0) {
        switch (lastErr) {
            case ECONNREFUSED: reason = "connection refused: nothing listens on " + where; break;
            case ETIMEDOUT:
                reason = "time-out: " + where + " did not accept the connection within " +
                         std::to_string(std::max(1, timeOutMs)) + " ms";
                break;
            case ENETUNREACH:
            case EHOSTUNREACH:
                reason = "host unreachable: " + where + " (" + std::strerror(lastErr) + ")";
                break;
            default: reason = "cannot connect to " + where + ": " + std::strerror(lastErr); break;
        }
        return -1;
    }
    // Frames are 16 bytes: each goes out at once, not held back to be
    // joined with the next; keep-alive finds a server that vanished.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    reason.clear();
    return fd;
}

bool TCommVantel::DrainSocket(int fd) {
    char buf[512];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        MarkLost();  // end of stream, or the connection was reset
        return false;
    }
}

void TCommVantel::StopWatch() {
    stop_.store(true);
    Wake();
    if (watch_.joinable()) {
        if (watch_.get_id() == std::this_thread::get_id())
            watch_.detach();  // closed from inside a handler: the loop ends by itself
        else
            watch_.join();
    }
}

void TCommVantel::Wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        ssize_t r = ::write(wakeFd_, &one, sizeof one);
        (void)r;
    }
}

void TCommVantel::Close() {
    // A write in progress ends first: its descriptor (and the wake-up
    // descriptor it may signal) is closed only after it, so neither number
    // can be reused by the next open while the write still holds it.
    std::lock_guard<std::mutex> life(portMutex_);
    CloseLocked();
}

void TCommVantel::CloseLocked() {
    const int fd = fd_.load();
    if (fd < 0) return;
    StopWatch();
    const bool network = network_.load();
    if (!network) {
        SetDTR(false);
        ::tcflush(fd, TCIOFLUSH);
        RestoreRs485Mode();
    }
    {
        // Under the line lock, so a setting written from another thread
        // never reaches a descriptor number that is being reused.
        std::lock_guard<std::mutex> lock(lineMutex_);
        if (!network) ::ioctl(fd, TIOCNXCL);  // the exclusive flag outlives us on a pty otherwise
        fd_.store(-1);
        if (!network) ::flock(fd, LOCK_UN);
        ::close(fd);
        openedPath_.clear();
        rtsControl_ = RtsControl::None;
    }
    network_.store(false);
    lost_.store(false);
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void TCommVantel::MakeLineSettings(termios& t) const { MakeLineSettingsOf(Snapshot(), t); }

void TCommVantel::MakeLineSettingsOf(const Settings& s, termios& t) {
    if (s.byteSize == cbs4)
        throw ECommError("4 data bits are not supported by the serial ports of this system");
    if (s.stopBits == csb15)
        throw ECommError("1.5 stop bits are not supported by the serial ports of this system");
    const int baud = s.EffectiveBaudRate();
    speed_t speed;
    if (!SpeedConstant(baud, speed))
        throw ECommError(Format("The speed %d bit/s is not supported by the serial ports of this system", baud));

    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // RTS "flow control" here means direction switching, never CTS handshake.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[s.byteSize];
    switch (s.parity) {
        case cpbNone: break;
        case cpbOdd: t.c_cflag |= PARENB | PARODD; break;
        case cpbEven: t.c_cflag |= PARENB; break;
        case cpbMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case cpbSpace: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.parity != cpbNone) t.c_iflag |= INPCK;  // a bad byte fails the frame's check
    if (s.stopBits == csb2) t.c_cflag |= CSTOPB;
    if (s.flow.count(cfcXonXoff)) t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
}

void TCommVantel::ApplyLineSettings(bool withRs485Mode) {
    std::lock_guard<std::mutex> lock(lineMutex_);
    const int fd = fd_.load();
    if (fd < 0 || network_.load()) return;  // a network server's line is set on the server
    const Settings cfg = Snapshot();

    termios t;
    if (::tcgetattr(fd, &t) != 0)
        throw ECommReadWriteError(Format("I/O error ErrorCode = %d", errno));
    MakeLineSettingsOf(cfg, t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        throw ECommReadWriteError(Format("I/O error ErrorCode = %d", errno));
    if (withRs485Mode) ApplyRs485ModeLocked(fd, cfg);
}

void TCommVantel::ApplyRs485Mode() {
    std::lock_guard<std::mutex> lock(lineMutex_);
    const int fd = fd_.load();
    if (fd >= 0 && !network_.load()) ApplyRs485ModeLocked(fd, Snapshot());
}

void TCommVantel::ApplyRs485ModeLocked(int fd, const Settings& cfg) {
    if (!cfg.RS485()) {
        if (rtsControl_ == RtsControl::Kernel && rs485Saved_) {
            serial_rs485 off;
            std::memcpy(&off, rs485Original_, sizeof off);
            off.flags &= ~static_cast<__u32>(SER_RS485_ENABLED);
            ::ioctl(fd, TIOCSRS485, &off);
        }
        rtsControl_ = RtsControl::None;
        int bit = TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &bit);
        return;
    }
    serial_rs485 conf;
    std::memset(&conf, 0, sizeof conf);
    if (::ioctl(fd, TIOCGRS485, &conf) == 0) {
        if (!rs485Saved_) {
            std::memcpy(rs485Original_, &conf, sizeof conf);
            rs485Saved_ = true;
        }
        conf.flags |= SER_RS485_ENABLED;
        conf.flags &= ~static_cast<__u32>(SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND);
        conf.flags |= cfg.rtsSendHi ? SER_RS485_RTS_ON_SEND : SER_RS485_RTS_AFTER_SEND;
        if (::ioctl(fd, TIOCSRS485, &conf) == 0) {
            rtsControl_ = RtsControl::Kernel;
            return;
        }
    }
    rtsControl_ = RtsControl::Program;
    int bit = TIOCM_RTS;
    ::ioctl(fd, cfg.rtsSendHi ? TIOCMBIC : TIOCMBIS, &bit);  // receiving level
}

void TCommVantel::RestoreRs485Mode() {
    std::lock_guard<std::mutex> lock(lineMutex_);
    const int fd = fd_.load();
    if (fd >= 0 && rs485Saved_) {
        serial_rs485 orig;
        std::memcpy(&orig, rs485Original_, sizeof orig);
        ::ioctl(fd, TIOCSRS485, &orig);
    }
    rs485Saved_ = false;
}

void TCommVantel::SetRts(bool on) {
    const int fd = fd_.load();
    if (fd < 0) return;
    int bit = TIOCM_RTS;
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);  // not every device has RTS (pty)
}

void TCommVantel::SetDTR(bool on) {
    const int fd = fd_.load();
    if (fd < 0 || network_.load()) return;
    int bit = TIOCM_DTR;
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

std::size_t TCommVantel::InQueueCount() const {
    const int fd = fd_.load();
    int n = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
}

std::size_t TCommVantel::OutQueueCount() const {
    const int fd = fd_.load();
    int n = 0;
    if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return static_cast<std::size_t>(n);
}

void TCommVantel::Purge() {
    std::lock_guard<std::mutex> life(portMutex_);
    const int fd = fd_.load();
    if (fd < 0) return;
    // What a socket has sent on its way cannot be called back; only the
    // input is dropped there.
    if (network_.load())
        DrainSocket(fd);
    else
        ::tcflush(fd, TCIOFLUSH);
}

void TCommVantel::Write(const void* buffer, std::size_t length) {
    std::lock_guard<std::mutex> life(portMutex_);
    const int fd = fd_.load();
    if (fd < 0) throw ECommError("Communication not started yet");
    std::size_t outQueueSize;
    bool rtsSendHi;
    {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        outQueueSize = settings_.outQueueSize;
        rtsSendHi = settings_.rtsSendHi;
    }
    if (length > outQueueSize) throw ECommError("Too long sending data length");
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeOutMs);
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    };

    // We are the only master on a half-duplex line: whatever waits in the
    // input queue now answers nothing we will ask, and left there it would
    // be glued in front of the next reply.
    const bool network = network_.load();
    if (network) {
        if (lost_.load() || !DrainSocket(fd)) throw ECommReadWriteError(Format("I/O error ErrorCode = %d", EPIPE));
    } else {
        ::tcflush(fd, TCIFLUSH);
    }
    writeSeq_.fetch_add(1);
    if (parked_.load()) Wake();  // the watch looks at the port again

    while (outQueueSize - std::min<std::size_t>(OutQueueCount(), outQueueSize) < length && msLeft() > 0)
        SleepMs(1);

    RtsControl mode;
    {
        std::lock_guard<std::mutex> lock(lineMutex_);
        mode = rtsControl_;
    }
    // Transmitter empty: output queue drained and, where the UART tells, its
    // shift register too. Bounded, so a line held by XOFF cannot hang us.
    auto waitTransmitterEmpty = [&] {
        while (msLeft() > 0) {
            unsigned int lsr = 0;
            const bool queueEmpty = OutQueueCount() == 0;
            const bool shiftEmpty = ::ioctl(fd, TIOCSERGETLSR, &lsr) != 0 || (lsr & TIOCSER_TEMT);
            if (queueEmpty && shiftEmpty) return;
            ::usleep(200);
        }
    };
    if (mode == RtsControl::Program) {
        waitTransmitterEmpty();
        SetRts(rtsSendHi);
    }

    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        // MSG_NOSIGNAL: a server that hung up is an error here, not SIGPIPE.
        const ssize_t n = network ? ::send(fd, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : ::write(fd, p + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            const int err = errno;
            // A server that hung up, or a local device that is gone (an
            // adapter pulled out, a pseudo-terminal whose far end closed):
            // the port counts as closed, and the next request opens it
            // anew (and says why when it cannot).
            if (network || err == EIO || err == ENODEV || err == ENXIO) MarkLost();
            if (mode == RtsControl::Program) SetRts(!rtsSendHi);
            throw ECommReadWriteError(Format("I/O error ErrorCode = %d", err));
        }
        const int left = msLeft();
        if (left == 0) break;  // write time-out: the exchange will time out instead
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, left);
    }

    if (mode == RtsControl::Program) {
        waitTransmitterEmpty();
        SetRts(!rtsSendHi);
    }
}

std::size_t TCommVantel::Read(void* buffer, std::size_t count) {
    const int fd = fd_.load();
    if (fd < 0) throw ECommError("Communication not started yet");
    const bool network = network_.load();
    std::size_t done = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (done < count) {
        const ssize_t n = network ? ::recv(fd, p + done, count - done, MSG_DONTWAIT) : ::read(fd, p + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && network) {
            MarkLost();  // end of stream: the server hung up
            break;
        }
        if (n == 0 || errno == EAGAIN) break;  // only what is already queued
        const int err = errno;
        if (network) MarkLost();
        throw ECommReadWriteError(Format("I/O error ErrorCode = %d", err));
    }
    return done;
}

void TCommVantel::WatchLoop() {
    const int fd = fd_.load();
    const bool network = network_.load();
    bool gone = false;  // the network peer hung up: nothing more can come
    bool parked = false;
    std::size_t parkedCount = 0;
    int emptyWakes = 0;
    // Parked: the port is not polled until a write re-arms the watch (or the
    // periodic re-check sees more bytes). A write since `seq` means fresh
    // traffic is on its way, so the watch stays armed then; a write after
    // the check finds parked_ set and wakes us.
    auto park = [&](std::size_t count, std::uint64_t seq) {
        parked_.store(true);
        if (writeSeq_.load() != seq) {
            parked_.store(false);
            return;
        }
        parked = true;
        parkedCount = count;
    };
    auto unpark = [&] {
        parked = false;
        parked_.store(false);
    };
    while (!stop_.load()) {
        const std::uint64_t seq = writeSeq_.load();
        const short events = static_cast<short>(POLLIN | (network ? POLLRDHUP : 0));
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {parked || gone ? -1 : fd, events, 0}};
        const int r = ::poll(fds, 2, parked && !gone ? kParkedRecheckMs : -1);
        if (stop_.load()) break;
        if (r < 0) {
            if (errno != EINTR) SleepMs(1);
            continue;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t v;
            ssize_t rr = ::read(wakeFd_, &v, sizeof v);
            (void)rr;
            unpark();
            emptyWakes = 0;
        }
        if (gone) continue;
        if (network && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) && InQueueCount() == 0) {
            // The server closed the connection and its last bytes are
            // taken: the port counts as closed from now on.
            MarkLost();
            gone = true;
            continue;
        }
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // The far end hung up (a pty whose master closed, a USB adapter
            // pulled): look again later instead of spinning on the flag.
            parked_.store(true);
            parked = true;
            parkedCount = InQueueCount();
            continue;
        }
        const std::size_t n = InQueueCount();
        if (parked) {
            if (r == 0 && n <= parkedCount) {  // re-check: nothing new
                parkedCount = n;
                continue;
            }
            unpark();
        }
        if (n == 0) {
            if (++emptyWakes >= 3) park(0, seq);
            continue;
        }
        emptyWakes = 0;
        const std::uint64_t seqAtRaise = writeSeq_.load();
        // Not IsOpen(): the last reply of a server that then hung up is
        // still delivered.
        if (fd_.load() >= 0 && OnCommReceive) {
            try {
                OnCommReceive(*this, static_cast<std::uint16_t>(n > 0xFFFF ? 0xFFFF : n));
            } catch (...) {
                // a failing handler must not end the watch
            }
        }
        const std::size_t after = InQueueCount();
        // Nobody wanted them (nothing in flight): wait for more bytes or for
        // the next write rather than being woken by them forever.
        if (after >= n) park(after, seqAtRaise);
    }
    parked_.store(false);
}

// A setting Linux cannot carry out (4 data bits, 1.5 stop bits, an odd
// speed) is refused by the next Open; written while open it leaves the line
// as it was rather than failing in the middle of applying a settings set.
void TCommVantel::ReapplyLine() {
    if (!IsOpen()) return;
    try {
        ApplyLineSettings(false);
    } catch (const ECommError&) {
    }
}

void TCommVantel::SetLineSettings(const TCommLineSettings& s) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_.port = static_cast<std::uint8_t>(std::clamp(s.Port, 0, 255));
    settings_.baudRate = s.BaudRate;
    settings_.byteSize = static_cast<TCommByteSize>(std::clamp(s.ByteSize, 0, 4));
    settings_.stopBits = static_cast<TCommStopBits>(std::clamp(s.StopBits, 0, 2));
    settings_.parity = static_cast<TCommParityBits>(std::clamp(s.Parity, 0, 4));
    if (s.RS485)
        settings_.flow.insert(cfcRtsCts);
    else
        settings_.flow.erase(cfcRtsCts);
    settings_.rtsSendHi = s.RtsSendHi;
}

void TCommVantel::SetBaudRate(int value) {
    Set(&Settings::baudRate, value);
    ReapplyLine();
}

void TCommVantel::SetBaudRateUserDefined(std::uint16_t value) {
    Set(&Settings::baudUser, value);
    ReapplyLine();
}

void TCommVantel::SetParityBits(TCommParityBits value) {
    Set(&Settings::parity, value);
    ReapplyLine();
}

void TCommVantel::SetbyteSize(TCommByteSize value) {
    Set(&Settings::byteSize, value);
    ReapplyLine();
}

void TCommVantel::SetStopBits(TCommStopBits value) {
    Set(&Settings::stopBits, value);
    ReapplyLine();
}

void TCommVantel::SetFlowControls(const TCommFlowControls& value) {
    Set(&Settings::flow, value);
    if (IsOpen()) {
        ReapplyLine();
        ApplyRs485Mode();
    }
}

void TCommVantel::SetRS485(bool value) {
    {
        // Read-modify-write in one step: only cfcRtsCts changes.
        std::lock_guard<std::mutex> lock(settingsMutex_);
        if (value)
            settings_.flow.insert(cfcRtsCts);
        else
            settings_.flow.erase(cfcRtsCts);
    }
    if (IsOpen()) {
        ReapplyLine();
        ApplyRs485Mode();
    }
}

void TCommVantel::SetRtsSendHi(bool value) {
    Set(&Settings::rtsSendHi, value);
    if (IsOpen()) ApplyRs485Mode();
}

std::string WithOpenReason(const std::string& text, const TCommPortBase* port, const char* separator) {
    const auto* comm = dynamic_cast<const TCommVantel*>(port);
    if (!comm || text != kOpenPortFailed) return text;
    const std::string why = comm->LastOpenFailure();
    return why.empty() ? text : text + separator + why;
}
