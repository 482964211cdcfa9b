// The change journal's store: what goes in comes out, the filters, several
// writers at once, and journals that cannot be kept.
#include "jobs/Journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

// Makes a fresh folder under the system temp directory for each test and removes it with
// everything inside when the test ends, including any subfolders the journal created.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp needs the trailing XXXXXX and replaces it in the buffer itself, so it gets the
        // writable t.data() and the changed buffer becomes the path.
        std::string t = (std::filesystem::temp_directory_path() / "vantel-journal-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // Returns a plain string, so a nested name such as "sub/folder/journal.sqlite3" goes straight
    // to TJournal.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Builds an entry with only time, station, code, new value and source set, and leaves the rest at
// its defaults; NewText is NewRaw in decimal, so a newRaw of -3 gives "-3".
TJournalEntry Entry(int station, const std::string& code, std::int64_t timeMs, int newRaw = 1) {
    TJournalEntry e;
    e.TimeMs = timeMs;
    e.Station = station;
    e.Code = code;
    e.NewRaw = newRaw;
    e.NewText = std::to_string(newRaw);
    e.Source = "test";
    return e;
}

// 2026-12-13 10:00:00 UTC
constexpr std::int64_t kT0 = 1797156000000;

TEST(Journal, KeepsEveryFieldAndFillsWhoWhenAndWhere) {
    TempDir dir;
    // The folders sub/folder do not exist yet, so opening has to create them.
    const std::string path = dir / "sub/folder/journal.sqlite3";  // folders made on the way
    {
        // The first journal is closed at the end of this block, so reading through a second one
        // shows the entries reached the file.
        TJournal j(path);
        ASSERT_TRUE(j.IsOpen()) << j.Error();
        TJournalEntry full;
        full.TimeMs = kT0 + 125;
        full.Time = "2026-12-13T11:00:00.125+01:00";
        full.User = "anna";
        full.Host = "site-pc";
        full.Program = "vantel";
        full.Version = "9.9";
        full.Station = 3;
        full.InvType = 0x12;
        full.Capacity = 37;
        full.RomVer = 1402;
        full.Code = "F07";
        full.OldRaw = 500;
        full.OldText = "5.00s";
        full.NewRaw = 65535;
        full.NewText = "655.35s";
        full.Source = "write all (Changed) Conveyor2.prm";
        full.Result = TJournalEntry::TResult::Refused;
        full.RefusalCode = 72;
        // OldRaw is never set here, so it has to come back as an empty optional with an empty
        // OldText, not as 0.
        TJournalEntry unknownOld = Entry(4, "S05", kT0 + 200, -3);
        unknownOld.Result = TJournalEntry::TResult::NotSent;
        // A TimeMs of 0 and empty user, host, program and version are filled in by the journal
        // when the entry is added; the checks on all[2] cover each of them.
        TJournalEntry filled = Entry(5, "H03", 0);  // time, user, host, program, version left to the journal
        std::string error;
        ASSERT_TRUE(j.AddAll({full, unknownOld}, &error)) << error;
        ASSERT_TRUE(j.Add(filled, &error)) << error;
    }
    TJournal j(path);
    // An empty filter lists every entry, in the order added: the two from AddAll first, then the
    // one from Add.
    const auto all = j.List({});
    ASSERT_EQ(all.size(), 3u);
    const TJournalEntry& a = all[0];
    EXPECT_GT(a.Id, 0);
    EXPECT_EQ(a.TimeMs, kT0 + 125);
    EXPECT_EQ(a.Time, "2026-12-13T11:00:00.125+01:00");
    EXPECT_EQ(a.User, "anna");
    EXPECT_EQ(a.Host, "site-pc");
    EXPECT_EQ(a.Program, "vantel");
    EXPECT_EQ(a.Version, "9.9");
    EXPECT_EQ(a.Station, 3);
    EXPECT_EQ(a.InvType, 0x12);
    EXPECT_EQ(a.Capacity, 37);
    EXPECT_EQ(a.RomVer, 1402);
    EXPECT_EQ(a.Code, "F07");
    EXPECT_EQ(a.OldRaw, 500);
    EXPECT_EQ(a.OldText, "5.00s");
    EXPECT_EQ(a.NewRaw, 65535);
    EXPECT_EQ(a.NewText, "655.35s");
    EXPECT_EQ(a.Source, "write all (Changed) Conveyor2.prm");
    // The result text joins the kind and the refusal code, so Refused with 72 reads "refused 72".
    EXPECT_EQ(TJournal::ResultText(a), "refused 72");

    EXPECT_FALSE(all[1].OldRaw.has_value());
    EXPECT_EQ(all[1].OldText, "");
    EXPECT_EQ(all[1].NewRaw, -3);
    EXPECT_EQ(TJournal::ResultText(all[1]), "not sent");

    const TJournalEntry& f = all[2];
    EXPECT_EQ(TJournal::ResultText(f), "accepted");
    EXPECT_GT(f.TimeMs, kT0);
    // The filled Time is exactly TimeText of the filled TimeMs, so the two fields never disagree.
    EXPECT_EQ(f.Time, TJournal::TimeText(f.TimeMs));
    EXPECT_FALSE(f.User.empty());
    EXPECT_FALSE(f.Host.empty());
    EXPECT_EQ(f.Program, "jobs_test_journal");
    EXPECT_FALSE(f.Version.empty());
}

// Each case sets TZ and calls tzset so the library rereads the zone; the zone at the start is
// saved and put back at the end. In POSIX TZ strings the offset is west of UTC, so "CET-1" is one
// hour ahead and "<-0330>3:30" is three and a half hours behind.
TEST(Journal, TimeTextIsLocalWithItsOffset) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    struct Case { const char* tz; const char* text; };
    for (const Case& c : {Case{"UTC0", "2026-12-13T10:00:00.125+00:00"},
                          Case{"CET-1", "2026-12-13T11:00:00.125+01:00"},
                          Case{"<-0330>3:30", "2026-12-13T06:30:00.125-03:30"}}) {
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(TJournal::TimeText(kT0 + 125), c.text) << c.tz;
        EXPECT_EQ(TJournal::ParseTime(c.text), kT0 + 125) << c.tz;  // the whole text is that moment
        // The first 19 characters drop the milliseconds and the offset, and what is left is read
        // as local time in the zone set for the case, which is kT0 exactly.
        EXPECT_EQ(TJournal::ParseTime(std::string(c.text).substr(0, 19)), kT0) << c.tz;
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Under UTC0 local time is UTC. A date alone starts at its midnight, 10 hours before kT0, and as
// an end bound it reaches the next midnight, 14 hours after it.
TEST(Journal, ParsesFilterTimesAndRefusesOthers) {
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(TJournal::ParseTime("2026-12-13"), kT0 - 10 * 3600000);
    EXPECT_EQ(TJournal::ParseTime("2026-12-13", true), kT0 + 14 * 3600000);
    EXPECT_EQ(TJournal::ParseTime("2026-12-13T10:00"), kT0);
    EXPECT_EQ(TJournal::ParseTime("2026-12-13 10:00:07"), kT0 + 7000);
    // An end bound on the last day of a month carries over into the next month and year.
    EXPECT_EQ(TJournal::ParseTime("2026-12-31", true), TJournal::ParseTime("2027-01-01"));
    // A bound at its end covers what was typed whole: the day, the minute,
    // the second, the millisecond.
    struct Bound { const char* text; std::int64_t start, end; };
    for (const Bound& b : {Bound{"2026-12-13T10:00", kT0, kT0 + 60000},
                           Bound{"2026-12-13T10:00:07", kT0 + 7000, kT0 + 8000},
                           Bound{"2026-12-13T10:00:07.691", kT0 + 7691, kT0 + 7692},
                           // the journal's own text, with its offset: that moment, in any zone
                           Bound{"2026-12-13T11:00:07.691+01:00", kT0 + 7691, kT0 + 7692},
                           Bound{"2026-12-13T06:30:00.000-03:30", kT0, kT0 + 1},
                           Bound{"2026-12-13T10:00:07Z", kT0 + 7000, kT0 + 8000},
                           Bound{"2026-12-13 11:00+01:00", kT0, kT0 + 60000}}) {
        EXPECT_EQ(TJournal::ParseTime(b.text), b.start) << b.text;
        EXPECT_EQ(TJournal::ParseTime(b.text, true), b.end) << b.text;
    }
    // Each of these is refused as an empty optional: month 13, a day that does not exist, hour 25,
    // an hour without minutes, other date orders, a one-digit month, trailing characters, one or
    // four fraction digits, an offset without a colon or of 24:00, and Z after a date alone.
    for (const char* bad : {"", "yesterday", "2026-13-01", "2026-02-30", "2026-12-13T25:00", "2026-12-13T10",
                            "13.12.2026", "2026-1-13", "2026-12-13x", "2026-12-13T10:00:07.6",
                            "2026-12-13T10:00:07.6911", "2026-12-13T10:00:07+0100", "2026-12-13T10:00:07+24:00",
                            "2026-12-13Z", "2026-02-30T10:00+01:00", "2026-12-13T10:00:07.691+01:00x"})
        EXPECT_FALSE(TJournal::ParseTime(bad).has_value()) << bad;
    unsetenv("TZ");
    tzset();
}

TEST(Journal, FiltersByStationCodeAndTime) {
    TempDir dir;
    TJournal j(dir / "journal.sqlite3");
    ASSERT_TRUE(j.AddAll({Entry(3, "F07", kT0), Entry(3, "F08", kT0 + 1000), Entry(4, "F07", kT0 + 2000),
                          Entry(3, "f07", kT0 + 3000)}));
    // Entries are added at kT0 plus n seconds, so each listed entry maps to its n, and the result
    // gives the entries in the order listed.
    auto ids = [&](const TJournalFilter& f) {
        std::vector<std::int64_t> t;
        for (const TJournalEntry& e : j.List(f)) t.push_back((e.TimeMs - kT0) / 1000);
        return t;
    };
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(ids({}), (V{0, 1, 2, 3}));
    // The filter fields are station, code, since, until and, as a fifth, an id to list after;
    // station 3 alone keeps entries 0, 1 and 3.
    EXPECT_EQ(ids({3, {}, {}, {}}), (V{0, 1, 3}));
    // The code matches without regard to case: "f07" finds both F07 entries and the f07 entry.
    EXPECT_EQ(ids({{}, std::string("f07"), {}, {}}), (V{0, 2, 3}));
    EXPECT_EQ(ids({3, std::string("F07"), {}, {}}), (V{0, 3}));
    // Since is inclusive, until exclusive.
    EXPECT_EQ(ids({{}, {}, kT0 + 1000, kT0 + 3000}), (V{1, 2}));
    EXPECT_EQ(ids({{}, {}, kT0 + 3001, {}}), V{});
    EXPECT_EQ(ids({9, {}, {}, {}}), V{});
    // What was added after an earlier list, with that list's filters.
    const std::int64_t second = j.List({})[1].Id;
    EXPECT_EQ(ids({3, {}, {}, {}, second}), (V{3}));
    EXPECT_EQ(ids({{}, {}, {}, {}, j.List({}).back().Id}), V{});
}

// Two forked processes add 150 entries one at a time, and two threads add theirs in batches of
// five, each through its own TJournal on the same file. Afterwards every station must have 150
// entries with 150 distinct codes, so nothing was lost or doubled.
TEST(Journal, SeveralWritersAtOnceLoseNothing) {
    TempDir dir;
    const std::string path = dir / "journal.sqlite3";
    constexpr int kEach = 150;
    // Two processes and, in this one, two journals on two threads.
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        // The processes are forked before any thread starts. Each child reports through its exit
        // status and leaves with _exit, so the copy of the test runner in the child runs no
        // teardown of its own.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TJournal j(path);
            int failed = 0;
            for (int i = 0; i < kEach; ++i) failed += !j.Add(Entry(10 + p, "F" + std::to_string(i), kT0 + i));
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            TJournal j(path);
            // i moves in steps of five and each batch holds codes F(i) to F(i+4), so the 30
            // batches cover all 150 codes.
            for (int i = 0; i < kEach; i += 5) {
                std::vector<TJournalEntry> batch;
                for (int k = i; k < i + 5; ++k) batch.push_back(Entry(20 + t, "F" + std::to_string(k), kT0 + k));
                std::string error;
                if (!j.AddAll(batch, &error)) ++failed;
            }
        });
    for (std::thread& t : threads) t.join();
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed.load(), 0);
    TJournal j(path);
    for (const int station : {10, 11, 20, 21}) {
        const auto got = j.List({station, {}, {}, {}});
        std::set<std::string> codes;
        for (const TJournalEntry& e : got) codes.insert(e.Code);
        EXPECT_EQ(got.size(), static_cast<std::size_t>(kEach)) << station;
        EXPECT_EQ(codes.size(), static_cast<std::size_t>(kEach)) << station;
    }
}

