/*
 * Builds TReportData for the asked stations one at a time, each in three steps: ReadAll identifies
 * the model and reads the parameters, Maintenance reads the maintenance job's monitor items, and
 * Alarm fetches the alarm data through a TAlarmJob. BeginStep drops the previous step's link and
 * jobs in TImpl and makes fresh ones, so a late reply finds no handler. Replies arrive through
 * OnTransfer or the alarm link, but a step's end is taken up in Tick. ReadAllEnded,
 * MaintenanceEnded and AlarmEnded fill the current station's record and move on; a port failure
 * ends the whole run, a silent station only its own steps. Finish reads the journal for the
 * answering stations and sets the outcome.
 */
#include "jobs/ReportJob.h"

#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "jobs/AlarmJob.h"
#include "jobs/Journal.h"
#include "jobs/MaintenanceJob.h"
#include "jobs/ReadAllJob.h"
#include "jobs/StationAlarmLink.h"
#include "jobs/TransferLink.h"
#include "link/LineResults.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

namespace {

constexpr const char* kNm = "N\xEF\xBD\xA5m";  // "N･m", as the alarm window writes it

// Two-digit address from the zero-based index: invNo 4 gives "05".
std::string Address(int invNo) {
    char b[8];
    std::snprintf(b, sizeof b, "%.2d", invNo + 1);
    return b;
}

// The answer a command-line run gives: a time-out's question asks for a
// retry, which a report does not do; every other question is a notice.
int NoRetry(const TDecision& q) { return q.Buttons == TMsgButtons::OKCancel ? mrCancel : mrOK; }

}  // namespace

int TReportData::Found() const {
    int n = 0;
    for (const TReportStation& s : Stations) n += s.Answered ? 1 : 0;
    return n;
}

std::vector<TReportParam> ChangedFromDefault(const TKorvanSerFile* ser, const TKorvanCfgFile& cfg,
                                             const std::vector<std::string>& parameters) {
    // Parameter lines are "code,value"; a line without a comma is skipped, and for a repeated code
    // emplace keeps the first value.
    std::unordered_map<std::string, int> data;
    for (const std::string& line : parameters) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        data.emplace(line.substr(0, comma), vantel::ItemInt(std::string_view(line).substr(comma + 1)));
    }
    std::unordered_map<int, std::vector<std::string>> lists;
    // Each text list of ser is split once per call and cached; the returned pointers stay valid
    // because unordered_map elements do not move when others are added.
    const vantel::TTextListFn listFn = [ser, &lists](int n) -> const std::vector<std::string>* {
        auto it = lists.find(n);
        if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser, n)).first;
        return &it->second;
    };
    std::vector<TReportParam> out;
    for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
        const TParamRow& row = cfg.Row(i);
        const auto it = data.find(row.Code);
        if (it == data.end()) continue;
        // The editor's range of changed codes: the data differs from the
        // row's default number. Where the default depends on the drive
        // ("Drive rating"), its text stands for it, as the editor shows it.
        if (!vantel::DiffersFromDefault(it->second, row)) continue;
        // Only a numeric default (DefaultKind 1) is formatted like the value; any other kind shows
        // the row's default text.
        const bool numeric = row.DefaultKind == 1;
        out.push_back({row.Code, row.Name, vantel::ValueCellText(it->second, row, listFn),
                       numeric ? vantel::ValueCellText(row.Default, row, listFn) : row.DefaultText});
    }
    return out;
}

std::vector<TReportField> ReportLineOf(TSysData1& sys) {
    const TKorvanIniFile& ini = sys.KorvanIniFile1;
    const TTransmitInfo& t = ini.TransmitInfo;
    const std::vector<TReportField> timing = {{"Reply time", std::to_string(t.AnsInterval) + " ms"},
                                              {"Repetitions", std::to_string(t.Retry)}};
    std::vector<TReportField> out;
    if (ini.DemoMode) {
        out = {{"Link", "demo (built-in answers, no line)"}};
    } else {
        const std::string device = ini.PortDevicePath(t.PortNo);
        // The device is added only when known and different from the port name: port A on device B
        // prints "A (B)".
        out = {{"Port", device.empty() || device == t.PortNo ? t.PortNo : t.PortNo + " (" + device + ")"},
               {"Baud rate", t.Baudrate},
               {"Data bits", t.ByteSize},
               {"Parity", t.Parity},
               {"Stop bits", t.StopBit}};
    }
    out.insert(out.end(), timing.begin(), timing.end());
    return out;
}

