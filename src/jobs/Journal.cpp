/*
 * Records parameter writes in a SQLite journal that several programs can share. TImpl opens the
 * file, making its folders if needed, switches it to WAL and checks or creates the layout under
 * one write lock, then prepares one insert statement that every later add reuses. AddAll stores a
 * batch in one transaction and fills empty fields with defaults such as the current time, user,
 * host, program name and version. List builds a query from only the filter conditions that are
 * set. ParseTime turns typed times into the millisecond bounds that List compares against. A
 * journal that failed to open is opened again on the next Add or List.
 */
#include "jobs/Journal.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/TimeText.h"

#ifndef VANTEL_VERSION
// Builds without a version define store an empty version text; the column is NOT NULL, so a text
// is always bound.
#define VANTEL_VERSION ""
#endif

extern char* program_invocation_short_name;  // glibc: the name the program was started by

namespace {

// The layout this program writes and reads. A database of a higher version
// was written by a newer program: it is left alone, never "repaired".
constexpr int kSchemaVersion = 1;

// How long an Add waits for another program that holds the write lock. A
// commit takes well under a millisecond, so only a program stopped with the
// lock held makes anyone wait this long.
constexpr int kBusyTimeoutMs = 2000;

// IF NOT EXISTS lets the script run on a journal that already has the table. With NOCASE on code,
// a filter of "f20" finds "F20". Each index leads with a filter column and ends with time_ms,
// which fits List's conditions and its ORDER BY.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS entries("
    " id INTEGER PRIMARY KEY,"
    " time_ms INTEGER NOT NULL,"
    " time TEXT NOT NULL,"
    " user TEXT NOT NULL,"
    " host TEXT NOT NULL,"
    " program TEXT NOT NULL,"
    " version TEXT NOT NULL,"
    " station INTEGER NOT NULL,"
    " inv_type INTEGER NOT NULL,"
    " capacity INTEGER NOT NULL,"
    " rom_ver INTEGER NOT NULL,"
    " code TEXT NOT NULL COLLATE NOCASE,"
    " old_raw INTEGER,"
    " old_text TEXT NOT NULL,"
    " new_raw INTEGER NOT NULL,"
    " new_text TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " refusal INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS entries_time ON entries(time_ms);"
    "CREATE INDEX IF NOT EXISTS entries_station ON entries(station, time_ms);"
    "CREATE INDEX IF NOT EXISTS entries_code ON entries(code, time_ms);";

// This order fixes List's column numbers 0..18. The insert uses the same list after its first four
// characters ("id, "), so its 18 placeholders match bind positions 1..18 and SQLite assigns the
// id.
const char* const kColumns =
    "id, time_ms, time, user, host, program, version, station, inv_type, capacity, rom_ver, code,"
    " old_raw, old_text, new_raw, new_text, source, result, refusal";

// The return after the switch covers values outside the enumeration.
const char* ResultName(TJournalEntry::TResult r) {
    switch (r) {
        case TJournalEntry::TResult::Accepted: return "accepted";
        case TJournalEntry::TResult::Refused: return "refused";
        case TJournalEntry::TResult::NotSent: return "not sent";
        case TJournalEntry::TResult::NoAnswer: return "no answer";
    }
    return "accepted";
}

// Any text that does not match, including "accepted", reads back as Accepted.
TJournalEntry::TResult ResultOf(const std::string& name) {
    if (name == "refused") return TJournalEntry::TResult::Refused;
    if (name == "not sent") return TJournalEntry::TResult::NotSent;
    if (name == "no answer") return TJournalEntry::TResult::NoAnswer;
    return TJournalEntry::TResult::Accepted;
}

std::string UserName() {
    // getpwuid_r: journals are opened from more than one thread.
    passwd pwd{};
    passwd* pw = nullptr;
    // If the lookup fails or finds no name, the USER variable is used, and "?" when that is also
    // empty.
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pwd, buf.data(), buf.size(), &pw) == 0 && pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "?";
}

std::string HostName() {
    char buf[256] = {};
    // One byte is left over and the buffer is zeroed, so a truncated name still ends in NUL.
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "?";
    return buf;
}

// mkdir -p with the folder private to the user, like the rest of ~/.local/share.
bool MakeFolders(const std::string& path, std::string* error) {
    // The search starts at index 1 so a leading '/' makes no empty part. For "/a/b" it makes "/a"
    // and then "/a/b". EEXIST is accepted, so folders that already exist pass, and 0700 applies
    // only to folders made here.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

std::string Text(sqlite3_stmt* s, int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    // A NULL column yields an empty string.
    return t ? reinterpret_cast<const char*>(t) : std::string();
}

}  // namespace

