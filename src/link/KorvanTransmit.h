#pragma once
// The request engine: a ring queue of link requests from all stations, sent
// one at a time by a sender thread, with repetitions, time-outs and a demo
// mode. Every step that touches the queue, the properties below or the
// events runs on the UI thread through the dispatcher; the port's watch
// thread only fills the locked receive buffer (CommReceive).
#include "link/CommPort.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/LinkClock.h"
#include "model/DemoSet.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TKorvanTransmit;
class TSendMessage;

using TKorvanTransmitReceiveEvent =
    std::function<void(TKorvanTransmit& Sender, int InvNo, bool ErrTimeOut, bool Err)>;
using TMonitorFunc = std::function<void(int TR, const std::string& msg)>;

class TKorvanTransmit {
public:
    static constexpr int kQueueSlots = 256;
    static constexpr int kMaxRequests = 255;

    explicit TKorvanTransmit(TDispatcher& dispatcher, TLinkClock& clock = DefaultLinkClock());
    // Stops the sender thread (within the time-out of a request in flight at
    // worst), then switches the stations' protocol when ProtcolChange asks.
    ~TKorvanTransmit();
    // What the destructor does, for owners that must close the port before
    // the engine object goes. Later requests are not sent.
    void Shutdown();
    TKorvanTransmit(const TKorvanTransmit&) = delete;
    TKorvanTransmit& operator=(const TKorvanTransmit&) = delete;

    // Result of the exchange being reported (valid inside OnKorvanTransmitReceive).
    int InvNo = 0;
    std::string ExtraData;
    std::string CmdKind;
    std::string FuncKind;
    int FuncNo = 0;
    int Data = 0;
    int Key = 0;

    // Settings; read by the sender thread once per cycle on the UI thread.
    bool Demo = false;
    TCommPortBase* Comm = nullptr;  // not owned; its OnCommReceive must call CommReceive
    int TimeOut = 1000;
    // Configuration values only; the exchange does not use them.
    int TimeOutWriteFnc = 1000;
    int TimeOutWriteOptionFrame = 1000;
    int TimeOutReadOptionFrame = 1000;
    int Retry = 2;
    bool Debug = false;
    std::string DebugFileStack = "Stack.log";
    std::string DebugFileSend = "send.log";
    std::string DebugFileReceive = "receive.log";
    int ProtcolChange = 0;

    TKorvanTransmitReceiveEvent OnKorvanTransmitReceive;
    TMonitorFunc OnMonitor;
    // Shows a warning to the user (one OK button); runs on the UI thread.
    std::function<void(const std::string& text)> OnWarning;

    // UI thread.
    bool AddRequest(const std::string& CmdKind, int Data, int TimeOut, int FuncNo,
                    const std::string& FuncKind, const std::string& ExtraData, int InvNo);
    bool CancelRequests(int InvNo);
    void SetSuspend(bool suspend);
    bool Suspended() const { return suspended_.load(); }
    void RequestPortClose();
    // Closes the port and opens it again now, with the settings in force
    // (the settings dialog's Apply); false with the error's text when it
    // will not open. Waits for a write or open of the sender thread in
    // progress to end, never for an exchange: the request on the line, if
    // any, then goes on over the reopened port (or times out and repeats).
    bool ReopenPort(std::string& error);
    // Closes the port now, in turn with the sender thread's port work.
    void ClosePort();

    // True while the sender thread waits with nothing it may do: every
    // request so far has been answered or is held (suspended, or the port
    // would not open), and nothing has been asked of it since it decided
    // so. Lets tests check that something did not happen without waiting
    // on the clock. Also true before the first request.
    bool Idle();

    // Flags of the exchange being reported (inside OnKorvanTransmitReceive).
    bool ErrTimeOut() const { return errTimeOut_; }
    bool Err() const { return err_; }

    // Queue state, for the debug window and tests (UI thread).
    int DataPoint() const { return dataPoint_; }
    int DataCount() const { return dataCount_; }
    const vantel::RequestRecord& Slot(int index) const { return queue_[index % kQueueSlots]; }

    // The port's receive handler: any thread. Reads `size` bytes from Comm;
    // they join the receive buffer while a request is in flight and are
    // thrown away otherwise, so stray bytes never reach the next exchange.
    void CommReceive(std::uint16_t size);

    // The demo table's value for a read of group/number (random where the
    // table says so): monitor items and command data consistent with each
    // other (a drive running forward at 25 Hz towards its 50 Hz command).
    static int DemoValue(const std::string& group, int number);
    // The function codes the demo station answers: a drive of the demo
    // model as delivered (vantel::LoadDemoSet), so every value lies in its
    // code's range. Without one, or for a code the set lacks, DemoValue.
    std::shared_ptr<const vantel::TDemoSet> DemoSet;
    // What a demo read of group/number answers.
    int DemoAnswer(const std::string& group, int number) const;

private:
    friend class TSendMessage;
    void Kick();
    void StartSender();
    void RemoveHead(int key);
    void AppendLog(const std::string& file, const std::string& text) const;

    TDispatcher& dispatcher_;
    TLinkClock& clock_;

    std::array<vantel::RequestRecord, kQueueSlots> queue_{};
    int dataPoint_ = 0;
    int dataCount_ = 0;
    int keyCounter_ = 0;
    bool shutDown_ = false;
    bool errTimeOut_ = false;
    bool err_ = false;

    std::atomic<bool> suspended_{false};
    std::atomic<bool> closePort_{false};

    // The one rule for the port's life: every Open, Close and Write of Comm
    // by the engine is made under this lock, by the sender thread for its
    // requests and by the UI thread through ReopenPort, ClosePort and
    // Shutdown. Whoever holds it never waits for the UI thread (no
    // dispatcher step inside), so the UI thread waits at most one port call.
    std::mutex portMutex_;

    // Receive buffer and wake-ups, shared by the three threads.
    std::mutex rxMutex_;
    std::condition_variable_any rxCv_;
    std::string rxBuffer_;
    bool busy_ = false;  // a request is in flight
    std::uint64_t wakeSeq_ = 0;
    bool idle_ = false;           // the sender waits without a deadline...
    std::uint64_t idleSeq_ = 0;   // ...having seen every wake-up up to this one

    std::unique_ptr<TSendMessage> sender_;
    std::jthread thread_;
};
