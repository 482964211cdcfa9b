/*
 * Keeps one station's command queue and its last read values. Commands are comma-separated texts
 * built by Text (handle, station, command, group, number, data, time-out, flag) and taken apart
 * again by ParseCommandText. TKorvanFIFO holds them, with group "S" commands ahead of the rest.
 * SendNext hands one command at a time to the engine Trans and marks the station busy. The
 * engine's answer arrives in TransmitReceive, which stores the value, posts WM_INV_RESPONSE to the
 * window that asked and calls Send for the next command; busy_ and currentHandle_ let at most one
 * non-broadcast command be in flight per station.
 */
#include "link/KorvanInverter.h"

#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Command texts

namespace vantel {

// Every comma starts a new field, so "a,,b" gives three fields, a trailing comma gives an empty
// last field, and "" gives one empty field.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                    : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

namespace {
// Returns 0 for anything that is not wholly a decimal number: "12x", "" and out-of-range text all
// give 0.
int ToInt(const std::string& s) {
    try {
        std::size_t used = 0;
        const long v = std::stol(s, &used, 10);
        return used == s.size() ? static_cast<int>(v) : 0;
    } catch (...) {
        return 0;
    }
}

std::string GroupOf(const std::string& text) {
    const auto f = SplitCommas(text);
    return f.size() > 3 ? f[3] : std::string();
}
}  // namespace

CommandText ParseCommandText(const std::string& text) {
    const auto f = SplitCommas(text);
    // Missing fields read as empty, so a short text yields empty strings and zeros.
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    CommandText c;
    c.Handle = static_cast<TWindowHandle>(ToInt(field(0)));
    c.InvNo = field(1);
    c.Command = field(2);
    c.Group = field(3);
    c.Number = ToInt(field(4));
    c.Data = ToInt(field(5));
    c.TimeOut = ToInt(field(6));
    return c;
}

}  // namespace vantel

// ---------------------------------------------------------------------------
// TKorvanFIFO

void TKorvanFIFO::Put(const std::string& text) {
    // Group "S" commands go after the run of "S" commands at the front but ahead of everything
    // else: [S1, F2] with S3 added becomes [S1, S3, F2].
    if (vantel::GroupOf(text) != "S") {
        items_.push_back(text);
        return;
    }
    auto it = items_.begin();
    while (it != items_.end() && vantel::GroupOf(*it) == "S") ++it;
    items_.insert(it, text);
}

std::string TKorvanFIFO::Get() {
    // Returns an empty string when nothing is queued.
    if (items_.empty()) return {};
    std::string first = std::move(items_.front());
    items_.pop_front();
    return first;
}

void TKorvanFIFO::InsertFirst(const std::string& text) { items_.push_front(text); }