std::string TJournal::TimeText(std::int64_t timeMs) { return vantel::IsoLocalTime(timeMs); }

// db and insert are both null while closed, and IsOpen tests db.
struct TJournal::TImpl {
    std::string path;
    std::string error;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string user, host;

    ~TImpl() { Close(); }

    void Close() {
        // The statement is finalized before its connection is closed. Both calls accept null, so
        // Close may run twice.
        sqlite3_finalize(insert);
        insert = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string DbError(const std::string& what) const {
        // A null handle only remains when SQLite could not allocate one, so no message can be read
        // from it.
        return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    }

    bool Exec(const char* sql, std::string* why) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        *why = msg ? msg : sqlite3_errmsg(db);
        sqlite3_free(msg);
        return false;
    }

    bool Open() {
        Close();
        const std::size_t slash = path.rfind('/');
        // A path without a folder part, or directly under "/", makes no folders.
        if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), &error)) return false;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = DbError("cannot open " + path);
            Close();
            return false;
        }
        // The busy timeout also covers the BEGIN IMMEDIATE in Migrate and AddAll.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        std::string why;
        // WAL: readers never block the writer, and each program's commit is
        // a short append. NORMAL sync loses at most the last commits on a
        // power cut, never the database.
        if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", &why) || !Migrate(&why)) {
            error = "cannot use " + path + ": " + why;
            Close();
            return false;
        }
        // PERSISTENT tells SQLite the statement is kept for the connection's lifetime, since every
        // AddAll reuses it.
        const std::string sql = std::string("INSERT INTO entries(") + (kColumns + 4) +
                                ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK) {
            error = DbError("cannot use " + path);
            Close();
            return false;
        }
        error.clear();
        return true;
    }

    // Makes the tables of a new journal; refuses one of a newer layout.
    bool Migrate(std::string* why) {
        // The version check and the table creation run under one write lock. A second program
        // opening the same new journal waits, then sees the version already set.
        if (!Exec("BEGIN IMMEDIATE", why)) return false;
        sqlite3_stmt* s = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int(s, 0);
        else
            *why = sqlite3_errmsg(db);
        sqlite3_finalize(s);
        bool ok = version >= 0;
        if (ok && version > kSchemaVersion) {
            *why = "it was written by a newer version of Vantel (journal layout " + std::to_string(version) +
                   ", this version knows layout " + std::to_string(kSchemaVersion) + "); it is left unchanged";
            ok = false;
        }
        // A new database reports user_version 0, so it receives the tables and version 1.
        if (ok && version < kSchemaVersion) {
            ok = Exec(kSchema, why) &&
                 Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), why);
        }
        std::string ignored;
        if (ok) ok = Exec("COMMIT", why);
        // A failed commit is rolled back too, so no transaction is left open on the connection.
        if (!ok) Exec("ROLLBACK", &ignored);
        return ok;
    }
};

std::string TJournal::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is ignored; HOME is used first, then the password entry's home
    // folder.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home) base = home;
        else if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) base = pw->pw_dir;
        base += "/.local/share";
    }
    return base + "/vantel/journal.sqlite3";
}

// A failed open does not throw: IsOpen and Error report it, and the next Add or List tries again.
TJournal::TJournal(std::string path) : impl_(std::make_unique<TImpl>()) {
    impl_->path = std::move(path);
    impl_->user = UserName();
    impl_->host = HostName();
    impl_->Open();
}

TJournal::~TJournal() = default;

const std::string& TJournal::Path() const { return impl_->path; }
bool TJournal::IsOpen() const { return impl_->db != nullptr; }
const std::string& TJournal::Error() const { return impl_->error; }

bool TJournal::Add(TJournalEntry entry, std::string* error) {
    std::vector<TJournalEntry> one;
    one.push_back(std::move(entry));
    return AddAll(std::move(one), error);
}

