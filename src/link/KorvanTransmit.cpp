/*
 * Runs the request engine: requests wait in a fixed ring of slots, and a sender thread takes the
 * head, writes its frame to the port (or answers it itself in demo mode), collects the reply bytes
 * that CommReceive buffers, repeats failed attempts and reports the result. The sender touches the
 * queue and the engine's public properties only inside Sync, which runs a function on the
 * dispatcher's thread and waits for it. The receive buffer, busy flag and wake counter are shared
 * under rxMutex_, and port calls go under portMutex_. Every change the sender must notice raises
 * wakeSeq_ through Kick, which ends the sender's wait.
 */
#include "link/KorvanTransmit.h"

#include <cstdio>
#include <random>
#include <vector>

using vantel::RequestRecord;

namespace {

// Uniform integer from 0 to n-1 for the demo values, e.g. Random(500) gives 0 to 499; n of zero or
// less gives 0. The generator is seeded once per thread.
int Random(int n) {
    static thread_local std::mt19937 gen{std::random_device{}()};
    return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(gen);
}

}  // namespace

// The sender thread's state and loop. Fields other than the receive buffer
// and busy flag (engine's rxMutex_) are touched by the sender thread only.
class TSendMessage {
public:
    explicit TSendMessage(TKorvanTransmit& e) : e_(e) {}
    void Run(std::stop_token stop);

private:
    // Why an attempt failed: no reply before the deadline, a reply that failed validation, or a
    // refusal whose code is not final. FailedAttempt repeats all three alike and tells them apart
    // only when the repetitions are used up.
    enum class Failure { TimeOut, Invalid, Refused };

    // Blocks the sender until fn has run on the dispatcher's thread; Run leaves its loop when the
    // RefreshCycle call returns false.
    bool Sync(const std::function<void()>& fn) { return e_.dispatcher_.RunAndWait(fn, stop_); }
    bool RefreshCycle();
    void HandleReceiveBuffer();
    void SendHead();
    void SendDemo();
    void SendFrame(const std::string& frame);
    void FailedAttempt(Failure kind, const std::string& reply);
    // False when the port had closed and would not open again.
    bool OpenForRepetition();
    void Report(const std::string& reply, bool timeOut, bool error);
    // On the UI thread: the results into the engine's properties, the event,
    // and the request with this key off the queue.
    void Publish(const vantel::ReplyResult& r, bool timeOut, bool error, int key);
    void EndQuietly();
    void SetBusy(bool busy) {
        std::lock_guard lk(e_.rxMutex_);
        e_.busy_ = busy;
    }
    bool Busy() {
        std::lock_guard lk(e_.rxMutex_);
        return e_.busy_;
    }
    void Log(const std::string& file, const std::string& frame) {
        if (!debug_) return;
        e_.AppendLog(file, std::to_string(inFlight_.Key) + " : " + std::to_string(e_.clock_.NowMs()) +
                               " : " + frame + "\r\n");
    }
    void Monitor(int tr, const std::string& msg) {
        Sync([&] {
            if (e_.OnMonitor) e_.OnMonitor(tr, msg);
        });
    }

    TKorvanTransmit& e_;
    std::stop_token stop_;

    // Copies refreshed from the engine every cycle.
    bool demo_ = false;
    // Repetitions after the first attempt: with 2, a request goes out at most three times
    // (attempt_ 0, 1, 2) before FailedAttempt reports it.
    int retry_ = 2;
    bool debug_ = false;
    std::string fileSend_, fileReceive_;
    int protocol_ = 0;
    bool rs485_ = true;
    TCommPortBase* port_ = nullptr;

    RequestRecord head_;  // copy of the request at the head of the queue
    // Queue length as last seen; head_ holds a valid request only while this is above zero.
    int count_ = 0;

    RequestRecord inFlight_;  // the request on the line
    std::string lastSent_;
    // The request's time-out, reused for every repetition; deadline_ is the absolute clock time at
    // which the current attempt counts as unanswered.
    std::int64_t attemptTimeOut_ = 0;
    std::int64_t deadline_ = 0;
    int attempt_ = 0;
    // Set while the latest reply carried a nonzero code; FailedAttempt reports an error only if it
    // is still set.
    bool error_ = false;
    bool broadcast_ = false;
};