struct TReportJob::TImpl {
    // A step's requests go out through a link of its own: a reply to an
    // earlier step, or an earlier station, has nowhere to go.
    std::unique_ptr<TStationTransferLink> transfer;
    std::unique_ptr<TReadAllJob> readAll;
    TMaintenanceJob maintenance;
    std::unique_ptr<TAlarmJob> alarm;
    std::unique_ptr<TStationAlarmLink> alarmLink;

    // Each job is reset before the link it was built on.
    void Drop() {
        readAll.reset();
        transfer.reset();
        alarm.reset();
        alarmLink.reset();
    }
};

TReportJob::TReportJob(TSysData1& sys, TInverters1& inverters, std::vector<int> invNos,
                       std::vector<TReportField> lineSettings)
    : sys_(sys), inverters_(inverters), impl_(std::make_unique<TImpl>()) {
    data_.Asked = std::move(invNos);
    data_.Line = std::move(lineSettings);
}

TReportJob::~TReportJob() { impl_->Drop(); }

// -1 before Start, after the run ends, or once index_ is past the list.
int TReportJob::Current() const {
    return Phase() == TPhase::Running && index_ < data_.Asked.size() ? data_.Asked[index_] : -1;
}

// Valid only after BeginStation has pushed the current station's record; every step fills that
// last record.
TReportStation& TReportJob::Station() { return data_.Stations.back(); }

void TReportJob::Start() {
    ClearOutcome();
    data_.Stations.clear();
    index_ = 0;
    portFailed_ = false;
    SetPhase(TPhase::Running);
    // An empty list finishes at once as Done with no stations.
    if (data_.Asked.empty()) {
        Finish();
        return;
    }
    BeginStation();
}

void TReportJob::BeginStation() {
    const int invNo = data_.Asked[index_];
    TReportStation st;
    st.InvNo = invNo;
    const TConnectInfo& ci = sys_.KorvanIniFile1.ConnectInfo;
    // invNo must be a valid index of the station list's comments.
    st.Comment = ci.Comment[static_cast<std::size_t>(invNo)];
    data_.Stations.push_back(std::move(st));
    SetProgress(static_cast<int>(index_), static_cast<int>(data_.Asked.size()));
    BeginStep(TStep::ReadAll);
}

void TReportJob::BeginStep(TStep step) {
    step_ = step;
    // Ends the previous step's link and jobs first, so their late replies reach no handler.
    impl_->Drop();
    const int invNo = data_.Asked[index_];
    const int reply = sys_.KorvanIniFile1.TransmitInfo.AnsInterval;
    switch (step) {
    case TStep::ReadAll:
        SetStatusText("station " + Address(invNo) + ": parameters");
        impl_->transfer = std::make_unique<TStationTransferLink>(inverters_, nullptr);
        impl_->readAll = std::make_unique<TReadAllJob>(sys_, *impl_->transfer);
        impl_->transfer->SetHandler([this](std::uint32_t w, std::int32_t l) { OnTransfer(w, l); });
        impl_->readAll->StartRead(invNo);
        break;
    case TStep::Maintenance: {
        SetStatusText("station " + Address(invNo) + ": maintenance");
        impl_->transfer = std::make_unique<TStationTransferLink>(inverters_, nullptr);
        impl_->transfer->SetHandler([this](std::uint32_t w, std::int32_t l) { OnTransfer(w, l); });
        const TReportStation& st = Station();
        const auto ser = sys_.GetSerFile(st.InvType, st.Capacity, st.RomVer);
        impl_->maintenance.Clear();
        impl_->maintenance.ApplyModel(ser.get());
        maintenanceFailed_ = false;
        const std::vector<int> items = impl_->maintenance.Items();
        // pending_ counts outstanding monitor reads: OnTransfer counts replies down and Tick ends
        // the step at 0. An empty item list gives 0, so the next tick ends the step as answered.
        pending_ = static_cast<int>(items.size());
        for (int item : items) impl_->transfer->ReadMonitor(invNo, item, reply);
        break;
    }
    case TStep::Alarm: {
        SetStatusText("station " + Address(invNo) + ": alarm history");
        bool listed = false;
        // As in the alarm window, the station must be in the connected list; otherwise the step
        // ends with a note and the next station begins.
        for (const auto& e : sys_.ConnectedStations()) listed = listed || e.index == invNo;
        if (!listed) {
            AlarmEnded("the station is not in the station list");
            return;
        }
        // The link's stop callback restarts the alarm job's waiting poll, if the job still exists.
        impl_->alarmLink = std::make_unique<TStationAlarmLink>(inverters_, [this] {
            if (impl_->alarm) impl_->alarm->StopOperation();
        });
        impl_->alarm = std::make_unique<TAlarmJob>(sys_, *impl_->alarmLink);
        impl_->alarmLink->OnResponse = [this](std::uint32_t w, std::int32_t l) {
            if (impl_->alarm) impl_->alarm->OnResponse(w, l);
        };
        impl_->alarm->OpenStation(invNo);
        impl_->alarm->Show();
        // Starts the time bound that Tick applies to this step.
        alarmSince_ = now_;
        break;
    }
    }
    Changed();
}

