#pragma once
// One inverter station: an asynchronous front to the request engine for the
// windows. Each operation queues a command text; the station hands one at a
// time to the engine, stores the result when the engine reports, and posts
// WM_INV_RESPONSE to the window that asked. Runs on the UI thread only.
#include "link/KorvanTransmit.h"
#include "link/WindowRegistry.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The station's queue of command texts:
// "handle,InvNo,command,group,number,data,timeout,TRUE|FALSE".
class TKorvanFIFO {
public:
    // An "S" command goes behind the queued S commands and ahead of all
    // others; anything else goes to the end.
    void Put(const std::string& text);
    std::string Get();  // first text, or "" when empty
    void InsertFirst(const std::string& text);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    const std::deque<std::string>& Items() const { return items_; }
    // Removes every text that begins with prefix.
    void RemovePrefixed(const std::string& prefix);
    // Removes the reads queued for the window handle; its writes stay.
    void RemoveReadsOf(std::uint32_t handle);

private:
    std::deque<std::string> items_;
};

namespace vantel {
// A command text taken apart.
struct CommandText {
    TWindowHandle Handle = 0;
    std::string InvNo;  // decimal, "98" for broadcast
    std::string Command;
    std::string Group;
    int Number = 0;
    int Data = 0;
    int TimeOut = 0;
    bool Broadcast() const { return InvNo == "98"; }
};
std::vector<std::string> SplitCommas(const std::string& text);
CommandText ParseCommandText(const std::string& text);
}  // namespace vantel

class TKorvanInverter {
public:
    enum { msValid = 1, msRefused = 2, msNotRead = 3 };

    // windows: where responses are posted (not owned; may be null in tools
    // that read the stored values only).
    explicit TKorvanInverter(TWindowRegistry* windows = nullptr, int invNo = 0);

    TKorvanTransmit* Trans = nullptr;
    int InvNo = 0;
    std::vector<std::string> Param;  // "F07,1200"
    bool Log = false;
    bool TimedOut = false;
    // Sign texts of the last M09 and M35 replies, for the drive window (to come).
    std::string MonitorSign9 = " ";
    std::string MonitorSign35 = " ";
    // Shows a message to the user ("null command!").
    std::function<void(const std::string& text)> OnMessage;

    void ReadMonitor(TWindowHandle Handle, int ItemNo, int TimeOut);
    void ReadFunctionCode(TWindowHandle Handle, const std::string& Code, int TimeOut);
    void WriteFunctionCode(TWindowHandle Handle, const std::string& Code, int Data, int TimeOut,
                           bool flag = false);
    void WriteFunctionCodeA(TWindowHandle Handle, const std::string& Code, int Data, int TimeOut);
    void WriteCommandData(TWindowHandle Handle, int ItemNo, int Data, int TimeOut, bool Broadcast);

    // Hands the next queued command to the engine when the station is free.
    // Returns true when a broadcast went out, after which the next command
    // may follow at once.
    bool SendNext();
    // Nothing calls it yet: the write window (to come) resends a refused
    // write with it.
    void ResendCurrent();

    int GetMonitorValue(int ItemNo) const;
    int GetCommandValue(int ItemNo) const;
    int GetParamValue(const std::string& Code) const;
    int MonitorState(int ItemNo) const;
    // The trace marks an item 0 when it queues a read, 2 when it takes the value.
    void SetMonitorState(int ItemNo, int state);
    void ResetMonitorStates();

    // The engine has ended this station's exchange (UI thread).
    void TransmitReceive(TKorvanTransmit& engine);

    TKorvanFIFO& Queue() { return queue_; }
    const TKorvanFIFO& Queue() const { return queue_; }
    bool Busy() const { return busy_; }
    const std::string& CurrentCommand() const { return currentCommand_; }

private:
    void Enqueue(const std::string& text);
    void Send();  // SendNext until it says stop
    std::string Text(TWindowHandle handle, const std::string& invNo, const std::string& cmd,
                     const std::string& group, const std::string& number, int data,
                     int timeOut, bool flag) const;
    void AppendLog(const char* file, const std::string& line) const;

    TWindowRegistry* windows_;
    TWindowHandle currentHandle_ = 0;
    TWindowHandle lastHandle_ = 0;
    std::array<int, 49> monitor_{};
    std::array<int, 21> command_{};
    std::array<int, 49> monitorState_{};
    TKorvanFIFO queue_;
    bool busy_ = false;
    std::string currentCommand_;
};