// Copies the settings and the head request in one Sync call so they match each other. Marking the
// head Taken keeps CancelRequests from removing the request the sender is about to send; with an
// empty queue head_ keeps its old content.
bool TSendMessage::RefreshCycle() {
    return Sync([&] {
        demo_ = e_.Demo;
        retry_ = e_.Retry;
        debug_ = e_.Debug;
        fileSend_ = e_.DebugFileSend;
        fileReceive_ = e_.DebugFileReceive;
        protocol_ = e_.ProtcolChange;
        port_ = e_.Comm;
        rs485_ = port_ ? port_->RS485() : true;
        count_ = e_.dataCount_;
        if (count_ > 0) {
            auto& slot = e_.queue_[e_.dataPoint_];
            slot.Taken = true;
            head_ = slot;
        }
    });
}

void TSendMessage::Run(std::stop_token stop) {
    stop_ = stop;
    while (!stop.stop_requested()) {
        std::uint64_t seen;
        {
            std::lock_guard lk(e_.rxMutex_);
            seen = e_.wakeSeq_;
        }
        if (!RefreshCycle()) break;
        bool worked = false;
        const bool busy = Busy();
        if (count_ > 0 || busy) {
            // A reply still ends its exchange even when the queue was
            // cancelled under it, so the station is released.
            HandleReceiveBuffer();
            if (stop.stop_requested()) break;
            // A new request goes out only when the previous exchange has ended and sending is not
            // suspended; while suspended the head simply stays queued.
            if (!Busy() && count_ > 0 && !e_.suspended_.load()) {
                if (!RefreshCycle()) break;  // the head may have changed while reporting
                if (count_ > 0) SendHead();
                worked = true;
            } else if (Busy() && e_.clock_.NowMs() >= deadline_) {
                if (broadcast_) {
                    EndQuietly();  // no echo came back; a broadcast is never repeated
                } else {
                    FailedAttempt(Failure::TimeOut, vantel::kTimeOutPlaceholder);
                }
                worked = true;
            }
        }
        if (stop.stop_requested()) break;
        // After doing work the loop goes round again without waiting, since handling may have
        // changed the queue or the busy state.
        if (worked) continue;
        std::unique_lock lk(e_.rxMutex_);
        // With an exchange on the line the wait also ends at its deadline; otherwise it waits only
        // for a wake, and idle_ with idleSeq_ lets Idle() tell that nothing has arrived since.
        const std::int64_t deadline = e_.busy_ ? deadline_ : -1;
        if (deadline < 0) {
            e_.idle_ = true;
            e_.idleSeq_ = seen;
        }
        e_.clock_.WaitUntil(e_.rxCv_, lk, stop, deadline, [&] {
            return e_.wakeSeq_ != seen || (e_.busy_ && e_.clock_.NowMs() >= deadline_);
        });
        e_.idle_ = false;
    }
}

// Takes the buffer apart in kFrameLength pieces; a partial frame stays in rxBuffer_ until
// CommReceive adds the rest. Nothing is taken once the exchange has ended.
void TSendMessage::HandleReceiveBuffer() {
    for (;;) {
        std::string chunk;
        {
            std::lock_guard lk(e_.rxMutex_);
            if (!e_.busy_ || e_.rxBuffer_.size() < vantel::kFrameLength) return;
            chunk = e_.rxBuffer_.substr(0, vantel::kFrameLength);
            e_.rxBuffer_.erase(0, vantel::kFrameLength);
        }
        // Without RS-485 the line echoes the frame just written; the echo is dropped, and for a
        // broadcast seeing it ends the exchange.
        if (!rs485_ && vantel::IsEcho(chunk, lastSent_)) {
            // On Linux the port driver switches RTS back itself.
            if (broadcast_) EndQuietly();
            continue;
        }
        Monitor(1, chunk);
        Log(fileReceive_, chunk);
        if (broadcast_) continue;  // nobody answers a broadcast
        if (!ValidateReply(chunk)) {
            FailedAttempt(Failure::Invalid, chunk);
            continue;
        }
        // A valid frame that does not belong to the request in flight is ignored, and the attempt
        // keeps waiting for its deadline.
        if (!MatchReply(chunk, inFlight_)) continue;
        // Code 0 is success; a final refusal is reported at once as an error; any other code is
        // repeated like a lost reply.
        const int code = ErrorCode(chunk);
        if (code == 0) {
            error_ = false;
            Report(chunk, false, false);
        } else if (vantel::IsFinalRefusal(code)) {
            error_ = true;
            Report(chunk, false, true);
        } else {
            error_ = true;
            FailedAttempt(Failure::Refused, chunk);
        }
        if (stop_.stop_requested()) return;
    }
}

