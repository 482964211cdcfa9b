#pragma once
// A serial port opened only to listen: a second adapter on the same RS-485
// pair, beside a master that owns the line. It is opened read-only, so no
// byte can be written through it; it neither switches on the driver's
// RS-485 mode nor sends flow-control characters, and it drops RTS, which
// some adapters use to enable their transmitter. No lock is taken: the port
// is not ours to keep from others.
#include "link/CommVantel.h"

#include <cstddef>
#include <string>

class TListenPort {
public:
    TListenPort() = default;
    ~TListenPort() { Close(); }
    TListenPort(const TListenPort&) = delete;
    TListenPort& operator=(const TListenPort&) = delete;

    // Opens path with the line settings of `settings` (speed, data bits,
    // parity, stop bits). Throws ECommOpenError with the reason.
    void Open(const std::string& path, const TCommVantel& settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Waits up to timeoutMs for bytes and reads what is there (at most
    // count). 0 when nothing came; throws ECommReadWriteError when the
    // device went away. A signal ends the wait early (returns 0).
    std::size_t Read(void* buffer, std::size_t count, int timeoutMs);

private:
    int fd_ = -1;
};