void TReportJob::OnTransfer(std::uint32_t wParam, std::int32_t lParam) {
    if (Phase() != TPhase::Running) return;
    if (step_ == TStep::ReadAll) {
        if (impl_->readAll) impl_->readAll->OnResponse(wParam, lParam);
        return;  // the read's end is taken up on the next tick
    }
    // Replies after pending_ reached 0 or below are ignored. lParam 0 or PortFailed marks the step
    // failed, and only PortFailed also ends the run in MaintenanceEnded.
    if (step_ != TStep::Maintenance || pending_ <= 0) return;
    if (lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) portFailed_ = true;
    if (lParam == 0 || lParam == static_cast<std::int32_t>(vantel::TLineResult::PortFailed)) maintenanceFailed_ = true;
    --pending_;  // the last one is taken up on the next tick, outside the link's delivery
}

void TReportJob::Tick(std::int64_t nowMs) {
    now_ = nowMs;
    if (Phase() != TPhase::Running) return;
    if (step_ == TStep::ReadAll && impl_->readAll) {
        TReadAllJob& r = *impl_->readAll;
        if (r.NeedsDecision())
            SettleDecisions(r, [this](bool hold) { impl_->transfer->SetSuspend(hold); }, NoRetry);
        // A read that finished, or fell back to Idle, is taken up here rather than inside the
        // reply's delivery.
        if (r.Finished() || r.Phase() == TPhase::Idle) ReadAllEnded();
        return;
    }
    if (step_ == TStep::Maintenance && impl_->transfer && pending_ == 0) {
        // -1 stops a second end, and makes OnTransfer drop any further reply.
        pending_ = -1;
        MaintenanceEnded(!maintenanceFailed_);
        return;
    }
    if (step_ == TStep::Alarm && impl_->alarm) {
        TAlarmJob& a = *impl_->alarm;
        if (a.NeedsDecision()) {
            // The text is kept before settling. The loop folds each "\n\r" into ": " and drops any
            // other CR or LF, so "A\n\rB" becomes the note "A: B".
            const std::string why = a.Question().Text;
            SettleDecisions(a, [this](bool hold) { impl_->alarmLink->SetSuspend(hold); }, NoRetry);
            std::string line;
            for (std::size_t i = 0; i < why.size(); ++i) {
                if (why[i] == '\n' && i + 1 < why.size() && why[i + 1] == '\r') {
                    line += ": ";
                    ++i;
                } else if (why[i] != '\r' && why[i] != '\n') {
                    line += why[i];
                }
            }
            AlarmEnded(line);
            return;
        }
        a.Tick(nowMs);
        // Two displays by the alarm job count as the alarm data fetched; it is copied then.
        if (a.Displays() >= 2) {
            Station().Alarm = a.Data();
            Station().AlarmRead = true;
            AlarmEnded("");
            return;
        }
        // The alarm window polls for ever; a report waits as long as a
        // station may take for the identification and one fetch, with
        // every repetition.
        const std::int64_t bound =
            static_cast<std::int64_t>(sys_.KorvanIniFile1.TransmitInfo.AnsInterval + 50) *
                (std::max(0, sys_.KorvanIniFile1.TransmitInfo.Retry) + 1) * 60 + 5000;
        // Reply time 100 ms and Retry 2 give (100+50)*3*60+5000 = 32000 ms; a negative Retry
        // counts as 0.
        if (alarmSince_ >= 0 && nowMs - alarmSince_ > bound) AlarmEnded(vantel::kTimeOutText);
    }
}