void TSendMessage::SendHead() {
    // Busy is set first so that CommReceive keeps the reply bytes from here on; the attempt state
    // then starts afresh for this request.
    SetBusy(true);
    inFlight_ = head_;
    attempt_ = 0;
    error_ = false;
    broadcast_ = head_.Station == vantel::kBroadcastStation;
    if (port_) {
        // New line settings take effect: closed here, opened again with them
        // by this request (or by the first one after demo mode).
        std::lock_guard port(e_.portMutex_);
        if (e_.closePort_.exchange(false) && port_->IsOpen()) port_->Close();
    }
    if (demo_) {
        SendDemo();
        return;
    }
    bool opened = false;
    if (port_) {
        std::lock_guard port(e_.portMutex_);
        try {
            if (!port_->IsOpen()) port_->Open();
            opened = true;
        } catch (const ECommError&) {
        }
    }
    // When the port cannot be opened, sending is suspended until SetSuspend(false), the request
    // stays at the head and the UI is warned.
    if (!opened) {
        e_.suspended_ = true;
        SetBusy(false);
        Sync([&] {
            if (e_.OnWarning) e_.OnWarning(kOpenPortFailed);
        });
        return;
    }
    attemptTimeOut_ = inFlight_.TimeOut;
    SendFrame(BuildRequestFrame(inFlight_));
    // A broadcast leaves the queue as soon as it is written, because no reply will come to remove
    // it; with RS-485 no echo comes either, so the exchange ends here.
    if (broadcast_) {
        const int key = inFlight_.Key;
        Sync([&] { e_.RemoveHead(key); });
        if (rs485_) EndQuietly();  // else it ends when its echo is back
    }
}

void TSendMessage::SendDemo() {
    if (broadcast_) {
        const int key = inFlight_.Key;
        Sync([&] { e_.RemoveHead(key); });
        EndQuietly();
        return;
    }
    // Reads are recognised by a command kind starting with 'R' and are answered only after a 50 ms
    // pause.
    const bool read = !inFlight_.CmdKind.empty() && inFlight_.CmdKind[0] == 'R';
    if (read) e_.clock_.Sleep(50, stop_);
    if (stop_.stop_requested()) return;
    const RequestRecord req = inFlight_;
    Sync([&] {
        vantel::ReplyResult r;
        r.CmdKind = req.CmdKind;
        // AddRequest stores the station one above the inverter number, so subtracting 1 gives the
        // number back.
        r.InvNo = req.Station - 1;
        r.FuncKind = req.FuncKind;
        r.FuncNo = req.FuncNo;
        r.Key = req.Key;
        // Only reads are answered; other commands keep the last value.
        r.Data = read ? e_.DemoAnswer(req.FuncKind, req.FuncNo) : e_.Data;
        Publish(r, false, false, req.Key);
    });
    EndQuietly();
}

// The receive buffer is emptied before the write so that leftovers of an earlier attempt cannot be
// taken as this reply. The deadline is set even after a failed write, so the time-out path repeats
// the attempt.
void TSendMessage::SendFrame(const std::string& frame) {
    {
        std::lock_guard lk(e_.rxMutex_);
        e_.rxBuffer_.clear();
    }
    lastSent_ = frame;
    Log(fileSend_, frame);
    Monitor(0, frame);
    if (stop_.stop_requested()) return;
    try {
        std::lock_guard port(e_.portMutex_);
        if (port_) port_->Write(frame.data(), frame.size());
    } catch (const ECommError&) {
        // Nothing went out: the attempt runs into its time-out and is repeated.
    }
    if (broadcast_) e_.clock_.Sleep(11, stop_);
    deadline_ = e_.clock_.NowMs() + attemptTimeOut_;
}

bool TSendMessage::OpenForRepetition() {
    if (!port_) return true;
    try {
        std::lock_guard port(e_.portMutex_);
        if (!port_->IsOpen()) port_->Open();
        return true;
    } catch (const ECommError&) {
    }
    // As for a new request: sending is suspended with the warning, and the
    // request stays at the head of the queue to be sent anew on resuming.
    e_.suspended_ = true;
    EndQuietly();
    Sync([&] {
        if (e_.OnWarning) e_.OnWarning(kOpenPortFailed);
    });
    return false;
}