bool TJournal::AddAll(std::vector<TJournalEntry> entries, std::string* error) {
    TImpl& d = *impl_;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A journal that could not be opened (locked at start, folder made
    // since) is tried again; one that is damaged fails again at once.
    if (!d.db && !d.Open()) return fail(d.error);
    // An empty batch returns true only after the open check, so an unusable journal still reports
    // its error.
    if (entries.empty()) return true;
    std::string why;
    // One transaction per batch: either every entry is stored or none.
    if (!d.Exec("BEGIN IMMEDIATE", &why)) return fail("cannot add to " + d.path + ": " + why);
    // Entries without their own time all share this one timestamp.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    for (const TJournalEntry& e : entries) {
        const std::int64_t timeMs = e.TimeMs != 0 ? e.TimeMs : now;
        // An empty field takes its default. SQLITE_TRANSIENT makes SQLite copy the text, because
        // the default may be a temporary such as the TimeText result.
        auto str = [&](int i, const std::string& s, const std::string& dflt) {
            const std::string& v = s.empty() ? dflt : s;
            sqlite3_bind_text(d.insert, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        };
        // Reset so the statement left over from the previous step can be bound and stepped again.
        sqlite3_reset(d.insert);
        sqlite3_bind_int64(d.insert, 1, timeMs);
        // The time text is computed only when the entry has none; otherwise the default is never
        // used.
        str(2, e.Time, e.Time.empty() ? TJournal::TimeText(timeMs) : std::string());
        str(3, e.User, d.user);
        str(4, e.Host, d.host);
        str(5, e.Program, program_invocation_short_name ? program_invocation_short_name : "");
        str(6, e.Version, VANTEL_VERSION);
        sqlite3_bind_int(d.insert, 7, e.Station);
        sqlite3_bind_int(d.insert, 8, e.InvType);
        sqlite3_bind_int(d.insert, 9, e.Capacity);
        sqlite3_bind_int(d.insert, 10, e.RomVer);
        str(11, e.Code, "");
        // An entry without an old value stores NULL, which List reads back as an empty OldRaw.
        if (e.OldRaw) sqlite3_bind_int(d.insert, 12, *e.OldRaw);
        else sqlite3_bind_null(d.insert, 12);
        str(13, e.OldText, "");
        sqlite3_bind_int(d.insert, 14, e.NewRaw);
        str(15, e.NewText, "");
        str(16, e.Source, "");
        str(17, ResultName(e.Result), "");
        sqlite3_bind_int(d.insert, 18, e.RefusalCode);
        if (sqlite3_step(d.insert) != SQLITE_DONE) {
            why = sqlite3_errmsg(d.db);
            // The statement is reset before the rollback so it no longer holds a pending step.
            sqlite3_reset(d.insert);
            std::string ignored;
            d.Exec("ROLLBACK", &ignored);
            return fail("cannot add to " + d.path + ": " + why);
        }
    }
    sqlite3_reset(d.insert);
    if (!d.Exec("COMMIT", &why)) {
        std::string ignored;
        d.Exec("ROLLBACK", &ignored);
        return fail("cannot add to " + d.path + ": " + why);
    }
    return true;
}

std::vector<TJournalEntry> TJournal::List(const TJournalFilter& filter, std::string* error) const {
    TImpl& d = *impl_;
    std::vector<TJournalEntry> out;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<TJournalEntry>();
    };
    if (!d.db && !d.Open()) return fail(d.error);
    // Only the conditions asked for, so that the station, code and time
    // indexes serve them.
    std::string sql = std::string("SELECT ") + kColumns + " FROM entries WHERE 1";
    if (filter.Station) sql += " AND station = ?1";
    if (filter.Code) sql += " AND code = ?2";
    if (filter.SinceMs) sql += " AND time_ms >= ?3";
    // The upper bound is exclusive. It pairs with ParseTime's end bounds, which give the first
    // millisecond after the typed unit.
    if (filter.UntilMs) sql += " AND time_ms < ?4";
    if (filter.AfterId) sql += " AND id > ?5";
    // Ordering by id after time_ms keeps entries with the same millisecond in the order they were
    // inserted.
    sql += " ORDER BY time_ms, id";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return fail(d.DbError("cannot read " + d.path));
    if (filter.Station) sqlite3_bind_int(s, 1, *filter.Station);
    if (filter.Code) sqlite3_bind_text(s, 2, filter.Code->c_str(), -1, SQLITE_TRANSIENT);
    if (filter.SinceMs) sqlite3_bind_int64(s, 3, *filter.SinceMs);
    if (filter.UntilMs) sqlite3_bind_int64(s, 4, *filter.UntilMs);
    if (filter.AfterId) sqlite3_bind_int64(s, 5, *filter.AfterId);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        TJournalEntry e;
        e.Id = sqlite3_column_int64(s, 0);
        e.TimeMs = sqlite3_column_int64(s, 1);
        e.Time = Text(s, 2);
        e.User = Text(s, 3);
        e.Host = Text(s, 4);
        e.Program = Text(s, 5);
        e.Version = Text(s, 6);
        e.Station = sqlite3_column_int(s, 7);
        e.InvType = sqlite3_column_int(s, 8);
        e.Capacity = sqlite3_column_int(s, 9);
        e.RomVer = sqlite3_column_int(s, 10);
        e.Code = Text(s, 11);
        if (sqlite3_column_type(s, 12) != SQLITE_NULL) e.OldRaw = sqlite3_column_int(s, 12);
        e.OldText = Text(s, 13);
        e.NewRaw = sqlite3_column_int(s, 14);
        e.NewText = Text(s, 15);
        e.Source = Text(s, 16);
        e.Result = ResultOf(Text(s, 17));
        e.RefusalCode = sqlite3_column_int(s, 18);
        out.push_back(std::move(e));
    }
    // A step that fails partway discards the rows already read and returns an empty list with the
    // error.
    if (rc != SQLITE_DONE) {
        const std::string why = d.DbError("cannot read " + d.path);
        sqlite3_finalize(s);
        return fail(why);
    }
    sqlite3_finalize(s);
    return out;
}