void TReportJob::ReadAllEnded() {
    TReadAllJob& r = *impl_->readAll;
    TReportStation& st = Station();
    const TJobResult& out = r.Outcome();
    const TManagement& m = r.Dat().Management;
    // A port failure ends the whole report at once, and the stations after this one get no record.
    if (out.Is(TJobResult::TKind::PortFailed)) {
        portFailed_ = true;
        Finish();
        return;
    }
    // A time-out, or a type and capacity both 0, counts as no answer: the station keeps a record
    // with a note and its other steps are skipped.
    if (out.Is(TJobResult::TKind::TimedOut) || (m.InvType == 0 && m.Capacity == 0)) {
        st.Answered = false;
        st.Notes.push_back("did not answer");
        NextStation();
        return;
    }
    st.Answered = true;
    st.InvType = m.InvType;
    st.Capacity = m.Capacity;
    st.RomVer = m.RomVer;
    st.ModelName = sys_.FormatInvTypeName(m.InvType, m.Capacity, m.RomVer);
    const auto ser = sys_.GetSerFile(m.InvType, m.Capacity, m.RomVer);
    // Capacity text and rated values are given only when the series file exists and knows the
    // capacity code.
    const int idx = ser ? ser->IndexOfCapacityCode(m.Capacity) : -1;
    st.Identification = {{"Station", Address(st.InvNo)}, {"Model", st.ModelName}};
    if (ser && idx >= 0) st.CapacityText = ser->CapacityText(idx);
    if (!st.CapacityText.empty()) st.Identification.push_back({"Capacity", st.CapacityText});
    char rom[16];
    // Five digits at least, zero-padded: 123 prints "00123".
    std::snprintf(rom, sizeof rom, "%.5u", static_cast<unsigned>(m.RomVer));
    st.Identification.push_back({"ROM version", rom});
    if (!st.Comment.empty()) st.Identification.push_back({"Comment", st.Comment});
    if (ser && idx >= 0) {
        st.Rated = {{"Rated current", std::to_string(ser->CurrentBase(idx)) + " A"},
                    {"Rated torque current", std::to_string(ser->TrqCurrentBase(idx)) + " A"},
                    {"Rated torque", std::to_string(ser->TrqBase(idx)) + " " + kNm},
                    {"Rated motor output", std::to_string(ser->MotorBase(idx)) + " kW"}};
    }
    // Changed parameters are listed only for a read that ended Done. Otherwise the note says why,
    // naming the first code of a local error that carries codes.
    if (r.Phase() == TPhase::Done) {
        st.Changed = ChangedFromDefault(ser.get(), r.Cfg(), r.Dat().Parameter);
        st.CodesRead = static_cast<int>(r.Dat().Parameter.size());
        st.LeftOut = r.LeftOut();
        st.Identification.push_back({"Parameters read", std::to_string(st.CodesRead)});
        if (!st.LeftOut.empty()) {
            std::string codes;
            for (const std::string& c : st.LeftOut) codes += (codes.empty() ? "" : " ") + c;
            st.Notes.push_back("Codes the station refused to read: " + codes);
        }
    } else {
        const std::string why = out.Is(TJobResult::TKind::LocalError) && !out.Codes.empty()
                                    ? "no parameter configuration file " + out.Codes.front()
                                    : out.Message.empty() ? std::string("the read stopped") : out.Message;
        st.Notes.push_back("Parameters not read: " + why);
    }
    // The maintenance step follows even when the parameters were not read.
    BeginStep(TStep::Maintenance);
}

void TReportJob::MaintenanceEnded(bool answered) {
    // Set by any maintenance reply that reported PortFailed.
    if (portFailed_) {
        Finish();
        return;
    }
    TReportStation& st = Station();
    if (!answered) {
        st.Notes.push_back(std::string("Maintenance data: ") + vantel::kTimeOutText);
    } else {
        TMaintenanceJob& mj = impl_->maintenance;
        const int invNo = st.InvNo;
        TStationTransferLink& link = *impl_->transfer;
        // Redraw takes the values the transfer link stored for this station, so that link must
        // still exist here.
        mj.Redraw([&link, invNo](int item) { return link.MonitorValue(invNo, item); },
                  [this](int type, int cap, int rom) {
                      return sys_.FormatInvTypeName(static_cast<std::uint16_t>(type),
                                                    static_cast<std::uint16_t>(cap), static_cast<std::uint16_t>(rom));
                  });
        for (int f = 0; f < kMaintenanceFields; ++f) {
            const auto field = static_cast<TMaintenanceField>(f);
            if (!mj.LabelEnabled(field)) continue;
            std::string text = mj.FieldText(field);
            // Leading spaces are stripped, and a text of only spaces becomes empty.
            const std::size_t b = text.find_first_not_of(' ');
            text = b == std::string::npos ? std::string() : text.substr(b);
            // A wear part says whether it is within its life, in words.
            const std::string life = mj.LifeStatement(field, link.MonitorValue(invNo, TMaintenanceJob::FieldItem(field)));
            if (!life.empty()) text = life;
            st.Maintenance.push_back({TMaintenanceJob::FieldCaption(field), text});
        }
    }
    // Leaves the maintenance step's link once the values are taken.
    BeginStep(TStep::Alarm);
}

