#include "jobs/InvListJob.h"

#include <cstdio>

#include "jobs/DriveJob.h"
#include "link/LineResults.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

namespace {

std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

constexpr int kIdentificationItems[] = {23, 24, 25};
constexpr int kRefreshItems[] = {9, 11, 14};

bool IsIdentificationItem(int item) { return item >= 23 && item <= 25; }
bool IsRefreshItem(int item) { return item == 9 || item == 11 || item == 14; }

}  // namespace

const char* TInvListJob::ColumnTitle(int column) {
    static const char* const titles[kColumns] = {"No.", "Inverter", "Output frequency", "Output current",
                                                 "Operation status"};
    return column >= 0 && column < kColumns ? titles[column] : "";
}

TInvListJob::TInvListJob(TSysData1& sys, TInvListLink& link)
    : TMonitorJob(link, kRefreshMs), sys_(sys), link_(link) {}

int TInvListJob::AnsInterval() const { return sys_.KorvanIniFile1.TransmitInfo.AnsInterval; }

// --- texts ----------------------------------------------------------------------

std::string TInvListJob::FrequencyText(const std::string& sign, int m09) {
    return " " + sign + Format("%3.2f", (m09 & 0xFFFF) / 100.0) + "Hz";
}

std::string TInvListJob::CurrentText(int m11, bool realData, int ratedCurrent) {
    const int v = m11 & 0xFFFF;
    if (realData) return " " + Format("%3.2f", v / 10000.0 * ratedCurrent) + "A";
    return " " + Format("%3.2f", v / 100.0) + "%";
}

std::string TInvListJob::StatusText(std::uint16_t m14) {
    // The drive window words the status the same way, behind one more blank.
    return TDriveJob::OperationStatusText(m14).substr(1);
}

// --- window -----------------------------------------------------------------------

void TInvListJob::Show() {
    visible_ = true;
    link_.RetryPort();
    SetPhase(TPhase::Running);
    RebuildStationList();
}

void TInvListJob::StopOperation() {
    BeginBatch();
    identifying_ = false;
    Changed();
}

void TInvListJob::StartOperation() {
    if (visible_) StartIdentification();
}

void TInvListJob::RebuildStationList() {
    rows_.clear();
    const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
    for (int i = 0; i < TConnectInfo::kStations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!ci.All && !ci.Chk[k]) continue;
        TRow r;
        r.InvNo = i;
        r.InvType = ci.InvType[k];
        r.Capacity = ci.Capacity[k];
        r.RomVer = ci.RomVer[k];
        r.Comment = ci.Comment[k];
        rows_.push_back(std::move(r));
    }
    if (visible_) StartIdentification();
    Changed();
}

void TInvListJob::Read(int invNo, int item) {
    ++pending_;
    link_.ReadMonitor(invNo, item, AnsInterval());
}

void TInvListJob::StartIdentification() {
    BeginBatch();
    identifying_ = !rows_.empty();
    for (const TRow& r : rows_)
        for (int item : kIdentificationItems) Read(r.InvNo, item);
    Changed();
}

TInvListJob::TOpen TInvListJob::WindowForRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return TOpen::None;
    return rows_[static_cast<std::size_t>(row)].Text[ColStatus].rfind("ALM", 0) == 0 ? TOpen::Alarm : TOpen::Drive;
}

// --- timer and replies ---------------------------------------------------------------

void TInvListJob::Tick(std::int64_t nowMs) {
    if (nextRefresh_ < 0) nextRefresh_ = nowMs + kRefreshMs;
    if (nowMs < nextRefresh_) return;
    // A periodic timer: events that fall while one is handled are not queued.
    while (nextRefresh_ <= nowMs) nextRefresh_ += kRefreshMs;
    RefreshTimer();
}

// The list keeps its own timer rule (Tick): a refresh that falls due while
// one is in flight is skipped, not started late.
bool TInvListJob::PollBatch() {
    const bool before = waiting_;
    RefreshTimer();
    return !before && waiting_;
}

void TInvListJob::RefreshTimer() {
    // The busy rule: one refresh in flight at a time, none while the model
    // names are read (their replies would be counted as the refresh's).
    if (!timerOn_ || rows_.empty() || !visible_ || waiting_ || identifying_ || NeedsDecision()) return;
    waiting_ = true;
    for (const TRow& r : rows_)
        for (int item : kRefreshItems) Read(r.InvNo, item);
}

