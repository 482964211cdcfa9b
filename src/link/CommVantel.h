#pragma once
// The serial port on Linux: termios line settings, exclusive open, RS-485
// direction control and a watch thread that reports received bytes.
// A device "tcp://HOST:PORT" is a raw TCP serial server instead: the same
// watch reads the socket, the line settings stay the server's, and a peer
// that hangs up makes the port count as closed, so the engine's next
// request opens (connects) it again.
//
// The engine talks to it through TCommPortBase. Property writes are stored
// while the port is closed and applied at once while it is open (except
// Port/Device, which take effect at the next Open).
//
// Open, Close, Write and Purge may be called from any thread: they run one
// at a time under the port lock, so a descriptor is never closed under a
// write in progress and a second Open never starts a second watch thread.
// (The engine goes further and makes every open, close and write of its
// port one after another; see TKorvanTransmit.) Read belongs to the watch
// thread, which Close ends before it closes the descriptor.
#include "link/CommPort.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct termios;

enum TCommParityBits { cpbNone, cpbOdd, cpbEven, cpbMark, cpbSpace };
enum TCommByteSize { cbs4, cbs5, cbs6, cbs7, cbs8 };  // data bits = ordinal + 4
enum TCommStopBits { csb1, csb15, csb2 };
enum TCommFlowControl { cfcDtrDsr, cfcRtsCts, cfcXonXoff };
using TCommFlowControls = std::set<TCommFlowControl>;

// Port events; member i is bit 2^i of the event mask.
enum TCommEvents {
    evRxchar, evRxflag, evTxempty, evCts, svDsr, evRlsd, evBreak, evErr,
    evRing, evPerr, evCtss, evDsrs, evRlsds, evRingte
};

// A message of the station set as the user should see it: the warning about
// a port that could not be opened gets, after separator, why (the port's
// LastOpenFailure); any other text stays as it is.
std::string WithOpenReason(const std::string& text, const TCommPortBase* port, const char* separator = "\n");

class TCommVantel : public TCommPortBase {
public:
    // How the transmitter direction of a two-wire line is switched.
    enum class RtsControl {
        None,     // RS485 off: RTS held set
        Kernel,   // the driver's RS-485 mode switches RTS around each frame
        Program,  // we set RTS, write, drain, and clear it again
    };

    TCommVantel();
    ~TCommVantel() override;
    TCommVantel(const TCommVantel&) = delete;
    TCommVantel& operator=(const TCommVantel&) = delete;

    // TCommPortBase
    void Open() override;
    void Close() override;
    // False too once a network peer has hung up or a write found the local
    // device gone (the descriptor is still held until Close or the next Open).
    bool IsOpen() const override;
    void Write(const void* buffer, std::size_t length) override;
    std::size_t Read(void* buffer, std::size_t count) override;
    void Purge() override;

    void WriteText(const std::string& text) { Write(text.data(), text.size()); }

    // The station set's settings: stored now, in force from the next Open
    // (the engine reopens the port for them). Codes out of range are kept
    // as the nearest setting and refused by Open where Linux cannot do them.
    void SetLineSettings(const TCommLineSettings& settings) override;

