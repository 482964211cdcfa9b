#pragma once
// What the request engine needs of a serial port. TCommVantel is the real
// one (termios); tests use a scripted fake.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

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

class TCommPortBase {
public:
    virtual ~TCommPortBase() = default;
    virtual void Open() = 0;                                  // ECommOpenError
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Write(const void* buffer, std::size_t length) = 0;  // ECommError
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;   // ECommError
    virtual void Purge() = 0;  // discard both queues

    // Raised on the port's watch thread when bytes wait in the input queue.
    std::function<void(TCommPortBase& sender, std::uint16_t size)> OnCommReceive;
};
