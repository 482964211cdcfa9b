// links: vantel_model
// The comparison of two generated sets of 1000, 2000 and 4000 codes, a
// tenth of the values differing: the time should grow with the code count,
// not with its square.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GeneratedSet.h"
#include "model/CompareSets.h"
#include "model/KorvanCfgFile.h"

namespace {

struct Sets {
    TKorvanCfgFile cfg;
    std::vector<std::string> source, destination;
    explicit Sets(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string code = benchset::Code(i);
            cfg.ParamDef.push_back(code + "," + code + ",\"Generated parameter " + std::to_string(i) +
                                   "\",0,Hz,250,5000,600,1,0,1,1,0;,0,500,1");
            source.push_back(code + "," + std::to_string(600 + i % 7));
            destination.push_back(code + "," + std::to_string(600 + i % 7 + (i % 10 == 0 ? 1 : 0)));
        }
        // The destination's lines in another order than the definition.
        for (std::size_t i = 0; i + 1 < destination.size(); i += 2) std::swap(destination[i], destination[i + 1]);
        for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) cfg.Row(i);  // parsed once, as after loading
    }
};

void BM_CompareSets(benchmark::State& state) {
    const Sets sets(static_cast<int>(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        const vantel::TCompareResult r = vantel::CompareSets(sets.cfg, sets.source, sets.destination, false);
        lines = r.Lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["differences"] = static_cast<double>(lines);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompareSets)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
