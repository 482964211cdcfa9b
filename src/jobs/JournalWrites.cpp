/*
 * Turns one write into a change-journal entry and adds entries to the journal. TJournalFormat
 * renders raw values through vantel::ValueCellText, using either a caller's list function or lists
 * it splits from a series file on first use. JournalEntryOf stamps the time, copies the target,
 * and formats the old and new values with that format. JournalTargetOf finds the station's model,
 * and TJournalKeeper opens the journal with its first entries and reports only its first failure.
 */
#include "jobs/JournalWrites.h"

#include <chrono>

#include "link/Inverters1.h"
#include "link/KorvanInverter.h"
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"
#include "model/SysData1.h"

TJournalFormat::TJournalFormat(std::shared_ptr<const TKorvanSerFile> ser) : ser_(std::move(ser)) {}

TJournalFormat::TJournalFormat(vantel::TTextListFn lists) : lists_(std::move(lists)) {}

// A given list function wins; otherwise each list number is split once and kept in split_, whose
// map nodes stay in place as more are added, so the returned pointer stays valid.
std::string TJournalFormat::Text(int raw, const TParamRow& row) const {
    if (lists_) return vantel::ValueCellText(raw, row, lists_);
    const vantel::TTextListFn lists = [this](int n) {
        auto it = split_.find(n);
        if (it == split_.end()) it = split_.emplace(n, vantel::SplitTextList(ser_.get(), n)).first;
        return &it->second;
    };
    return vantel::ValueCellText(raw, row, lists);
}

TJournalEntry JournalEntryOf(const TJournalTarget& target, const std::string& code, const TParamRow* row,
                             const TJournalFormat& format, std::optional<int> oldRaw, int newRaw,
                             TJournalEntry::TResult result, int refusalCode) {
    TJournalEntry e;
    e.TimeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
    e.Station = target.Station;
    e.InvType = target.InvType;
    e.Capacity = target.Capacity;
    e.RomVer = target.RomVer;
    e.Code = code;
    e.OldRaw = oldRaw;
    auto text = [&](int raw) { return row ? format.Text(raw, *row) : std::to_string(raw); };
    if (oldRaw) e.OldText = text(*oldRaw);
    e.NewRaw = newRaw;
    e.NewText = text(newRaw);
    // A station's title ends in a blank when it has no comment; the
    // source names it without.
    const std::size_t first = target.Source.find_first_not_of(" \t");
    e.Source = first == std::string::npos
                   ? std::string()
                   : target.Source.substr(first, target.Source.find_last_not_of(" \t") - first + 1);
    e.Result = result;
    e.RefusalCode = result == TJournalEntry::TResult::Refused ? refusalCode : 0;
    return e;
}

TJournalTarget JournalTargetOf(std::string source, int invNo, const TSysData1* sys, TInverters1* stations) {
    TJournalTarget t;
    t.Source = std::move(source);
    // invNo counts from 0 and the address from 1, so invNo 2 is station 3.
    t.Station = invNo + 1;
    const auto k = static_cast<std::size_t>(invNo);
    if (sys && invNo >= 0 && invNo < TConnectInfo::kStations && sys->KorvanIniFile1.ConnectInfo.InvType[k] != 0) {
        const TConnectInfo& ci = sys->KorvanIniFile1.ConnectInfo;
        t.InvType = ci.InvType[k];
        t.Capacity = ci.Capacity[k];
        t.RomVer = ci.RomVer[k];
        return t;
    }
    // Without a stored type, monitor items 23..25 give the model, each cut to its low 16 bits; an
    // item with no valid reading gives 0.
    if (TKorvanInverter* st = stations ? stations->GetStation(invNo) : nullptr) {
        auto item = [st](int n) {
            return st->MonitorState(n) == TKorvanInverter::msValid ? st->GetMonitorValue(n) & 0xFFFF : 0;
        };
        t.InvType = item(23);
        t.Capacity = item(24);
        t.RomVer = item(25);
    }
    return t;
}

TJournalKeeper::TJournalKeeper(std::string path) : path_(std::move(path)) {}

TJournalKeeper::~TJournalKeeper() = default;

bool TJournalKeeper::Keep(std::vector<TJournalEntry> entries) {
    // An empty batch succeeds without opening the journal, and a failing journal is tried again on
    // every later call.
    if (entries.empty()) return true;
    if (!journal_) journal_ = std::make_unique<TJournal>(path_);
    std::string why;
    if (journal_->AddAll(std::move(entries), &why)) return true;
    if (!failed_) {
        failed_ = true;
        if (OnFailure) OnFailure(why);
    }
    return false;
}
