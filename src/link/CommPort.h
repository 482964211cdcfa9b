#pragma once
// What the request engine needs of a serial port. TCommVantel is the real
// one (termios); tests use a scripted fake.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// The engine's warning about a port it could not open.
inline constexpr char kOpenPortFailed[] = "Do not open the communication port";

class ECommError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECommOpenError : public ECommError {
public:
    using ECommError::ECommError;
};
class ECommReadWriteError : public ECommError {
public:
    using ECommError::ECommError;
};

// Line settings as the station set applies them from the settings file.
// Codes follow the port's enumerations: ByteSize 0..4 = 4..8 data bits
// (cbs4..cbs8), StopBits 0 one, 1 one and a half, 2 two (csb1, csb15, csb2),
// Parity 0..4 none, odd, even, mark, space (cpbNone..cpbSpace).
struct TCommLineSettings {
    int Port = 1;
    int BaudRate = 9600;
    int ByteSize = 4;
    int StopBits = 0;
    int Parity = 0;
    bool RS485 = true;
    bool RtsSendHi = true;
};

class TCommPortBase {
public:
    virtual ~TCommPortBase() = default;
    virtual void Open() = 0;                                  // ECommOpenError
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Write(const void* buffer, std::size_t length) = 0;  // ECommError
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;   // ECommError
    virtual void Purge() = 0;  // discard both queues

    // RS-485 receiver control on: no echo of our own frames is expected.
    // False: the adapter echoes every frame we send.
    virtual bool RS485() const { return true; }
    // Stores the settings; an open port applies them at its next Open (the
    // engine closes and reopens it on RequestPortClose).
    virtual void SetLineSettings(const TCommLineSettings& /*settings*/) {}

    // Raised on the port's watch thread when bytes wait in the input queue.
    std::function<void(TCommPortBase& sender, std::uint16_t size)> OnCommReceive;
};
