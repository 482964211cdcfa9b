// links: vantel_sim vantel_link vantel_model
//
// Exchanges per second over a pseudo-terminal against the station simulator
// (in this process, on its own thread), through the real serial port:
//  - PortRoundTrip: the bare port, a request written and its 16-byte reply
//    collected by the watch thread; the floor that pty, simulator and
//    threads set.
//  - EngineExchange/0: the request engine on the port, simulator answering
//    at once.
//  - EngineExchange/1: the simulator emulating 19200 bit/s 8N2 wire time and
//    a 5 ms station latency. The best possible rate is one exchange per
//    (16 + 16) characters x 11 bits / 19200 bit/s + 5 ms = 23.33 ms, that is
//    42.86 exchanges/s; "of_bound" is the share of it reached.
// Counters: "engine_ms" is the engine's own time per exchange (from the
// request being queued to the frame reaching the port, plus from the reply
// being complete to the result being reported), "sim_late_ms" how late the
// simulator's replies left against their due time (machine load).
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/KorvanTransmit.h"
#include "model/SysData1.h"
#include "sim/SimPty.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

using Clock = std::chrono::steady_clock;
using namespace vantel::sim;

namespace {

// The model files are in the program folder, bin/ beside bench/ in the
// build tree, unless VANTEL_PROGRAM_DIR names another.
std::string ProgramDir() {
    if (const char* dir = std::getenv("VANTEL_PROGRAM_DIR")) return dir;
    return TSysData1::ExecutableFolder() + "../bin/";
}

SimOptions Options(bool wire) {
    SimOptions o;
    o.programDir = ProgramDir();
    if (wire) {
        o.wireSpeed = 19200;
        o.dataBits = 8;
        o.parity = 'N';
        o.stopBits = 2;
        o.latencyMs = 5;
    }
    return o;
}

double BoundPerSecond(const SimOptions& o) {
    const double ms = 2.0 * vantel::kFrameLength * o.BitsPerChar() * 1000.0 / o.wireSpeed + o.latencyMs;
    return 1000.0 / ms;
}

double NowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

// The real port, noting when the engine's frame reaches it.
class TimedPort : public TCommVantel {
public:
    std::atomic<double> lastWriteMs{0};
    void Write(const void* buffer, std::size_t length) override {
        lastWriteMs.store(NowMs());
        TCommVantel::Write(buffer, length);
    }
};

void PortRoundTrip(benchmark::State& state) {
    SimPty sim(Options(false));
    if (!sim.Ok()) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    TCommVantel port;
    port.SetDevice(sim.Path());
    std::mutex m;
    std::condition_variable cv;
    std::string rx;
    port.OnCommReceive = [&](TCommPortBase& p, std::uint16_t n) {
        char buf[256];
        const std::size_t got = p.Read(buf, std::min<std::size_t>(n, sizeof buf));
        std::lock_guard<std::mutex> lock(m);
        rx.append(buf, got);
        cv.notify_one();
    };
    port.Open();
    vantel::RequestRecord r;
    r.Station = 1, r.CmdKind = "R", r.FuncKind = "F", r.FuncNo = 3;
    const std::string frame = BuildRequestFrame(r);
    std::int64_t n = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(m);
            rx.clear();
        }
        port.WriteText(frame);
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(2), [&] { return rx.size() >= vantel::kFrameLength; })) {
            state.SkipWithError("no reply");
            break;
        }
        ++n;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["exchanges_per_s"] = n / s;
    state.counters["ms_per_exchange"] = 1000.0 * s / static_cast<double>(std::max<std::int64_t>(n, 1));
    port.Close();
}

void EngineExchange(benchmark::State& state) {
    const SimOptions o = Options(state.range(0) != 0);
    SimPty sim(o);
    if (!sim.Ok()) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    TLoopDispatcher dispatcher;
    TimedPort port;
    port.SetDevice(sim.Path());
    std::int64_t n = 0, failed = 0;
    double seconds = 0, engineMs = 0;
    {
        TKorvanTransmit engine(dispatcher);
        engine.Comm = &port;
        engine.Retry = 0;
        std::atomic<double> replyCompleteMs{0};
        std::atomic<std::size_t> received{0};
        port.OnCommReceive = [&](TCommPortBase&, std::uint16_t size) {
            engine.CommReceive(size);
            if (received.fetch_add(size) + size >= vantel::kFrameLength) replyCompleteMs.store(NowMs());
        };
        bool done = false;
        double reportedMs = 0;
        engine.OnKorvanTransmitReceive = [&](TKorvanTransmit&, int, bool timeOut, bool err) {
            reportedMs = NowMs();
            done = true;
            if (timeOut || err) ++failed;
        };
        // The first exchange opens the port; keep it out of the timing.
        engine.AddRequest("R", 0, 1000, 3, "F", "", 0);
        dispatcher.ProcessUntil([&] { return done; }, std::chrono::seconds(5));
        const auto t0 = Clock::now();
        for (auto _ : state) {
            done = false;
            received.store(0);
            const double queuedMs = NowMs();
            engine.AddRequest("R", 0, 1000, 3, "F", "", 0);
            if (!dispatcher.ProcessUntil([&] { return done; }, std::chrono::seconds(5))) {
                state.SkipWithError("engine hung");
                break;
            }
            engineMs += (port.lastWriteMs.load() - queuedMs) + (reportedMs - replyCompleteMs.load());
            ++n;
        }
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        engine.Shutdown();
        port.Close();
    }
    const double rate = n / seconds;
    const double count = static_cast<double>(std::max<std::int64_t>(n, 1));
    state.counters["exchanges_per_s"] = rate;
    state.counters["ms_per_exchange"] = 1000.0 * seconds / count;
    state.counters["engine_ms"] = engineMs / count;
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["sim_late_ms"] = sim.Sim().MeanLateMs();
    if (o.wireSpeed > 0) {
        state.counters["bound_per_s"] = BoundPerSecond(o);
        state.counters["of_bound"] = rate / BoundPerSecond(o);
    }
}

}  // namespace

BENCHMARK(PortRoundTrip)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineExchange)->Arg(0)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineExchange)->Arg(1)->UseRealTime()->Iterations(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