// Accepts a date, optionally followed by 'T' or a space with HH:MM, then optional :SS and .mmm,
// then an optional Z or ±HH:MM. Without an offset the time is local.
std::optional<std::int64_t> TJournal::ParseTime(const std::string& text, bool end) {
    const auto digits = [&text](std::size_t at, std::size_t n, int* value) {
        if (at + n > text.size()) return false;
        int v = 0;
        for (std::size_t k = at; k < at + n; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            v = v * 10 + (text[k] - '0');
        }
        *value = v;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    // The length check comes before text[4] and text[7] are read; the four digits before it
    // guarantee at least four characters.
    if (!digits(0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, &mo) || text[7] != '-' ||
        !digits(8, 2, &d))
        return std::nullopt;
    // The length of what was typed last: a bound at its end covers it whole.
    std::int64_t unitMs = 0;  // 0: a day
    std::size_t p = 10;
    std::optional<int> offsetMinutes;
    if (p < text.size()) {
        if (text[p] != 'T' && text[p] != ' ') return std::nullopt;
        // The p + 3 check keeps text[p + 3] in range; the digits calls check their own bounds.
        if (!digits(p + 1, 2, &h) || p + 3 >= text.size() || text[p + 3] != ':' || !digits(p + 4, 2, &mi))
            return std::nullopt;
        p += 6;
        unitMs = 60000;
        if (p < text.size() && text[p] == ':') {
            if (!digits(p + 1, 2, &sec)) return std::nullopt;
            p += 3;
            unitMs = 1000;
            if (p < text.size() && text[p] == '.') {
                // Milliseconds as the journal writes them: three digits.
                if (!digits(p + 1, 3, &ms)) return std::nullopt;
                p += 4;
                unitMs = 1;
            }
        }
        if (p < text.size()) {
            int oh = 0, om = 0;
            if (text[p] == 'Z' && p + 1 == text.size()) {
                offsetMinutes = 0;
            } else if ((text[p] == '+' || text[p] == '-') && p + 6 == text.size() && digits(p + 1, 2, &oh) &&
                       text[p + 3] == ':' && digits(p + 4, 2, &om) && oh <= 23 && om <= 59) {
                offsetMinutes = (text[p] == '-' ? -1 : 1) * (oh * 60 + om);
            } else {
                return std::nullopt;
            }
        }
    }
    // Only these ranges are checked here; a day such as 31 in a 30-day month is caught after the
    // conversion.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    // With an offset the fields are read as UTC and the offset is then subtracted: "12:00+02:00"
    // gives 12:00 UTC minus 120 minutes, which is 10:00 UTC.
    const std::time_t secs = offsetMinutes ? timegm(&tm) : std::mktime(&tm);
    if (secs == static_cast<std::time_t>(-1)) return std::nullopt;
    // Both move 2026-02-30 to March: such a date is a typing error.
    if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return std::nullopt;
    std::int64_t at = static_cast<std::int64_t>(secs) * 1000 + ms;
    if (offsetMinutes) at -= static_cast<std::int64_t>(*offsetMinutes) * 60000;
    if (!end) return at;
    // An end bound covers the whole unit typed: "12:30" as an end gives 12:31:00.000, and
    // "12:30:15" gives 12:30:16.000.
    if (unitMs) return at + unitMs;
    // The end of a local day is the next day's start (23 or 25 hours away
    // on a change of daylight saving time).
    std::tm next{};
    // mktime normalizes day d + 1 past the end of a month to the first day of the next month.
    next.tm_year = y - 1900, next.tm_mon = mo - 1, next.tm_mday = d + 1, next.tm_isdst = -1;
    const std::time_t nextSecs = std::mktime(&next);
    if (nextSecs == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(nextSecs) * 1000;
}

std::string TJournal::ResultText(const TJournalEntry& e) {
    // A refusal shows its station code, for example "refused 73"; every other result shows its
    // stored name.
    if (e.Result == TJournalEntry::TResult::Refused) return "refused " + std::to_string(e.RefusalCode);
    return ResultName(e.Result);
}
