// Definition and data files from any bytes: the input is written to a file
// and loaded as configuration, data and series file; a loaded data set saved
// and loaded again gives the same set.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "model/CommaText.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"
#include "model/KorvanSerFile.h"

namespace {

// The temporary folder with a trailing slash. It is made on the first input and reused for the
// rest of the process.
std::string gFolder;

// Removes the two files the inputs are written to, then the folder itself.
void RemoveFolder() {
    ::unlink((gFolder + "input.cfg").c_str());
    ::unlink((gFolder + "saved.prm").c_str());
    ::rmdir(gFolder.c_str());
}

const std::string& Folder() {
    if (gFolder.empty()) {
        // mkdtemp fills in the six X characters. If it fails, no input could be written, so the
        // run aborts.
        char t[] = "/tmp/vantel-fuzz-cfg-XXXXXX";
        const char* d = mkdtemp(t);
        if (!d) std::abort();
        gFolder = std::string(d) + "/";
        // Registered only once, when the folder is made, so the files are cleaned up at exit.
        std::atexit(RemoveFolder);
    }
    return gFolder;
}

bool HasCr(const std::string& s) { return s.find('\r') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = Folder() + "input.cfg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The first two bytes, high byte first, become the capacity. For example, 0x0B 0x B8 gives
    // 3000. Inputs shorter than two bytes use 0.
    const std::uint16_t capacity = size >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 0;

    TKorvanCfgFile cfg;
    cfg.FileName = file;
    // Any failure to load aborts, so the fuzzer reports that input.
    if (!cfg.LoadCfg(capacity, TSerFileLookup())) std::abort();
    // Only the first 64 rows are exercised, which bounds the time spent on each input.
    for (std::size_t i = 0; i < cfg.ParamDef.size() && i < 64; ++i) {
        auto items = cfg.RowItems(i);
        cfg.IndexOfCode(cfg.RowCode(i));
        vantel::BuildCommaText(items);
    }

    TKorvanSerFile ser;
    ser.FileName = file;
    ser.LoadSer();
    for (int n = 0; n <= 12; ++n) {
        TKorvanSerFile::TerminalExists(n, ser.XNum);
        TKorvanSerFile::TerminalExists(n, ser.YNum);
    }
    ser.ShowChgText(11);
    ser.CapacityText(ser.IndexOfCapacityCode(capacity));

    TKorvanDatFile dat;
    dat.FileName = file;
    if (!dat.LoadDat()) std::abort();
    // The old saved file is deleted first, so the save starts without one.
    dat.FileName = Folder() + "saved.prm";
    ::unlink(dat.FileName.c_str());
    if (!dat.SaveDat()) std::abort();
    TKorvanDatFile back;
    back.FileName = dat.FileName;
    if (!back.LoadDat()) std::abort();
    // The round trip is compared only when no title, file name or parameter line contains a
    // carriage return.
    bool comparable = !HasCr(dat.Management.Title) && !HasCr(dat.Management.CfgFile);
    for (const std::string& line : dat.Parameter) comparable = comparable && !HasCr(line);
    if (comparable) {
        if (back.Parameter != dat.Parameter) std::abort();
        // ParamNo is checked against the number of parameter lines that were saved.
        if (back.Management.Title != dat.Management.Title || back.Management.CfgFile != dat.Management.CfgFile ||
            back.Management.CfgVer != dat.Management.CfgVer || back.Management.InvType != dat.Management.InvType ||
            back.Management.Capacity != dat.Management.Capacity || back.Management.RomVer != dat.Management.RomVer ||
            back.Management.ParamNo != static_cast<std::int32_t>(dat.Parameter.size()))
            std::abort();
    }
    return 0;
}
