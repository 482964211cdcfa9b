// links: vantel_jobs vantel_link vantel_model
//
// The change journal's costs, on a journal in a fresh temporary folder:
//  - AddOne: one entry in its own transaction, as the change dialog and
//    vantel-cli set keep each write (goal: under 1 ms per code).
//  - AddStation/N: a station's N codes in one transaction, as write all
//    keeps them once the station is done; the time is per code.
//  - EntryOf: building one entry with its value texts (the value codec),
//    what every write does before keeping it.
//  - List/N: every entry of a journal of N, and those of one code.
// The journal is a file on the disk the temporary folder is on; its commits
// go through the kernel (WAL, synchronous NORMAL), so a slow disk shows.
#include "jobs/Journal.h"
#include "jobs/JournalWrites.h"
#include "model/ParamRow.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct TempJournal {
    TempJournal() {
        std::string t = (std::filesystem::temp_directory_path() / "vantel-bench-journal-XXXXXX").string();
        dir = mkdtemp(t.data());
        path = dir + "/journal.sqlite3";
    }
    ~TempJournal() { std::filesystem::remove_all(dir); }
    std::string dir, path;
};

TJournalEntry Entry(int i) {
    TJournalEntry e;
    e.Station = 1 + i % 31;
    e.InvType = 8467;
    e.Capacity = 3000;
    e.RomVer = 50000;
    e.Code = "F" + std::to_string(10 + i % 90);
    e.OldRaw = 600;
    e.OldText = "60.0Hz";
    e.NewRaw = 700 + i % 100;
    e.NewText = "70.0Hz";
    e.Source = "write all (all) Sample.prm";
    return e;
}

void AddOne(benchmark::State& state) {
    TempJournal tmp;
    TJournal journal(tmp.path);
    if (!journal.IsOpen()) return state.SkipWithError(journal.Error().c_str());
    int i = 0;
    for (auto _ : state)
        if (!journal.Add(Entry(i++))) return state.SkipWithError("Add failed");
}

void AddStation(benchmark::State& state) {
    TempJournal tmp;
    TJournal journal(tmp.path);
    const auto n = static_cast<int>(state.range(0));
    std::vector<TJournalEntry> station;
    for (int i = 0; i < n; ++i) station.push_back(Entry(i));
    for (auto _ : state)
        if (!journal.AddAll(station)) return state.SkipWithError("AddAll failed");
    state.counters["per_code"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EntryOf(benchmark::State& state) {
    const TParamRow row = TParamRow::Parse("F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,,0,500,1");
    const TJournalFormat format;
    const TJournalTarget target{"write all (all) Sample.prm", 1, 8467, 3000, 50000};
    int raw = 600;
    for (auto _ : state) {
        TJournalEntry e = JournalEntryOf(target, "F03", &row, format, 600, raw++ % 5000,
                                         TJournalEntry::TResult::Accepted);
        benchmark::DoNotOptimize(e);
    }
}

void List(benchmark::State& state) {
    TempJournal tmp;
    TJournal journal(tmp.path);
    const auto n = static_cast<int>(state.range(0));
    std::vector<TJournalEntry> all;
    for (int i = 0; i < n; ++i) all.push_back(Entry(i));
    if (!journal.AddAll(all)) return state.SkipWithError("AddAll failed");
    const bool oneCode = state.range(1) != 0;
    TJournalFilter filter;
    if (oneCode) filter.Code = "f42";
    std::size_t rows = 0;
    for (auto _ : state) rows = journal.List(filter).size();
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(AddOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(AddStation)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(EntryOf)->Unit(benchmark::kMicrosecond);
BENCHMARK(List)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