void TReportJob::AlarmEnded(const std::string& note) {
    // An empty note means the alarm data was read.
    if (!note.empty()) Station().Notes.push_back("Alarm history: " + note);
    if (impl_->alarm) impl_->alarm->Hide();
    alarmSince_ = -1;
    NextStation();
}

void TReportJob::NextStation() {
    impl_->Drop();
    ++index_;
    // Past the last station the run finishes.
    if (index_ >= data_.Asked.size()) {
        Finish();
        return;
    }
    BeginStation();
}

void TReportJob::SetJournal(std::string path, std::optional<std::int64_t> sinceMs,
                            std::optional<std::int64_t> untilMs, std::string periodText) {
    journalPath_ = std::move(path);
    journalSince_ = sinceMs;
    journalUntil_ = untilMs;
    data_.Period = std::move(periodText);
}

// Without SetJournal nothing is read. A missing file is no error: each answering station is marked
// read with no entries. A file that will not open sets JournalError and marks no station read.
void TReportJob::ReadJournal() {
    if (!journalPath_) return;
    data_.JournalPath = *journalPath_;
    std::error_code ec;
    const bool exists = std::filesystem::exists(*journalPath_, ec);
    std::unique_ptr<TJournal> journal;
    if (exists) {
        journal = std::make_unique<TJournal>(*journalPath_);
        if (!journal->IsOpen()) {
            data_.JournalError = journal->Error();
            return;
        }
    }
    for (TReportStation& st : data_.Stations) {
        if (!st.Answered) continue;
        st.JournalRead = true;
        if (!journal) continue;  // no journal yet: nothing was ever written
        TJournalFilter filter;
        // The journal numbers stations by address, InvNo + 1.
        filter.Station = st.InvNo + 1;
        filter.SinceMs = journalSince_;
        filter.UntilMs = journalUntil_;
        std::string error;
        const std::vector<TJournalEntry> entries = journal->List(filter, &error);
        // A listing error leaves only this station unread; JournalError keeps the latest such
        // error.
        if (!error.empty()) {
            st.JournalRead = false;
            data_.JournalError = error;
            continue;
        }
        for (const TJournalEntry& e : entries)
            st.Journal.push_back({e.Time, e.User + (e.Host.empty() ? "" : "@" + e.Host), e.Code, e.OldText, e.NewText,
                                  TJournal::ResultText(e)});
    }
}

void TReportJob::Finish() {
    impl_->Drop();
    // After a port failure the journal is skipped, and the outcome is PortFailed with the status
    // text left as it was.
    if (!portFailed_) ReadJournal();
    SetProgress(static_cast<int>(data_.Asked.size()), static_cast<int>(data_.Asked.size()));
    TJobResult r{TJobResult::TKind::Done};
    if (portFailed_) {
        r.Kind = TJobResult::TKind::PortFailed;
        SetOutcome(r);
        SetPhase(TPhase::Failed);
        return;
    }
    // Done unless a station did not answer; otherwise TimedOut names the first silent station.
    for (const TReportStation& s : data_.Stations)
        if (!s.Answered) {
            r.Kind = TJobResult::TKind::TimedOut;
            r.InvNo = s.InvNo;
            r.Message = vantel::kTimeOutText;
            break;
        }
    SetOutcome(r);
    SetStatusText("");
    SetPhase(TPhase::Done);
}

void TReportJob::Cancel() {
    // Cancelling after the run ended changes nothing. Otherwise the read-all job is cancelled and
    // the alarm job hidden before the step objects are dropped.
    if (Finished()) return;
    if (impl_->readAll) impl_->readAll->Cancel();
    if (impl_->alarm) impl_->alarm->Hide();
    impl_->Drop();
    SetOutcome({TJobResult::TKind::Cancelled});
    SetPhase(TPhase::Cancelled);
}
