#pragma once
// The change journal: one entry for every parameter write that reached (or
// was meant to reach) a station, kept in one SQLite database per user so the
// desktop program and several vantel-cli runs can add entries at the same
// time. Asking "who changed F07 on drive 3, and from what?" is a query here.
//
// A journal that cannot be kept (damaged, locked, unwritable) never stops a
// write to a station: Add reports the failure and the caller tells the user.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TJournalEntry {
    enum class TResult {
        Accepted,   // the station took the value
        Refused,    // the station refused it: RefusalCode (71..81)
        NotSent,    // the run stopped before this code went out
        NoAnswer,   // sent, but the station did not answer: it may or may not hold the value
    };

    std::int64_t Id = 0;        // given by the database; 0 before Add
    std::int64_t TimeMs = 0;    // UTC, milliseconds since 1970
    std::string Time;           // ISO 8601 local time with offset, "2026-12-13T19:40:02.125+01:00"
    std::string User;
    std::string Host;
    std::string Program;        // "vantel" or "vantel-cli"
    std::string Version;
    int Station = 0;            // address 1..31
    int InvType = 0;            // the station's model: type, capacity, ROM version
    int Capacity = 0;
    int RomVer = 0;
    std::string Code;           // "F07", "S05"
    std::optional<int> OldRaw;  // empty when the old value is not known
    std::string OldText;        // as the editor shows it ("" when not known)
    int NewRaw = 0;
    std::string NewText;
    std::string Source;         // "change dialog", "write all (Changed) Conveyor2.prm", "vantel-cli set 3 F07=10"
    TResult Result = TResult::Accepted;
    int RefusalCode = 0;
};

struct TJournalFilter {
    std::optional<int> Station;
    std::optional<std::string> Code;     // exact, case-insensitive ("f07" finds "F07")
    std::optional<std::int64_t> SinceMs; // TimeMs >= SinceMs
    std::optional<std::int64_t> UntilMs; // TimeMs <  UntilMs
    std::optional<std::int64_t> AfterId; // Id > AfterId: what was added since an earlier list
};

class TJournal {
public:
    // The user's journal: $XDG_DATA_HOME/vantel/journal.sqlite3 (when set and
    // absolute), else ~/.local/share/vantel/journal.sqlite3.
    static std::string DefaultPath();

    // Opens (and makes, with its folder) the database at path. Never throws;
    // a journal that cannot be opened reports it through Error() and every
    // Add fails with a reason.
    explicit TJournal(std::string path);
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    const std::string& Path() const;
    bool IsOpen() const;
    const std::string& Error() const;

    // Adds entries in one transaction; fills Time/User/Host/Program/Version
    // when left empty and TimeMs when 0. False with *error set when the
    // journal could not keep them.
    bool Add(TJournalEntry entry, std::string* error = nullptr);
    bool AddAll(std::vector<TJournalEntry> entries, std::string* error = nullptr);

    // Entries matching filter, oldest first.
    std::vector<TJournalEntry> List(const TJournalFilter& filter, std::string* error = nullptr) const;

    // Text of a result: "accepted", "refused 72", "not sent", "no answer".
    static std::string ResultText(const TJournalEntry& e);

    // The journal's time text of a moment: local time with its offset,
    // "2026-12-13T19:40:02.125+01:00" (vantel::IsoLocalTime).
    static std::string TimeText(std::int64_t timeMs);
    // A filter bound typed by the user: "YYYY-MM-DD" or
    // "YYYY-MM-DDTHH:MM[:SS[.mmm]]" (a blank may stand for the T), in local
    // time unless an offset follows the time ("+01:00", "-03:30", "Z"), so
    // a time copied from the journal's own text means that moment. With
    // end the bound is the end of what was typed: a date the end of that
    // day, a minute or a second its end, so "--until 2026-12-13" keeps the
    // whole 13th and "until 23:29:23" keeps 23:29:23.691. Empty when the
    // text is not such a time.
    static std::optional<std::int64_t> ParseTime(const std::string& text, bool end = false);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};
