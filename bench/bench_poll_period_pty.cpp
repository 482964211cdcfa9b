// links: vantel_sim vantel_jobs
//
// The poll periods of the drive window (200 ms, "Operation mode" page) and
// the alarm window (300 ms) against the station simulator over a
// pseudo-terminal, with the jobs ticked every 10 ms as the windows tick them.
// Each run records for 10 s and reports the mean and the 95th percentile of
// the time between two batch starts (the read of item 14 that opens every
// batch), and the mean time a batch takes from its start to its last reply.
// First argument: 0 drive window, 1 alarm window. Second: 0 the simulator
// answers at once; 1 it emulates 19200 bit/s 8N2 and a 5 ms station latency.
#include "jobs/AlarmJob.h"
#include "jobs/DriveJob.h"
#include "jobs/StationAlarmLink.h"
#include "jobs/StationDriveLink.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string ProgramDir() {
    if (const char* dir = std::getenv("VANTEL_PROGRAM_DIR")) return dir;
    return TSysData1::ExecutableFolder() + "../bin/";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Records when each batch starts (item 14 asked) and ends (its reply).
template <class TBase>
struct TTimedStationLink : TBase {
    using TBase::TBase;
    std::vector<Clock::time_point> starts;
    void ReadMonitor(int invNo, int item, int timeoutMs) override {
        if (item == 14) starts.push_back(Clock::now());
        TBase::ReadMonitor(invNo, item, timeoutMs);
    }
};

void PollPeriod(benchmark::State& state) {
    const bool alarm = state.range(0) != 0;
    vantel::sim::SimOptions o;
    o.programDir = ProgramDir();
    if (state.range(1)) {
        o.wireSpeed = 19200;
        o.dataBits = 8;
        o.parity = 'N';
        o.stopBits = 2;
        o.latencyMs = 5;
    }
    vantel::sim::SimPty sim(o);
    if (!sim.Ok()) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("vantel_bench_poll_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TProgramFolders folders;
    folders.Data = ProgramDir();
    folders.Write = dir.string();
    TSysData1 sys(folders, false);
    sys.SaveOnDestroy = false;
    TKorvanIniFile& ini = sys.KorvanIniFile1;
    ini.ConnectInfo.Chk[0] = true;
    ini.ConnectInfo.InvType[0] = 0x2113;
    ini.ConnectInfo.Capacity[0] = 3000;
    ini.ConnectInfo.RomVer[0] = 50000;
    ini.TransmitInfo.AnsInterval = 500;
    ini.TransmitInfo.Retry = 1;
    TLoopDispatcher dispatcher;
    std::vector<double> periods, batches;
    {
        TInverters1 inverters(dispatcher);
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(sim.Path());
        inverters.SetComm(std::move(comm));
        inverters.ApplyCommSettings(false, ini.TransmitInfo);
        inverters.KorvanTransmit1().ProtcolChange = 0;

        // ends: when the last reply of a batch arrived (before the job,
        // which may start the next batch at once, has seen it).
        std::vector<Clock::time_point> ends;
        auto run = [&](auto& job, auto& link) {
            const auto t0 = Clock::now();
            auto tick = [&] { job.Tick(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count()); };
            job.Show();
            // Set-up and the first batches are not measured.
            while (Clock::now() - t0 < 1500ms) {
                tick();
                dispatcher.ProcessUntil([] { return false; }, 10ms);
            }
            const std::size_t from = link.starts.size();
            ends.clear();
            const auto end = Clock::now() + 10s;
            while (Clock::now() < end && !job.NeedsDecision()) {
                tick();
                dispatcher.ProcessUntil([] { return false; }, std::chrono::milliseconds(TDriveJob::kTickMs));
            }
            for (std::size_t i = from + 1; i < link.starts.size(); ++i)
                periods.push_back(Ms(link.starts[i] - link.starts[i - 1]));
            // Each end belongs to the latest start before it.
            const auto first = link.starts.begin() + static_cast<std::ptrdiff_t>(from);
            for (const auto& e : ends) {
                auto it = std::upper_bound(first, link.starts.end(), e);
                if (it != first) batches.push_back(Ms(e - *(it - 1)));
            }
            job.Hide();
        };
        for (auto _ : state) {
            periods.clear();
            batches.clear();
            if (alarm) {
                TTimedStationLink<TStationAlarmLink> link(inverters, {});
                TAlarmJob job(sys, link);
                link.OnResponse = [&](std::uint32_t w, std::int32_t l) {
                    // A poll batch is the one read of item 14.
                    if (w == InvResponseWParam('M', 14)) ends.push_back(Clock::now());
                    job.OnResponse(w, l);
                };
                run(job, link);
            } else {
                TTimedStationLink<TStationDriveLink> link(inverters, {});
                TDriveJob job(sys, link);
                link.OnResponse = [&](std::uint32_t w, std::int32_t l) {
                    const auto at = Clock::now();
                    const int before = job.Redraws();
                    job.OnResponse(w, l);
                    if (job.Redraws() != before) ends.push_back(at);
                };
                run(job, link);
            }
            dispatcher.ProcessUntil([] { return false; }, 200ms);
        }
        inverters.KorvanTransmit1().Shutdown();
    }
    std::filesystem::remove_all(dir);
    if (periods.empty()) {
        state.SkipWithError("no batches");
        return;
    }
    std::vector<double> sorted = periods;
    std::sort(sorted.begin(), sorted.end());
    state.counters["period_mean_ms"] = std::accumulate(periods.begin(), periods.end(), 0.0) / periods.size();
    state.counters["period_p95_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
    state.counters["period_max_ms"] = sorted.back();
    state.counters["batches"] = static_cast<double>(periods.size() + 1);
    if (!batches.empty())
        state.counters["batch_mean_ms"] = std::accumulate(batches.begin(), batches.end(), 0.0) / batches.size();
}

}  // namespace

BENCHMARK(PollPeriod)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
