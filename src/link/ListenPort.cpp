#include "link/ListenPort.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

void TListenPort::Open(const std::string& path, const TCommVantel& settings) {
    Close();
    // A serial server hands its line to one client, the master: there is
    // nothing beside it to listen on.
    if (TCommVantel::IsNetworkDevice(path))
        throw ECommOpenError(path + " is a network serial server; listening needs a local serial port");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw ECommOpenError(TCommVantel::DescribeOpenError(path, errno));
    termios t;
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        throw ECommOpenError(path + " is not a serial port");
    }
    try {
        settings.MakeLineSettings(t);
    } catch (const ECommError& e) {
        ::close(fd);
        throw ECommOpenError(e.what());
    }
    // A listener never speaks, not even XON/XOFF when its buffer fills.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw ECommOpenError(path + ": " + why);
    }
    // Opening raised RTS; an adapter that switches its transmitter by RTS
    // would hold the line with it. A pseudo-terminal has no RTS: ignored.
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &rts);
    fd_ = fd;
}

void TListenPort::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

std::size_t TListenPort::Read(void* buffer, std::size_t count, int timeoutMs) {
    if (fd_ < 0) throw ECommReadWriteError("the port is not open");
    pollfd p{fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0) {
        if (errno == EINTR) return 0;
        throw ECommReadWriteError(std::strerror(errno));
    }
    if (n == 0) return 0;
    if (p.revents & (POLLERR | POLLNVAL)) throw ECommReadWriteError("the device went away");
    const ssize_t got = ::read(fd_, buffer, count);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // POLLHUP with nothing to read: the other side is gone (a pty's master
    // closed, a USB adapter pulled).
    if (p.revents & POLLHUP) throw ECommReadWriteError("the device hung up");
    if (got == 0) return 0;
    throw ECommReadWriteError(std::strerror(errno));
}