void TInvListJob::OnResponse(std::uint32_t wParam, std::int32_t lParam) {
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) {
        // Sending is held: the batch in flight will never be answered, and
        // the busy rule would keep the list waiting for it for good. The
        // station set has told the user; showing the list again retries.
        if (!waiting_ && !identifying_) return;
        BeginBatch();
        identifying_ = false;
        Changed();
        return;
    }
    const int item = static_cast<int>(wParam & 0xFFFF);
    // Replies of a batch that a communication reset dropped, or of the other
    // kind of batch, are not this batch's.
    const bool ours = (identifying_ && IsIdentificationItem(item)) || (waiting_ && IsRefreshItem(item));
    if (!ours) return;
    if (pending_ > 0) --pending_;
    if (lParam == 0) {
        // The station dropped its queue; the question's reset starts over.
        if (visible_ && !NeedsDecision()) TimeOut();
        return;
    }
    if (lParam > 70) {
        if (!NeedsDecision()) Refused(lParam);
        return;
    }
    if (pending_ > 0) return;
    if (identifying_) {
        FinishIdentification();
    } else {
        FinishRefresh();
    }
}

void TInvListJob::FinishIdentification() {
    for (TRow& r : rows_) {
        const auto type = static_cast<std::uint16_t>(link_.MonitorValue(r.InvNo, 23) & 0xFFFF);
        const auto cap = static_cast<std::uint16_t>(link_.MonitorValue(r.InvNo, 24) & 0xFFFF);
        const auto rom = static_cast<std::uint16_t>(link_.MonitorValue(r.InvNo, 25) & 0xFFFF);
        char no[16];
        std::snprintf(no, sizeof no, "%.2d", r.InvNo + 1);
        r.Text[ColNo] = no;
        r.ReportedType = type;
        r.ReportedCapacity = cap;
        r.ReportedRom = rom;
        r.Model = sys_.FormatInvTypeName(type, cap, rom);
        r.Text[ColInverter] = r.Model + " " + r.Comment;
        r.RatedCurrent = 0;
        if (const auto ser = sys_.GetSerFile(type, cap, rom))
            r.RatedCurrent = ser->CurrentBase(ser->IndexOfCapacityCode(cap));
    }
    identifying_ = false;
    waiting_ = false;
    pending_ = 0;
    ++identifications_;
    Changed();
}

void TInvListJob::FinishRefresh() {
    const bool real = sys_.KorvanIniFile1.RealData;
    for (TRow& r : rows_) {
        r.Text[ColFrequency] = FrequencyText(link_.MonitorSign9(r.InvNo), link_.MonitorValue(r.InvNo, 9));
        r.Text[ColCurrent] = CurrentText(link_.MonitorValue(r.InvNo, 11), real, r.RatedCurrent);
        r.Text[ColStatus] = StatusText(static_cast<std::uint16_t>(link_.MonitorValue(r.InvNo, 14) & 0xFFFF));
    }
    waiting_ = false;
    ++refreshes_;
    Changed();
}

void TInvListJob::TimeOut() {
    timedOutInvNo_ = -1;
    for (const TRow& r : rows_)
        if (link_.TimedOut(r.InvNo)) {
            timedOutInvNo_ = r.InvNo;
            break;
        }
    // The rest of the batch is void: nothing of it may arrive behind the box.
    BeginBatch();
    Ask({"Error", vantel::TimeOutRetryText(), TMsgButtons::OKCancel, true, TDecisionKind::TimedOut,
         timedOutInvNo_},
        [this](int answer) {
            if (answer == mrCancel) Escape();
            link_.CancelRunningOperations();
            link_.RequestPortClose();
        },
        [this] {
            // A list the user hid stays quiet.
            if (visible_) StartIdentification();
        });
}

void TInvListJob::Refused(int code) {
    BeginBatch();
    identifying_ = false;
    Ask({"Error", vantel::LineResultText(code, vantel::TTextFamily::InverterList), TMsgButtons::OK, true,
         TDecisionKind::Refused},
        {},
        [this] { link_.CancelRunningOperations(); });
}
