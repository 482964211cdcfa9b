// links: vantel_model
// Model files: parsing an INI file of several thousand keys, reading every
// key of it, loading a configuration file and saving a data file (the save
// includes the fsync of the atomic replace).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

namespace {

namespace fs = std::filesystem;

// Scratch folder: mkdtemp replaces the XXXXXX in the writable template with a unique name and
// creates the directory. The folder and its contents are removed on destruction.
struct Folder {
    fs::path path;
    Folder() {
        std::string t = (fs::temp_directory_path() / "vantel-bench-model-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() { fs::remove_all(path); }
};

// Builds configuration text with one definition per row. The code's letter comes from nine group
// characters, changing every 100 rows, followed by two digits: row 234 gets C34. From row 900 on
// the letters wrap around, so rows 50 and 950 both get F50.
std::string MakeCfgText(int rows) {
    std::string t = "[Management]\r\nTitle=Bench\r\nFileVer=1\r\nInvType=$2131\r\nCapacity=370\r\nRomVer=0\r\n";
    t += "ParamNo=" + std::to_string(rows) + "\r\n[ParamDefine]\r\n";
    for (int i = 0; i < rows; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%c%02d", "FECPHAoun"[i / 100 % 9], i % 100);
        // The quoted name contains a comma, so splitting must respect quotes.
        t += std::to_string(i) + "=" + code + "," + code +
             ",\"Function name, long\",0,Hz,0,65535,600,1,0,1,1,,1,500,1\r\n";
    }
    t += "[Word]\r\n";
    // Nine Word keys, each listing the same three codes.
    for (int i = 0; i < 9; ++i) t += std::to_string(i) + "=F00,F01,F02\r\n";
    return t;
}

void BM_IniParse(benchmark::State& state) {
    const std::string text = MakeCfgText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh INI object per iteration, so every iteration parses the whole text.
        TIniFile ini;
        ini.LoadFromString(text);
        benchmark::DoNotOptimize(ini);
    }
    state.SetLabel(std::to_string(state.range(0)) + " keys");
}
BENCHMARK(BM_IniParse)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IniReadEveryKey(benchmark::State& state) {
    TIniFile ini;
    ini.LoadFromString(MakeCfgText(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::size_t n = 0;
        // Looks up each ParamDefine key by its row index, with "Err" as the fallback. Summing the
        // lengths keeps the reads from being optimized away.
        for (int i = 0; i < state.range(0); ++i)
            n += ini.ReadString("ParamDefine", std::to_string(i), "Err").size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_IniReadEveryKey)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LoadCfgFile(benchmark::State& state) {
    Folder dir;
    const std::string file = (dir.path / "bench.cfg").string();
    // The file is written once, before timing, so only LoadCfg with capacity 370 and an empty ser
    // lookup is measured.
    std::ofstream(file, std::ios::binary) << MakeCfgText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TKorvanCfgFile cfg;
        cfg.FileName = file;
        if (!cfg.LoadCfg(370, TSerFileLookup())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(cfg.ParamDef.data());
    }
}
BENCHMARK(BM_LoadCfgFile)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_SplitRows(benchmark::State& state) {
    const std::string row = "F03,F03,\"Function name, long\",0,Hz,0,65535,600,1,0,1,1,,1,500,1";
    for (auto _ : state) benchmark::DoNotOptimize(vantel::SplitCommaText(row));
}
BENCHMARK(BM_SplitRows);

void BM_SaveDatFile(benchmark::State& state) {
    Folder dir;
    TKorvanDatFile dat;
    dat.FileName = (dir.path / "bench.prm").string();
    dat.Management = {"Bench", "bench.cfg", 1, 0, 0x2131, 370, 0};
    for (int i = 0; i < state.range(0); ++i) dat.Parameter.push_back("F" + std::to_string(i) + ",600");
    // Every iteration saves to the same path, so after the first one each save replaces an
    // existing file.
    for (auto _ : state)
        if (!dat.SaveDat()) state.SkipWithError(dat.LastError().c_str());
}
BENCHMARK(BM_SaveDatFile)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