    // Port number n (1-based) and how it maps to a device:
    // Device if set; else SetPortDevices' device for n; else /dev/ttyUSB(n-1)
    // when it exists; else /dev/ttyS(n-1).
    std::uint8_t Port() const { return Get(&Settings::port); }
    void SetPort(std::uint8_t port) { Set(&Settings::port, port); }
    std::string Device() const { return Get(&Settings::device); }
    void SetDevice(const std::string& path) { Set(&Settings::device, path); }
    void SetPortDevices(const std::map<int, std::string>& map) { Set(&Settings::portDevices, map); }
    std::string DevicePath() const;
    // The device port n leads to with these [PortDevice] entries and no
    // Device set: what DevicePath gives, for showing the mapping of every
    // port in the settings dialog.
    static std::string DevicePathFor(int port, const std::map<int, std::string>& portDevices);
    // A port mapped to "tcp://HOST:PORT" is a raw TCP serial server: the
    // line settings are the server's, not ours.
    static bool IsNetworkDevice(const std::string& path);
    // Splits "tcp://HOST:PORT" ("tcp://[::1]:4001" for IPv6); false with a
    // message saying what is wrong.
    static bool ParseNetworkAddress(const std::string& path, std::string& host, std::string& port,
                                    std::string& error);
    // The device path that was opened (empty while closed).
    std::string OpenedPath() const;
    // Why the last Open failed, one text per cause, starting with the cause:
    // "device missing: ...", "busy: ...", "no permission: ..." (naming the
    // group that owns the device), "not a terminal: ...", "bad address: ...",
    // "host not found: ...", "connection refused: ...", "time-out: ...".
    // Empty after a successful Open. The exception's text stays the fixed
    // "Open error ErrorCode = -1".
    std::string LastOpenFailure() const;
    // The text for a local device that open() refused with errno `err`; a
    // busy device names the program that holds it where that can be seen.
    static std::string DescribeOpenError(const std::string& path, int err);
    // Another process that has the device open: "NAME (pid N)"; "" when
    // none of the processes we may look into has it.
    static std::string DeviceHolder(const std::string& path);
    // Bound on resolving and connecting to a network serial server, in ms.
    int ConnectTimeOut() const { return Get(&Settings::connectTimeOut); }
    void SetConnectTimeOut(int ms) { Set(&Settings::connectTimeOut, ms); }
    // Whether the open port is a network serial server.
    bool IsNetworkOpen() const { return network_.load(); }

    int BaudRate() const { return Get(&Settings::baudRate); }
    void SetBaudRate(int value);
    std::uint16_t BaudRateUserDefined() const { return Get(&Settings::baudUser); }
    void SetBaudRateUserDefined(std::uint16_t value);
    // The speed in force: BaudRate, or BaudRateUserDefined when BaudRate is -1.
    int EffectiveBaudRate() const { return Snapshot().EffectiveBaudRate(); }

    TCommParityBits ParityBits() const { return Get(&Settings::parity); }
    void SetParityBits(TCommParityBits value);
    TCommByteSize byteSize() const { return Get(&Settings::byteSize); }
    void SetbyteSize(TCommByteSize value);
    TCommStopBits StopBits() const { return Get(&Settings::stopBits); }
    void SetStopBits(TCommStopBits value);
    TCommFlowControls FlowControls() const { return Get(&Settings::flow); }
    void SetFlowControls(const TCommFlowControls& value);
    bool RS485() const override { return Snapshot().RS485(); }
    void SetRS485(bool value);
    bool RtsSendHi() const { return Get(&Settings::rtsSendHi); }
    void SetRtsSendHi(bool value);

    // Published with their defaults, though Linux needs none of them: only
    // OutQueueSize limits a write.
    std::uint16_t InQueueSize() const { return Get(&Settings::inQueueSize); }
    void SetInQueueSize(std::uint16_t v) { Set(&Settings::inQueueSize, v); }
    std::uint16_t OutQueueSize() const { return Get(&Settings::outQueueSize); }
    void SetOutQueueSize(std::uint16_t v) { Set(&Settings::outQueueSize, v); }
    int ReceiveNotifySize() const { return Get(&Settings::receiveNotifySize); }
    void SetReceiveNotifySize(int v) { Set(&Settings::receiveNotifySize, v); }
    int SendNotifySize() const { return Get(&Settings::sendNotifySize); }
    void SetSendNotifySize(int v) { Set(&Settings::sendNotifySize, v); }
    std::uint32_t EventMask() const { return Get(&Settings::eventMask); }
    void SetEventMask(std::uint32_t v) { Set(&Settings::eventMask, v); }
    int RcvTimeOut() const { return Get(&Settings::rcvTimeOut); }
    void SetRcvTimeOut(int v) { Set(&Settings::rcvTimeOut, v); }
    // Operating-system family; 2 means the driver switches RTS for us. On
    // Linux this is 2 when the kernel's RS-485 mode is in use.
    int WinVersion() const { return RtsMode() == RtsControl::Program ? 1 : 2; }
    RtsControl RtsMode() const;

    // The termios record these properties stand for, built on top of `t`
    // (the device's current one). Throws ECommError for what Linux cannot do.
    // Open and the setters use it; a pty keeps only part of it (always CS8,
    // no parity), so it is public for checking.
    void MakeLineSettings(struct termios& t) const;

