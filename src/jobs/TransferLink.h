#pragma once
// What the read, write and comparison jobs need of the link, one station at
// a time by station index (0..30). TStationTransferLink is the real one over
// the station set; its window handle receives WM_INV_RESPONSE and hands each
// result to the job it serves (on the UI thread: the Qt dispatcher in the
// program, TLoopDispatcher in vantel-cli and the tests).
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class TInverters1;

// The WParam of the reply to a request for linkCode ("F03", "#05"): its
// group character and number. Jobs match replies to codes by it.
std::uint32_t ReplyKeyOf(const std::string& linkCode);

class TTransferLink {
public:
    virtual ~TTransferLink() = default;

    // Asynchronous operations; each result arrives as one OnResponse of the
    // job (wParam: group character * 65536 + number, lParam: the result).
    virtual void ReadMonitor(int invNo, int item, int timeoutMs) = 0;
    // linkCode: the code as sent on the line (definition item 1, "#05").
    virtual void ReadFunctionCode(int invNo, const std::string& linkCode, int timeoutMs) = 0;
    virtual void WriteFunctionCode(int invNo, const std::string& linkCode, int value, int timeoutMs) = 0;

    // The station's last value of monitor item 1..48.
    virtual int MonitorValue(int invNo, int item) = 0;
    // The value the station holds for code ("F03", "u05": the stored form);
    // false when it has none (never read, or the read was refused).
    virtual bool ParamValue(int invNo, const std::string& code, int* value) = 0;
    // The command text the station handed to the engine last
    // ("handle,InvNo,W,F,03,600,500,FALSE").
    virtual std::string CurrentCommand(int invNo) = 0;

    // Drops the commands still queued at the station.
    virtual void ClearQueue(int invNo) = 0;
    // Drops the engine's requests for the station that are not yet on the line.
    virtual void CancelRequests(int invNo) = 0;
    // After a refused write the station waits: send the refused command
    // again, or go on with the next one.
    virtual void ResendCurrent(int invNo) = 0;
    virtual void SendNext(int invNo) = 0;

    virtual void SetSuspend(bool on) = 0;
    virtual void RequestPortClose() = 0;

    // The station index of the reply being handed to the job (-1: unknown).
    virtual int ReplyStation() const { return -1; }
    // Why the port failed last, for a job that got the PortFailed result.
    virtual std::string PortFailure() const { return {}; }
    // A job starting anew tries a port that failed before.
    virtual void RetryPort() {}
};

// The link through the station set. The handler gets every WM_INV_RESPONSE
// posted to this link's window handle; it is usually the job's OnResponse:
//   TStationTransferLink link(inverters, [&](auto w, auto l) { job.OnResponse(w, l); });
// Replies that arrive after the link is destroyed are dropped. When the
// port fails the handler gets WParam 0 and LParam TLineResult::PortFailed.
class TStationTransferLink : public TTransferLink {
public:
    using THandler = std::function<void(std::uint32_t wParam, std::int32_t lParam)>;
    TStationTransferLink(TInverters1& inverters, THandler onResponse);
    ~TStationTransferLink() override;
    TStationTransferLink(const TStationTransferLink&) = delete;
    TStationTransferLink& operator=(const TStationTransferLink&) = delete;

    // Replaces the handler (a job created after its link).
    void SetHandler(THandler onResponse) { onResponse_ = std::move(onResponse); }

    void ReadMonitor(int invNo, int item, int timeoutMs) override;
    void ReadFunctionCode(int invNo, const std::string& linkCode, int timeoutMs) override;
    void WriteFunctionCode(int invNo, const std::string& linkCode, int value, int timeoutMs) override;
    int MonitorValue(int invNo, int item) override;
    bool ParamValue(int invNo, const std::string& code, int* value) override;
    std::string CurrentCommand(int invNo) override;
    void ClearQueue(int invNo) override;
    void CancelRequests(int invNo) override;
    void ResendCurrent(int invNo) override;
    void SendNext(int invNo) override;
    void SetSuspend(bool on) override;
    void RequestPortClose() override;
    int ReplyStation() const override { return replyStation_; }
    std::string PortFailure() const override;
    void RetryPort() override;

    std::uint32_t Handle() const { return handle_; }

private:
    // Each station's requests carry a handle of their own, so a reply says
    // which station it came from.
    std::uint32_t HandleOf(int invNo);
    void Deliver(int invNo, unsigned msg, std::uint32_t wParam, std::int32_t lParam);

    TInverters1& inverters_;
    THandler onResponse_;
    std::uint32_t handle_ = 0;
    std::unordered_map<int, std::uint32_t> stationHandles_;
    int replyStation_ = -1;
};
