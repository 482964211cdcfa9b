// links: vantel_model
// Opening a parameter set in the editor: load the data file and its
// configuration from a folder, prune the table and compose every grid row;
// and the refill alone. Generated sets of 250, 1000 and 4000 codes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "model/MessageService.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"

namespace {

namespace fs = std::filesystem;

// Group characters for generated codes; "u" and "n" are left out so that
// every code is listed without the system mode.
const std::string kGroups = "FECPHAoUBDGIJKLMNOQRSTVWXYZabcdefghijklmpqrstvwxyz";

std::string Code(int i) {
    std::string c(1, kGroups[(i / 100) % kGroups.size()]);
    c += static_cast<char>('0' + (i / 10) % 10);
    c += static_cast<char>('0' + i % 10);
    return c;
}

// One folder per set size: the model's series file, a configuration and a
// data file with every code, some of them changed from the default.
struct GeneratedSet {
    fs::path dir;
    std::string prm;
    std::unique_ptr<TSysData1> sys;

    explicit GeneratedSet(int n) {
        dir = fs::temp_directory_path() /
              ("vantel_bench_editor_" + std::to_string(::getpid()) + "_" + std::to_string(n));
        fs::create_directories(dir);
        std::ofstream ser(dir / "VX21S4.ser", std::ios::binary);
        ser << "[Management]\r\nInvType=$2113\r\n[ShowChgData]\r\n"
               "ShowChg11=Disable,Enable\r\n"
               "ShowChg12=\"Keypad (UP/DOWN keys)\",\"Voltage input [12]\",\"Current input [C1]\"\r\n";
        ser.close();

        std::ofstream cfg(dir / "VX21S4.cfg", std::ios::binary);
        cfg << "[Management]\r\nTitle=Generated\r\nFileVer=1\r\nInvType=$2113\r\nCapacity=370\r\n"
               "RomVer=0\r\nParamNo=" << n << "\r\n[ParamDefine]\r\n";
        std::ofstream dat(dir / "set.prm", std::ios::binary);
        dat << "[Management]\r\nTitle=Generated set\r\nCfgFile=VX21S4.cfg\r\nCfgVer=1\r\n"
               "InvType=$2113\r\nCapacity=370\r\nRomVer=0\r\nParamNo=" << n << "\r\n[Parameter]\r\n";
        for (int i = 0; i < n; ++i) {
            const std::string code = Code(i);
            std::string row;
            int value = 0;
            switch (i % 6) {
            case 0: row = ",Hz,250,5000,600,1,0,1,1,,0,500,1"; value = 600 + i % 3; break;
            case 1: row = ",s,0,3432,1174,1,3,9,1,,1,500,1"; value = 1174; break;
            case 2: row = ",-,0,1,0,1,0,11,1,,1,500,1"; value = i % 2; break;
            case 3: row = ",%,-10000,10000,0,1,1,2,1,,1,500,1"; value = 65535; break;
            case 4: row = ",V,80,500,400,1,0,0,1,0;999,0,500,1"; value = 999; break;
            default: row = ",A,1,65535,\"Motor rated current\",1,0,2,1,0;,1,500,0"; value = 1650; break;
            }
            cfg << i << "=" << code << "," << code << ",\"Generated parameter " << i << "\",0" << row
                << "\r\n";
            dat << "Param" << i << "=" << code << "," << value << "\r\n";
        }
        cfg << "[Word]\r\n";
        for (int k = 0; k < 9; ++k) cfg << k << "=" << (k == 0 ? "F,E" : "") << "\r\n";
        cfg << "[AllParam]\r\n";
        for (std::size_t g = 0; g < kGroups.size(); ++g) cfg << g << "=" << kGroups[g] << "\r\n";
        cfg.close();
        dat.close();
        prm = (dir / "set.prm").string();
        sys = std::make_unique<TSysData1>(dir.string() + "/", false);
        sys->SaveOnDestroy = false;
    }
    ~GeneratedSet() {
        sys.reset();
        fs::remove_all(dir);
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
