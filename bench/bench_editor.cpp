// links: vantel_model
// Opening a parameter set in the editor: load the data file and its
// configuration from a folder, prune the table and compose every grid row;
// and the refill alone. Generated sets of 250, 1000 and 4000 codes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "GeneratedSet.h"

#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

// The generated files and a system data module for their folder.
struct GeneratedSet {
    benchset::GeneratedFiles files;
    const std::string& prm = files.prm;
    std::unique_ptr<TSysData1> sys;

    explicit GeneratedSet(int n) : files(n, "editor") {
        sys = std::make_unique<TSysData1>(files.dir.string() + "/", false);
        sys->SaveOnDestroy = false;
    }
};

void BM_OpenPruneCompose(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GeneratedSet set(n);
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    for (auto _ : state) {
        TParamEditorCore core(set.sys.get());
        if (core.OpenParameterFile(set.prm) != TParamEditorCore::TOpenResult::Ok ||
            core.Grid().size() != static_cast<std::size_t>(n) + 1) {
            state.SkipWithError("the generated set did not open completely");
            break;
        }
        benchmark::DoNotOptimize(core.Grid().data());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OpenPruneCompose)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RefillGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GeneratedSet set(n);
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TParamEditorCore core(set.sys.get());
    if (core.OpenParameterFile(set.prm) != TParamEditorCore::TOpenResult::Ok) {
        state.SkipWithError("the generated set did not open");
        return;
    }
    int range = 0;
    for (auto _ : state) {
        // Alternate between all rows and the changed ones, as the selector does.
        core.SetRange(range);
        range = 2 - range;
        benchmark::DoNotOptimize(core.Grid().data());
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RefillGrid)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