// The first repetition is preceded by a frame chosen by protocol_ (1 or 2) and a 300 ms pause;
// later ones resend the request frame at once. Each repetition gets a fresh deadline through
// SendFrame.
void TSendMessage::FailedAttempt(Failure kind, const std::string& reply) {
    if (attempt_ < retry_) {
        // A port that closed under the request in flight (a network serial
        // server that hung up) is opened again for the repetition rather
        // than letting it run into a dead connection.
        if (!OpenForRepetition()) return;
        if (attempt_ == 0) {
            if (protocol_ == 1) SendFrame(vantel::kBackFromRtuMessage);
            else if (protocol_ == 2) SendFrame(vantel::kBackFromKeypadMessage);
            e_.clock_.Sleep(300, stop_);
            if (stop_.stop_requested()) return;
        }
        ++attempt_;
        error_ = false;
        SendFrame(BuildRequestFrame(inFlight_));
        return;
    }
    if (kind == Failure::Invalid) {
        // Repetitions used up on garbled replies: there is no value to trust,
        // so the exchange is reported as a communication failure.
        Report(vantel::kTimeOutPlaceholder, true, false);
    } else {
        // A time-out reports timeOut true with the placeholder text; a refusal is reported as an
        // error only while error_ still marks the last reply as refused.
        Report(reply, kind == Failure::TimeOut, kind == Failure::Refused && error_);
    }
    attempt_ = 0;
}

// The result starts from the engine's current properties so that ParseReply overrides only what
// the reply carries. Publishing runs on the dispatcher's thread; the exchange then ends on the
// sender thread.
void TSendMessage::Report(const std::string& reply, bool timeOut, bool error) {
    const RequestRecord req = inFlight_;
    Sync([&] {
        // A text that is not a frame leaves the results as they were.
        vantel::ReplyResult r;
        r.CmdKind = e_.CmdKind;
        r.FuncKind = e_.FuncKind;
        r.FuncNo = e_.FuncNo;
        r.InvNo = e_.InvNo;
        r.Key = e_.Key;
        r.ExtraData = e_.ExtraData;
        r.Data = e_.Data;
        ParseReply(reply, req, r);
        Publish(r, timeOut, error, req.Key);
    });
    EndQuietly();
}

// The error flags hold their values only while the event runs, so a handler sees this exchange's
// outcome and later readers see false. RemoveHead checks the key, so a request cancelled meanwhile
// is not removed in its place, and count_ is refreshed because the handler may have queued or
// cancelled requests.
void TSendMessage::Publish(const vantel::ReplyResult& r, bool timeOut, bool error, int key) {
    e_.CmdKind = r.CmdKind;
    e_.FuncKind = r.FuncKind;
    e_.FuncNo = r.FuncNo;
    e_.InvNo = r.InvNo;
    e_.Key = r.Key;
    e_.ExtraData = r.ExtraData;
    e_.Data = r.Data;
    e_.errTimeOut_ = timeOut;
    e_.err_ = error;
    if (e_.OnKorvanTransmitReceive) e_.OnKorvanTransmitReceive(e_, e_.InvNo, timeOut, error);
    e_.errTimeOut_ = false;
    e_.err_ = false;
    e_.RemoveHead(key);
    count_ = e_.dataCount_;
}

// Releases the line without reporting anything: used for broadcasts, after a port failure and
// after Report.
void TSendMessage::EndQuietly() {
    SetBusy(false);
    attempt_ = 0;
    error_ = false;
    broadcast_ = false;
}

// ---------------------------------------------------------------------------

TKorvanTransmit::TKorvanTransmit(TDispatcher& dispatcher, TLinkClock& clock)
    : dispatcher_(dispatcher), clock_(clock) {}

TKorvanTransmit::~TKorvanTransmit() { Shutdown(); }

// Stops and joins the sender first; then, for protocol 1 or 2 with a real open port, writes the
// matching switch frame between pauses (150 ms before, 300 or 150 ms after) and closes the port.
// shutDown_ makes a second call, such as the destructor's, do nothing and makes AddRequest refuse
// new requests.
void TKorvanTransmit::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (thread_.joinable()) {
        thread_.request_stop();
        // Ends a wait on the condition variable so the loop checks the stop request.
        Kick();
        thread_.join();
    }
    std::lock_guard port(portMutex_);  // the sender has ended; a port call from elsewhere may not have
    if ((ProtcolChange == 1 || ProtcolChange == 2) && !Demo && Comm && Comm->IsOpen()) {
        const std::string& frame =
            ProtcolChange == 1 ? vantel::kSwitchToRtuFrame : vantel::kSwitchToKeypadFrame;
        if (Debug)
            AppendLog(DebugFileSend,
                      std::string(ProtcolChange == 1 ? "XPB-BUS -> RTU:" : "XPB-BUS -> KP:") +
                          frame + "\r\n");
        clock_.Sleep(150);
        try {
            Comm->Write(frame.data(), frame.size());
        } catch (const ECommError&) {
        }
        clock_.Sleep(ProtcolChange == 1 ? 300 : 150);
        Comm->Close();
    }
}

