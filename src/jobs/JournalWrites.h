#pragma once
// The change journal's entries for the writes of the change dialog, write
// all and vantel-cli: one place that turns "this code got this value on that
// station" into an entry, with the values shown as the editor's grid shows
// them (the one value codec), and one keeper that adds them and says once
// when the journal cannot be kept. The writers never format a value
// themselves, and a journal that fails never stops a write.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/Journal.h"
#include "model/ValueCodec.h"

class TKorvanSerFile;
class TSysData1;
class TInverters1;
struct TParamRow;

// What every code of one write shares: where it came from and the station
// it went to.
struct TJournalTarget {
    std::string Source;  // "change dialog", "write all (select) Pump.prm", the command line
    int Station = 0;     // address 1..31
    int InvType = 0, Capacity = 0, RomVer = 0;  // 0: not known
};

// Value texts as the editor's grid shows them, with a series file's value
// lists (each split once).
class TJournalFormat {
public:
    explicit TJournalFormat(std::shared_ptr<const TKorvanSerFile> ser = nullptr);
    // The lists of another owner (the change dialog's series file).
    explicit TJournalFormat(vantel::TTextListFn lists);
    std::string Text(int raw, const TParamRow& row) const;

private:
    std::shared_ptr<const TKorvanSerFile> ser_;
    vantel::TTextListFn lists_;
    mutable std::map<int, std::vector<std::string>> split_;
};

// One write of row's code to target. row null: a code without a definition
// (vantel-cli set of a station whose model is not known): its values are
// shown as decimals. TimeMs is now.
TJournalEntry JournalEntryOf(const TJournalTarget& target, const std::string& code, const TParamRow* row,
                             const TJournalFormat& format, std::optional<int> oldRaw, int newRaw,
                             TJournalEntry::TResult result, int refusalCode = 0);

// The station's model for an entry: what detection stored in the settings,
// else what the station told in this run (monitor items 23..25 read), else
// 0. Either source may be null.
TJournalTarget JournalTargetOf(std::string source, int invNo, const TSysData1* sys, TInverters1* stations);

// Adds entries to one journal. The first failure is told once, through
// OnFailure; later ones are still tried, and silent.
class TJournalKeeper {
public:
    // The journal is opened at the first entry, not before.
    explicit TJournalKeeper(std::string path = TJournal::DefaultPath());
    ~TJournalKeeper();

    bool Keep(std::vector<TJournalEntry> entries);
    std::function<void(const std::string& reason)> OnFailure;
    bool Failed() const { return failed_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TJournal> journal_;
    bool failed_ = false;
};