// Two journals that cannot be opened: a file of bytes where SQLite reports "not a database", and a
// path below a regular file, where creating the folder fails and the error names "plainfile". Add,
// AddAll and List all report the failure by their return value; a thrown exception would fail the
// test.
TEST(Journal, AJournalThatCannotBeKeptSaysWhyAndNeverThrows) {
    TempDir dir;
    // Garbage where the database should be.
    const std::string damaged = dir / "damaged.sqlite3";
    {
        std::ofstream out(damaged, std::ios::binary);
        // The first byte written is 0, so the file cannot begin with the SQLite header.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xff));
    }
    // A folder that cannot be made: its parent is a plain file (holds for
    // root too, unlike a folder without write permission).
    std::ofstream(dir / "plainfile") << "x";
    const std::string unwritable = dir / "plainfile/vantel/journal.sqlite3";

    struct Case { std::string path; const char* reason; };
    for (const Case& c : {Case{damaged, "not a database"}, Case{unwritable, "plainfile"}}) {
        TJournal j(c.path);
        EXPECT_FALSE(j.IsOpen()) << c.path;
        EXPECT_NE(j.Error().find(c.reason), std::string::npos) << j.Error();
        std::string error;
        EXPECT_FALSE(j.Add(Entry(1, "F07", kT0), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(j.AddAll({Entry(1, "F07", kT0)}));  // without a place for the reason
        error.clear();
        // The error is cleared first, so finding it non-empty shows that List set it.
        EXPECT_TRUE(j.List({}, &error).empty());
        EXPECT_FALSE(error.empty());
    }
}

// A second raw connection takes the write lock with BEGIN IMMEDIATE and keeps it until COMMIT. Add
// must give up after its wait with "locked" in the error, and afterwards the same object adds
// again; a count of 1 shows the failed Add left nothing behind.
TEST(Journal, ALockedJournalFailsAddAfterItsWaitInsteadOfHanging) {
    TempDir dir;
    const std::string path = dir / "journal.sqlite3";
    TJournal j(path);
    ASSERT_TRUE(j.IsOpen()) << j.Error();
    // Another program holds the write lock and does not let go.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    EXPECT_FALSE(j.Add(Entry(1, "F07", kT0), &error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once released the same journal keeps entries again.
    EXPECT_TRUE(j.Add(Entry(1, "F07", kT0), &error)) << error;
    EXPECT_EQ(j.List({}).size(), 1u);
}

// Setting user_version to 7 marks the file as a newer layout. The journal then refuses it on open
// and on Add, and the raw query afterwards shows it neither migrated the file nor wrote to it: the
// count is still 1 and user_version is still 7.
TEST(Journal, RefusesAJournalOfANewerLayoutAndLeavesItAlone) {
    TempDir dir;
    const std::string path = dir / "journal.sqlite3";
    {
        TJournal j(path);
        ASSERT_TRUE(j.Add(Entry(1, "F07", kT0)));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    TJournal j(path);
    EXPECT_FALSE(j.IsOpen());
    EXPECT_NE(j.Error().find("newer version"), std::string::npos) << j.Error();
    std::string error;
    EXPECT_FALSE(j.Add(Entry(2, "F08", kT0), &error));
    EXPECT_NE(error.find("newer version"), std::string::npos) << error;

    // Still layout 7 with its one entry.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM entries), (SELECT user_version FROM pragma_user_version)",
                                 -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1);
    EXPECT_EQ(sqlite3_column_int(s, 1), 7);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// An absolute XDG_DATA_HOME is used with the program's folder and file name appended. A relative
// value is ignored, and the path falls back to HOME/.local/share; the variable's earlier value is
// put back at the end.
TEST(Journal, DefaultPathFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(TJournal::DefaultPath(), "/data/home/vantel/journal.sqlite3");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(TJournal::DefaultPath(), std::string(std::getenv("HOME")) + "/.local/share/vantel/journal.sqlite3");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
