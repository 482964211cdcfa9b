#pragma once
// A generated parameter set of n codes in a scratch folder: a series file,
// a configuration with every code and a data file with a value for each,
// some of them changed from the default. Shared by the editor benchmarks so
// that they measure the same set.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace benchset {

// Group characters for generated codes; "u" and "n" are left out so that
// every code is listed without the system mode. 50 groups of 100 codes each
// keep the codes of the largest set distinct.
inline const std::string kGroups = "FECPHAoUBDGIJKLMNOQRSTVWXYZabcdefghijklmpqrstvwxyz";

inline std::string Code(int i) {
    std::string c(1, kGroups[static_cast<std::size_t>(i / 100) % kGroups.size()]);
    c += static_cast<char>('0' + (i / 10) % 10);
    c += static_cast<char>('0' + i % 10);
    return c;
}

struct GeneratedFiles {
    std::filesystem::path dir;
    std::string prm;  // the data file

    GeneratedFiles(int n, const std::string& tag) {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() /
              ("vantel_bench_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n));
        fs::create_directories(dir);
        std::ofstream ser(dir / "VX21S4.ser", std::ios::binary);
        ser << "[Management]\r\nInvType=$2113\r\n[ShowChgData]\r\n"
               "ShowChg11=Disable,Enable\r\n"
               "ShowChg12=\"Keypad arrows\",\"Analog input A1\",\"Analog input A2\"\r\n";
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
        prm = (dir / "set.prm").string();
    }
    ~GeneratedFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    GeneratedFiles(const GeneratedFiles&) = delete;
    GeneratedFiles& operator=(const GeneratedFiles&) = delete;
};

}  // namespace benchset