void TKorvanFIFO::RemovePrefixed(const std::string& prefix) {
    // rfind at position 0 tests whether the text starts with the prefix.
    std::erase_if(items_, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

void TKorvanFIFO::RemoveReadsOf(std::uint32_t handle) {
    // The trailing comma keeps handle 12 from matching commands of handle 123.
    const std::string prefix = std::to_string(handle) + ",";
    std::erase_if(items_, [&](const std::string& s) {
        return s.rfind(prefix, 0) == 0 && vantel::ParseCommandText(s).Command == "R";
    });
}

// ---------------------------------------------------------------------------
// TKorvanInverter

TKorvanInverter::TKorvanInverter(TWindowRegistry* windows, int invNo)
    : InvNo(invNo), windows_(windows) {
    monitorState_.fill(msNotRead);
}

std::string TKorvanInverter::Text(TWindowHandle handle, const std::string& invNo,
                                  const std::string& cmd, const std::string& group,
                                  const std::string& number, int data, int timeOut,
                                  bool flag) const {
    // The number stays text here; ParseCommandText later turns "03" into 3.
    return std::to_string(handle) + "," + invNo + "," + cmd + "," + group + "," + number + "," +
           std::to_string(data) + "," + std::to_string(timeOut) + "," + (flag ? "TRUE" : "FALSE");
}

void TKorvanInverter::Enqueue(const std::string& text) {
    queue_.Put(text);
    Send();
}

void TKorvanInverter::Send() {
    // SendNext returns true only when the next command may go at once: after a dropped null
    // command or a broadcast that awaits no reply.
    while (SendNext()) {
    }
}

void TKorvanInverter::ReadMonitor(TWindowHandle handle, int itemNo, int timeOut) {
    // Item numbers outside 1..48 are ignored without any message.
    if (itemNo < 1 || itemNo > 48) return;
    Enqueue(Text(handle, std::to_string(InvNo), "R", "M", std::to_string(itemNo), 0, timeOut, true));
}

void TKorvanInverter::ReadFunctionCode(TWindowHandle handle, const std::string& code, int timeOut) {
    // The first character of code is the group and the rest is the number, so "F03" sends group
    // "F" and number "03".
    Enqueue(Text(handle, std::to_string(InvNo), "R", code.substr(0, 1), code.size() > 1 ? code.substr(1) : "",
                 0, timeOut, true));
}

void TKorvanInverter::WriteFunctionCode(TWindowHandle handle, const std::string& code, int data,
                                        int timeOut, bool flag) {
    Enqueue(Text(handle, std::to_string(InvNo), "W", code.substr(0, 1), code.size() > 1 ? code.substr(1) : "",
                 data, timeOut, flag));
}

void TKorvanInverter::WriteFunctionCodeA(TWindowHandle handle, const std::string& code, int data,
                                         int timeOut) {
    Enqueue(Text(handle, std::to_string(InvNo), "A", code.substr(0, 1), code.size() > 1 ? code.substr(1) : "",
                 data, timeOut, true));
}

void TKorvanInverter::WriteCommandData(TWindowHandle handle, int itemNo, int data, int timeOut,
                                       bool broadcast) {
    // Only items 1..6 go to every station; "98" is the number a caller passes to ask for a
    // broadcast.
    const bool toAll = broadcast && itemNo >= 1 && itemNo <= 6;
    queue_.Put(Text(handle, toAll ? "98" : std::to_string(InvNo), "W", "S", std::to_string(itemNo),
                    data, timeOut, true));
    // A broadcast draws no reply, so the window gets its WM_INV_RESPONSE with result 2 here, at
    // once.
    if (toAll && windows_)
        windows_->PostMessage(handle, WM_INV_RESPONSE, static_cast<std::uint32_t>(data), 2);
    Send();
}

bool TKorvanInverter::SendNext() {
    // Nothing is sent while a reply is awaited (busy_) or while a handle is still current.
    if (!Trans || queue_.IsEmpty() || busy_ || currentHandle_ != 0) return false;
    const std::string text = queue_.Get();
    const vantel::CommandText c = vantel::ParseCommandText(text);
    if (c.Group.empty()) {
        if (OnMessage) OnMessage("null command!");
        return true;  // dropped; the commands behind it still go
    }
    currentCommand_ = text;
    if (Trans->Debug) AppendLog("InvSnd.Log", text);
    // An empty station field means this station.
    const int invNo = c.Broadcast()     ? vantel::kBroadcastInvNo
                      : c.InvNo.empty() ? InvNo
                                        : std::atoi(c.InvNo.c_str());
    currentHandle_ = c.Handle;
    // lastHandle_ outlives the exchange, so a later time-out can still be reported to a window.
    if (c.Handle != 0) lastHandle_ = c.Handle;
    if (!Trans->AddRequest(c.Command, c.Data, c.TimeOut, c.Number, c.Group, "", invNo)) {
        // The engine's queue is full: keep the command for the next attempt.
        queue_.InsertFirst(text);
        currentHandle_ = 0;
        return false;
    }
    if (c.Broadcast()) {
        currentHandle_ = 0;
        return true;
    }
    // busy_ stays set until TransmitReceive; returning false ends the Send loop.
    busy_ = true;
    return false;
}

void TKorvanInverter::ResendCurrent() {
    // With no current command, only the existing queue is tried again.
    if (!currentCommand_.empty()) queue_.InsertFirst(currentCommand_);
    Send();
}

int TKorvanInverter::GetMonitorValue(int itemNo) const {
    // Indexed by item number starting at 1; any item outside 1..48 returns 0.
    return itemNo >= 1 && itemNo <= 48 ? monitor_[itemNo] : 0;
}

int TKorvanInverter::GetCommandValue(int itemNo) const {
    return itemNo >= 1 && itemNo <= 20 ? command_[itemNo] : 0;
}

int TKorvanInverter::GetParamValue(const std::string& code) const {
    const std::string prefix = code + ",";
    for (const auto& line : Param)
        if (line.rfind(prefix, 0) == 0) return std::atoi(line.c_str() + prefix.size());
    return 0;
}

int TKorvanInverter::MonitorState(int itemNo) const {
    return itemNo >= 0 && itemNo <= 48 ? monitorState_[itemNo] : msNotRead;
}

void TKorvanInverter::SetMonitorState(int itemNo, int state) {
    if (itemNo >= 0 && itemNo <= 48) monitorState_[itemNo] = state;
}

void TKorvanInverter::ResetMonitorStates() { monitorState_.fill(msNotRead); }

void TKorvanInverter::TransmitReceive(TKorvanTransmit& e) {
    int result = 0;
    const bool err = e.Err();
    if (e.ErrTimeOut()) {
        // A time-out drops every queued command of this station, and result 0 goes to the last
        // window that asked.
        queue_.Clear();
        TimedOut = true;
        result = 0;
    } else {
        TimedOut = false;
        const int no = e.FuncNo;
        if (!e.CmdKind.empty() && e.CmdKind[0] == 'R') {
            if (e.FuncKind == "M") {
                if (no >= 1 && no <= 48) {
                    monitor_[no] = err ? 0 : e.Data;
                    // A refused read stores 0 and marks the item msRefused.
                    monitorState_[no] = err ? msRefused : msValid;
                }
                if (no == 9) MonitorSign9 = e.ExtraData;
                if (no == 35) MonitorSign35 = e.ExtraData;
            } else if (e.FuncKind == "S") {
                if (no >= 1 && no <= 20) command_[no] = err ? 0 : e.Data;
            } else {
                char group = e.FuncKind.empty() ? ' ' : e.FuncKind[0];
                // Groups '#' and '$' are filed under 'u' and 'n', so "#05" is stored as "u05".
                if (group == '#') group = 'u';
                if (group == '$') group = 'n';
                char code[16];
                std::snprintf(code, sizeof code, "%c%.2d", group, no);
                const std::string prefix = std::string(code) + ",";
                std::erase_if(Param, [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
                // The old line is removed even on error, so a refused read leaves no value. The
                // stored value is unsigned 16 bits, so -1 is stored as 65535.
                if (!err) Param.push_back(prefix + std::to_string(e.Data & 0xFFFF));
            }
            result = 1;
        } else {
            // On error a write reports the engine's Data; otherwise it reports 2.
            result = err ? e.Data : 2;
        }
    }
    if (e.Debug) {
        char line[96];
        std::snprintf(line, sizeof line, "%.6u:%.2d:%s%.2d_%.5d", currentHandle_, InvNo,
                      e.FuncKind.c_str(), e.FuncNo, e.Data);
        AppendLog("InvRcv.Log", line);
    }
    // A read or write with no handle is reported nowhere; only a time-out falls back to
    // lastHandle_.
    const TWindowHandle target = currentHandle_ != 0 ? currentHandle_ : (result == 0 ? lastHandle_ : 0);
    if (windows_ && target != 0) {
        const char group = e.FuncKind.empty() ? '\0' : e.FuncKind[0];
        windows_->PostMessage(target, WM_INV_RESPONSE, InvResponseWParam(group, e.FuncNo), result);
    }
    currentHandle_ = 0;
    busy_ = false;
    // After a result of 70 or more the queue is not advanced here; sending resumes on the next
    // Enqueue or ResendCurrent.
    if (result < 70) Send();
}

void TKorvanInverter::AppendLog(const char* file, const std::string& line) const {
    // If the file cannot be opened, the line is lost silently; each written line ends with CR LF.
    if (FILE* f = std::fopen(file, "ab")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fwrite("\r\n", 1, 2, f);
        std::fclose(f);
    }
}