    // True while the watch thread has stopped polling the port: the bytes
    // waiting were announced and nobody took them, or the far end hung up.
    // It looks again when a write re-arms it or, every 50 ms, for more.
    bool WatchParked() const { return parked_.load(); }

    // DTR and the queue counts of the open port (0 while closed).
    void SetDTR(bool on);
    std::size_t InQueueCount() const;
    std::size_t OutQueueCount() const;

    // Kept for completeness: the watch reports received bytes only (the
    // received-character event is the only one in force), so these two are
    // never raised.
    std::function<void(TCommVantel& sender, std::uint32_t events)> OnCommEvent;
    std::function<void(TCommVantel& sender, std::uint16_t size)> OnCommTransmit;

private:
    // Everything the properties above hold. The UI thread writes it (the
    // settings dialog) while the engine's sender thread opens and writes
    // the port, so it is only read and written under settingsMutex_, and
    // Open, the line settings and each Write work on one copy of it: a
    // port never runs on half of an old and half of a new settings set.
    struct Settings {
        std::uint8_t port = 1;
        std::string device;
        std::map<int, std::string> portDevices;
        int baudRate = 9600;
        std::uint16_t baudUser = 9600;
        TCommParityBits parity = cpbNone;
        TCommByteSize byteSize = cbs8;
        TCommStopBits stopBits = csb1;
        TCommFlowControls flow{cfcRtsCts};
        bool rtsSendHi = true;
        std::uint16_t inQueueSize = 4096;
        std::uint16_t outQueueSize = 4096;
        int receiveNotifySize = 3072;
        int sendNotifySize = 1024;
        std::uint32_t eventMask = 0;
        int rcvTimeOut = 1000;
        int connectTimeOut = 3000;

        int EffectiveBaudRate() const { return baudRate == -1 ? baudUser : baudRate; }
        bool RS485() const { return flow.count(cfcRtsCts) != 0; }
    };
    Settings Snapshot() const {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        return settings_;
    }
    template <class T>
    T Get(T Settings::*field) const {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        return settings_.*field;
    }
    template <class T, class V>
    void Set(T Settings::*field, const V& value) {
        std::lock_guard<std::mutex> lock(settingsMutex_);
        settings_.*field = value;
    }
    static std::string DevicePathOf(const Settings& s);
    static void MakeLineSettingsOf(const Settings& s, struct termios& t);

    // Both take the settings in force under the line lock. The first throws
    // ECommError for what Linux cannot do.
    void ApplyLineSettings(bool withRs485Mode);
    void ReapplyLine();
    void ApplyRs485Mode();
    void ApplyRs485ModeLocked(int fd, const Settings& cfg);  // lineMutex_ held
    void RestoreRs485Mode();
    void SetRts(bool on);
    void WatchLoop();
    int OpenLocal(const std::string& path, std::string& reason);
    int OpenNetwork(const std::string& path, int timeOutMs, std::string& reason);
    // A network port: throws away what waits to be read; false when the
    // peer has hung up.
    bool DrainSocket(int fd);
    void MarkLost() { lost_.store(true); }
    void CloseLocked();  // portMutex_ held
    void StopWatch();
    void Wake();          // portMutex_ held (wakeFd_ lives under it)

    // Lock order: portMutex_, then lineMutex_, then settingsMutex_; never
    // the other way.
    // The port's life: the descriptors, the watch thread object, and every
    // open, close, write and purge.
    std::mutex portMutex_;
    mutable std::mutex settingsMutex_;
    Settings settings_;

    std::atomic<int> fd_{-1};
    std::atomic<bool> network_{false};      // fd_ is a TCP socket
    mutable std::atomic<bool> lost_{false};  // the network peer hung up, or the device is gone
    int wakeFd_ = -1;  // under portMutex_; the watch thread reads it only while it runs
    std::string openedPath_;
    std::string lastOpenFailure_;
    mutable std::mutex lineMutex_;  // line settings and RTS against each other
    RtsControl rtsControl_ = RtsControl::None;
    bool rs485Saved_ = false;
    unsigned char rs485Original_[32] = {};  // struct serial_rs485 as found
    std::thread watch_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> parked_{false};          // the watch is not polling the port
    std::atomic<std::uint64_t> writeSeq_{0};  // writes so far
};
