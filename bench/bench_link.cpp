// links: vantel_link
// Cost of the frame codec per exchange, and of one complete engine exchange
// (queue, sender thread, UI hand-overs, reply handling, report) against a
// port that answers at once -- the engine's own overhead per request on the
// line, which a 9600 bit/s reply (about 17 ms) should dwarf.
#include "../tests/link/FakeLink.h"
#include "link/Frames.h"
#include "link/KorvanTransmit.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vantel;

static void BM_FrameCodecExchange(benchmark::State& state) {
    RequestRecord r;
    r.Station = 12;
    r.CmdKind = "R";
    r.FuncKind = "F";
    r.FuncNo = 7;
    ReplyResult result;
    for (auto _ : state) {
        const std::string request = BuildRequestFrame(r);
        RequestFrame f;
        ParseRequestFrame(request, f);
        const std::string reply = BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 1200);
        const bool ok = ValidateReply(reply) && MatchReply(reply, r) && ErrorCode(reply) == 0;
        ParseReply(reply, r, result);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(result.Data);
    }
}
BENCHMARK(BM_FrameCodecExchange);

static void BM_EngineExchange(benchmark::State& state) {
    TFakePort port;
    TLoopDispatcher ui;
    TKorvanTransmit engine(ui);
    engine.Comm = &port;
    port.OnCommReceive = [&](TCommPortBase&, std::uint16_t n) { engine.CommReceive(n); };
    port.Responder = [](const std::string& w) {
        RequestFrame f;
        ParseRequestFrame(w, f);
        return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 1);
    };
    int events = 0;
    engine.OnKorvanTransmitReceive = [&](TKorvanTransmit&, int, bool, bool) { ++events; };
    for (auto _ : state) {
        const int want = events + 1;
        engine.AddRequest("R", 0, 1000, 3, "F", "", 0);
        if (!ui.ProcessUntil([&] { return events >= want; }, std::chrono::seconds(5))) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_EngineExchange)->UseRealTime();

BENCHMARK_MAIN();
