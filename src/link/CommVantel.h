#pragma once
// The serial port on Linux: termios line settings, exclusive open, RS-485
// direction control and a watch thread that reports received bytes.
//
// The engine talks to it through TCommPortBase. Property writes are stored
// while the port is closed and applied at once while it is open (except
// Port/Device, which take effect at the next Open).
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
    bool IsOpen() const override { return fd_.load() >= 0; }
    void Write(const void* buffer, std::size_t length) override;
    std::size_t Read(void* buffer, std::size_t count) override;
    void Purge() override;

    void WriteText(const std::string& text) { Write(text.data(), text.size()); }

    // The station set's settings: stored now, in force from the next Open
    // (the engine reopens the port for them). Codes out of range are kept
    // as the nearest setting and refused by Open where Linux cannot do them.
    void SetLineSettings(const TCommLineSettings& settings) override;

    // Port number n (1-based) and how it maps to a device:
    // Device if set; else PortDevices[n]; else /dev/ttyUSB(n-1) when it
    // exists; else /dev/ttyS(n-1).
    std::uint8_t Port() const { return port_; }
    void SetPort(std::uint8_t port) { port_ = port; }
    const std::string& Device() const { return device_; }
    void SetDevice(const std::string& path) { device_ = path; }
    const std::map<int, std::string>& PortDevices() const { return portDevices_; }
    void SetPortDevices(const std::map<int, std::string>& map) { portDevices_ = map; }
    std::string DevicePath() const;
    // The device path that was opened (empty while closed).
    std::string OpenedPath() const;
    // Why the last Open could not get the device ("in use by another
    // program", "No such file or directory", ...); the exception's text is
    // the fixed "Open error ErrorCode = -1".
    std::string LastOpenFailure() const;

    int BaudRate() const { return baudRate_; }
    void SetBaudRate(int value);
    std::uint16_t BaudRateUserDefined() const { return baudUser_; }
    void SetBaudRateUserDefined(std::uint16_t value);
    // The speed in force: BaudRate, or BaudRateUserDefined when BaudRate is -1.
    int EffectiveBaudRate() const { return baudRate_ == -1 ? baudUser_ : baudRate_; }

    TCommParityBits ParityBits() const { return parity_; }
    void SetParityBits(TCommParityBits value);
    TCommByteSize byteSize() const { return byteSize_; }
    void SetbyteSize(TCommByteSize value);
    TCommStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TCommStopBits value);
    TCommFlowControls FlowControls() const { return flow_; }
    void SetFlowControls(const TCommFlowControls& value);
    bool RS485() const override { return flow_.count(cfcRtsCts) != 0; }
    void SetRS485(bool value);
    bool RtsSendHi() const { return rtsSendHi_; }
    void SetRtsSendHi(bool value);

    std::uint16_t InQueueSize() const { return inQueueSize_; }
    void SetInQueueSize(std::uint16_t v) { inQueueSize_ = v; }
    std::uint16_t OutQueueSize() const { return outQueueSize_; }
    void SetOutQueueSize(std::uint16_t v) { outQueueSize_ = v; }
    int ReceiveNotifySize() const { return receiveNotifySize_; }
    void SetReceiveNotifySize(int v) { receiveNotifySize_ = v; }
    int SendNotifySize() const { return sendNotifySize_; }
    void SetSendNotifySize(int v) { sendNotifySize_ = v; }
    std::uint32_t EventMask() const { return eventMask_; }
    void SetEventMask(std::uint32_t v) { eventMask_ = v; }
    int RcvTimeOut() const { return rcvTimeOut_; }
    void SetRcvTimeOut(int v) { rcvTimeOut_ = v; }
    // Operating-system family; 2 means the driver switches RTS for us. On
    // Linux this is 2 when the kernel's RS-485 mode is in use.
    int WinVersion() const { return rtsControl_ == RtsControl::Program ? 1 : 2; }
    RtsControl RtsMode() const { return rtsControl_; }

    // The termios record these properties stand for, built on top of `t`
    // (the device's current one). Throws ECommError for what Linux cannot do.
    // Open and the setters use it; a pty keeps only part of it (always CS8,
    // no parity), so it is public for checking.
    void MakeLineSettings(struct termios& t) const;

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
    void ApplyLineSettings();  // throws ECommError for what Linux cannot do
    void ReapplyLine();
    void ApplyRs485Mode();
    void RestoreRs485Mode();
    void SetRts(bool on);
    void WatchLoop();
    void StopWatch();
    void Wake();

    std::uint8_t port_ = 1;
    std::string device_;
    std::map<int, std::string> portDevices_;
    int baudRate_ = 9600;
    std::uint16_t baudUser_ = 9600;
    TCommParityBits parity_ = cpbNone;
    TCommByteSize byteSize_ = cbs8;
    TCommStopBits stopBits_ = csb1;
    TCommFlowControls flow_{cfcRtsCts};
    bool rtsSendHi_ = true;
    std::uint16_t inQueueSize_ = 4096;
    std::uint16_t outQueueSize_ = 4096;
    int receiveNotifySize_ = 3072;
    int sendNotifySize_ = 1024;
    std::uint32_t eventMask_ = 0;
    int rcvTimeOut_ = 1000;

    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;
    std::string openedPath_;
    std::string lastOpenFailure_;
    mutable std::mutex lineMutex_;  // line settings and RTS against each other
    std::mutex writeMutex_;
    RtsControl rtsControl_ = RtsControl::None;
    bool rs485Saved_ = false;
    unsigned char rs485Original_[32] = {};  // struct serial_rs485 as found
    std::thread watch_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> parked_{false};          // the watch is not polling the port
    std::atomic<std::uint64_t> writeSeq_{0};  // writes so far
};