// The counter is raised under rxMutex_ so the sender cannot test it between its predicate check
// and going to sleep; any number of kicks simply leave it different from the sender's snapshot.
void TKorvanTransmit::Kick() {
    {
        std::lock_guard lk(rxMutex_);
        ++wakeSeq_;
    }
    rxCv_.notify_all();
}

// The thread is created by the first request and lives until Shutdown; later calls do nothing.
void TKorvanTransmit::StartSender() {
    if (thread_.joinable()) return;
    sender_ = std::make_unique<TSendMessage>(*this);
    thread_ = std::jthread([this](std::stop_token st) { sender_->Run(st); });
}

// Writes into the slot just past the last queued one, wrapping at kQueueSlots: with dataPoint_ 5,
// dataCount_ 3 and 8 slots, the slot is 0. Keys count up from 1 and identify the request to
// RemoveHead. Returns false when kMaxRequests are queued or after Shutdown.
bool TKorvanTransmit::AddRequest(const std::string& cmdKind, int data, int timeOut, int funcNo,
                                 const std::string& funcKind, const std::string& extraData,
                                 int invNo) {
    if (dataCount_ >= kMaxRequests || shutDown_) return false;
    RequestRecord& r = queue_[(dataPoint_ + dataCount_) % kQueueSlots];
    r = RequestRecord{};
    r.CmdKind = cmdKind;
    r.Data = data;
    r.Station = invNo + 1;
    r.ExtraData = extraData;
    r.FuncKind = funcKind;
    r.FuncNo = funcNo;
    r.TimeOut = timeOut;
    r.Key = ++keyCounter_;
    if (Debug) {
        std::string s = std::string(18, '-') + "\r\n";
        s += "CmdKind  :" + r.CmdKind + "\r\n";
        s += "Data     :" + std::to_string(r.Data) + "\r\n";
        s += "InvNo    :" + std::to_string(r.Station) + "\r\n";
        s += "ExtraData:" + r.ExtraData + "\r\n";
        s += "FuncKind :" + r.FuncKind + "\r\n";
        s += "FuncNo   :" + std::to_string(r.FuncNo) + "\r\n";
        s += "TimeOut  :" + std::to_string(r.TimeOut) + "\r\n";
        s += "-\r\n";
        s += "DataPoint:" + std::to_string(dataPoint_) + "\r\n";
        s += "DataCount:" + std::to_string(dataCount_) + "\r\n";
        s += "Key      :" + std::to_string(r.Key) + "\r\n";
        AppendLog(DebugFileStack, s);
    }
    ++dataCount_;
    StartSender();
    Kick();
    return true;
}

// -1 drops every queued request, including the one on the line, whose reply then finds no matching
// key in RemoveHead. For one station, the requests of other stations and the one already taken are
// moved down in order from the head so the ring stays contiguous. Returns true only when the queue
// was empty or invNo was -1.
bool TKorvanTransmit::CancelRequests(int invNo) {
    if (dataCount_ == 0) return true;
    if (invNo == -1) {
        dataPoint_ = 0;
        dataCount_ = 0;
        Kick();
        return true;
    }
    const int station = invNo + 1;
    std::vector<RequestRecord> keep;
    keep.reserve(dataCount_);
    for (int i = 0; i < dataCount_; ++i) {
        const RequestRecord& r = queue_[(dataPoint_ + i) % kQueueSlots];
        if (r.Station != station || r.Taken) keep.push_back(r);
    }
    for (std::size_t i = 0; i < keep.size(); ++i)
        queue_[(dataPoint_ + i) % kQueueSlots] = keep[i];
    dataCount_ = static_cast<int>(keep.size());
    if (dataCount_ == 0) dataPoint_ = 0;
    Kick();
    return false;
}

void TKorvanTransmit::SetSuspend(bool suspend) {
    suspended_ = suspend;
    Kick();
}

void TKorvanTransmit::RequestPortClose() {
    closePort_ = true;
    Kick();
}

