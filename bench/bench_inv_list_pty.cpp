// links: vantel_sim vantel_jobs vantel_link vantel_model
//
// The station search and the inverter list over a pseudo-terminal against
// the station simulator emulating 19200 bit/s 8N2 and a 5 ms station
// latency, where one exchange takes no less than (16 + 16) characters x 11
// bits / 19200 bit/s + 5 ms = 23.33 ms.
//  - Detect/T: a full search of the 31 addresses with one station present
//    (address 1) and reply time T ms. The probing rule allows the time-outs
//    of the 30 missing addresses (one attempt each) plus the three exchanges
//    of the station found: 30 x T + 3 x 23.33 ms. Counters: "detect_ms",
//    "allowed_ms" and "of_allowed" (detect_ms / allowed_ms).
//  - ListRefresh/N: the inverter list of N stations, refreshed by its
//    800 ms timer as vantel-cli list --watch drives it (the clock read every
//    few milliseconds). Counters: "period_ms", the mean time from one
//    completed refresh to the next; "batch_ms", the mean time a refresh
//    takes from its timer event to its last reply; "wire_ms", what the wire
//    needs for the 3 x N exchanges. The timer decides while wire_ms stays
//    under 800 ms; beyond, a refresh still in flight makes the timer skip
//    an event and the period becomes 1600 ms: the wire decides.
#include "jobs/DetectJob.h"
#include "jobs/InvListJob.h"
#include "jobs/StationInvListLink.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace vantel::sim;

namespace {

std::string ProgramDir() {
    if (const char* dir = std::getenv("VANTEL_PROGRAM_DIR")) return std::string(dir) + "/";
    return TSysData1::ExecutableFolder() + "../bin/";
}

SimOptions Options(std::vector<int> stations) {
    SimOptions o;
    o.programDir = ProgramDir();
    o.stations = std::move(stations);
    o.wireSpeed = 19200;
    o.dataBits = 8;
    o.parity = 'N';
    o.stopBits = 2;
    o.latencyMs = 5;
    return o;
}

double ExchangeMs(const SimOptions& o) {
    return 2.0 * vantel::kFrameLength * o.BitsPerChar() * 1000.0 / o.wireSpeed + o.latencyMs;
}

// The station set on the simulator's pty, as vantel-cli sets it up.
struct Line {
    Line(const std::string& path, int replyMs) : sys(ProgramDir(), false), set(ui) {
        sys.SaveOnDestroy = false;
        sys.KorvanIniFile1.TransmitInfo.AnsInterval = replyMs;
        sys.KorvanIniFile1.TransmitInfo.Retry = 0;
        auto port = std::make_unique<TCommVantel>();
        port->SetDevice(path);
        port->SetBaudRate(19200);
        set.SetComm(std::move(port));
        set.KorvanTransmit1().Retry = 0;
        set.KorvanTransmit1().TimeOut = replyMs;
        set.KorvanTransmit1().ProtcolChange = 0;
    }
    TLoopDispatcher ui;
    TSysData1 sys;
    TInverters1 set;
};

void Detect(benchmark::State& state) {
    const int replyMs = static_cast<int>(state.range(0));
    const SimOptions o = Options({1});
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    Line line(sim.Path(), replyMs);
    // One exchange first: the port is opened outside the measurement.
    {
        TDetectJob warm(line.set, 0, replyMs, {0});
        warm.Start();
        while (!warm.Finished()) line.ui.ProcessUntil([&] { return warm.Finished(); }, std::chrono::seconds(5));
    }
    double ms = 0;
    int runs = 0;
    for (auto _ : state) {
        TDetectJob job(line.set, 0, replyMs);
        const auto t0 = Clock::now();
        job.Start();
        while (!job.Finished())
            line.ui.ProcessUntil([&] { return job.Finished(); }, std::chrono::seconds(10));
        ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++runs;
        if (job.Result().size() != 1) return state.SkipWithError("the station was not found");
    }
    const double allowed = 30.0 * replyMs + 3.0 * ExchangeMs(o);
    state.counters["detect_ms"] = ms / runs;
    state.counters["allowed_ms"] = allowed;
    state.counters["of_allowed"] = ms / runs / allowed;
}

void ListRefresh(benchmark::State& state) {
    const int stations = static_cast<int>(state.range(0));
    std::vector<int> addresses;
    for (int a = 1; a <= stations; ++a) addresses.push_back(a);
    const SimOptions o = Options(addresses);
    SimPty sim(o);
    if (!sim.Ok()) return state.SkipWithError(sim.Error().c_str());
    Line line(sim.Path(), 1000);
    TConnectInfo& ci = line.sys.KorvanIniFile1.ConnectInfo;
    ci.Chk.fill(false);
    for (int a : addresses) ci.Chk[static_cast<std::size_t>(a - 1)] = true;

    TStationInvListLink link(line.set, {});
    TInvListJob job(line.sys, link);
    link.OnResponse = [&](std::uint32_t w, std::int32_t l) { job.OnResponse(w, l); };
    job.Show();
    while (job.Identifying() && !job.NeedsDecision())
        line.ui.ProcessUntil([&] { return !job.Identifying() || job.NeedsDecision(); }, std::chrono::seconds(10));
    if (job.NeedsDecision()) return state.SkipWithError("a station did not answer");

    const auto t0 = Clock::now();
    auto nowMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    double batchStart = 0, batchSum = 0, first = -1, last = -1;
    int batches = 0;
    // One iteration per completed refresh.
    for (auto _ : state) {
        const int before = job.Refreshes();
        while (job.Refreshes() == before) {
            if (job.NeedsDecision()) return state.SkipWithError("a station did not answer");
            const bool wasBusy = job.Busy();
            job.Tick(static_cast<std::int64_t>(nowMs()));
            if (!wasBusy && job.Busy()) batchStart = nowMs();
            line.ui.ProcessUntil([&] { return job.Refreshes() != before || job.NeedsDecision(); },
                                 std::chrono::milliseconds(2));
        }
        const double t = nowMs();
        batchSum += t - batchStart;
        ++batches;
        if (first < 0) first = t;
        last = t;
    }
    state.counters["period_ms"] = batches > 1 ? (last - first) / (batches - 1) : 0;
    state.counters["batch_ms"] = batchSum / batches;
    state.counters["wire_ms"] = 3.0 * stations * ExchangeMs(o);
}

}  // namespace

BENCHMARK(Detect)->Arg(100)->Arg(200)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ListRefresh)
    ->Arg(1)
    ->Arg(3)
    ->Arg(8)
    ->Arg(11)
    ->Arg(12)
    ->Arg(16)
    ->Iterations(11)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