// Closes and opens the port at once under portMutex_ and clears closePort_, since the pending
// close is carried out here; on failure the exception text goes into error.
bool TKorvanTransmit::ReopenPort(std::string& error) {
    error.clear();
    if (!Comm) return false;
    std::lock_guard port(portMutex_);
    closePort_ = false;  // what it asked for happens here
    try {
        Comm->Close();
        Comm->Open();
        return true;
    } catch (const ECommError& e) {
        error = e.what();
        return false;
    }
}

void TKorvanTransmit::ClosePort() {
    if (!Comm) return;
    std::lock_guard port(portMutex_);
    Comm->Close();
}

// True when no sender exists, or when it is waiting with nothing on the line and no Kick or
// received bytes have come since it started waiting.
bool TKorvanTransmit::Idle() {
    if (!thread_.joinable()) return true;
    std::lock_guard lk(rxMutex_);
    return idle_ && idleSeq_ == wakeSeq_;
}

void TKorvanTransmit::RemoveHead(int key) {
    // Only the request that was on the line: after a full cancel the head
    // may already be a newer request that has not been sent.
    if (dataCount_ == 0 || queue_[dataPoint_].Key != key) return;
    dataPoint_ = (dataPoint_ + 1) % kQueueSlots;
    if (--dataCount_ == 0) dataPoint_ = 0;
}

// Reads up to size bytes; bytes arriving while no exchange is on the line are discarded, otherwise
// they are appended and the sender is woken. A failed read drops the notification.
void TKorvanTransmit::CommReceive(std::uint16_t size) {
    if (size == 0) return;
    std::string bytes(size, '\0');
    std::size_t n = 0;
    try {
        if (Comm) n = Comm->Read(bytes.data(), size);
    } catch (const ECommError&) {
        return;
    }
    bytes.resize(n);
    {
        std::lock_guard lk(rxMutex_);
        if (!busy_) return;
        rxBuffer_ += bytes;
        ++wakeSeq_;
    }
    rxCv_.notify_all();
}

// Opens the file for appending in binary mode on every call; a file that cannot be opened is
// skipped without notice.
void TKorvanTransmit::AppendLog(const std::string& file, const std::string& text) const {
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// For groups other than M and S, a value from DemoSet takes precedence when it has one for that
// group and number; everything else falls to DemoValue.
int TKorvanTransmit::DemoAnswer(const std::string& group, int n) const {
    const char g = group.empty() ? '\0' : group[0];
    if (DemoSet && g != 'M' && g != 'S')
        if (const auto v = DemoSet->Value(g, n)) return *v;
    return DemoValue(group, n);
}

// Looks only at the group's first character; FixedDemoValue is asked first and wins for whatever
// it covers. Numbers with a random part change on every call, e.g. M07 gives 3000 to 3499.
int TKorvanTransmit::DemoValue(const std::string& group, int n) {
    const char g = group.empty() ? '\0' : group[0];
    if (const auto fixed = vantel::FixedDemoValue(g, n)) return *fixed;
    switch (g) {
    case 'M':
        switch (n) {
        case 1: case 27: return 20000;
        case 5: return 5000;
        case 6: case 32: return 10000;
        case 7: return 3000 + Random(500);
        case 8: case 11: return 5000 + Random(1000);
        case 9: return 2500;
        case 10: return 2500 + Random(500);
        case 12: return 2000 + Random(50);
        case 13: case 16: case 39: return 1;
        case 14: return 33;
        case 15: case 19: case 41: return 5;
        case 17: return 17;
        case 18: return 24;
        case 20: return 105;
        case 21: return 260 + Random(20);
        case 23: return 8467;
        case 24: case 35: return 3000;
        case 25: return 50000;
        case 26: return 74;
        case 31: return 6000;
        case 33: return 12000;
        case 34: case 37: return 13000;
        case 36: return 9500;
        case 38: return 12500;
        case 40: return 513;
        case 42: return 98;
        case 43: return 255;
        case 44: return 50;
        case 45: return 80;
        case 46: return 970;
        case 47: return 247;
        case 48: return 184;
        default: return Random(1000);
        }
    case 'E':
        // E numbers 1 to 9 and 20 to 24 give 0 to 29; other E numbers give 0 to 99.
        return ((n >= 1 && n <= 9) || (n >= 20 && n <= 24)) ? Random(30) : Random(100);
    case 'H':
    case 'P':
    case 'A':
        return Random(100);
    case 'o':
        return Random(10);
    case 'S':
        // The commands the drive runs on: 50.00 Hz (item 5), FWD (items 13, 14).
        if (n == 5) return 5000;
        if (n == 6) return 1;
        return Random(10);
    default:
        return Random(10);
    }
}
