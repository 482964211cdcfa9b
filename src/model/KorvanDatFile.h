#pragma once
// In-memory form of a parameter data file (".prm"): one complete set of
// function-code values ("F03,600" lines) with the identity of the model and
// the name of its configuration file.
#include <cstdint>
#include <string>
#include <vector>

struct TManagement {
    std::string Title;
    std::string CfgFile;
    std::int32_t CfgVer = 0;
    std::int32_t ParamNo = 0;
    std::uint16_t InvType = 0;
    std::uint16_t Capacity = 0;
    std::uint16_t RomVer = 0;
};

class TKorvanDatFile {
public:
    std::string FileName;
    TManagement Management;
    std::vector<std::string> Parameter;
    // After LoadDat: the file is a parameter data file, i.e. it has the
    // [Management] section. Any text or
    // binary file loads too (missing keys give defaults), so whoever takes
    // a file the user named checks this.
    bool Recognized = false;

    // False when the file does not exist or cannot be read (nothing changed).
    bool LoadDat();
    // Writes FileName atomically, keeping the file's other sections. False
    // (with LastError()) when it cannot be written; the old file is intact.
    bool SaveDat();
    const std::string& LastError() const { return lastError_; }
    // Copies FileName, every Management field and the lines.
    void Assign(const TKorvanDatFile& source);

private:
    std::string lastError_;
};

// A configuration file name taken from a data file is joined to the program
// folder only when it is a bare file name: not empty, not "." or "..", no
// "/" or "\" in it. Anything else is treated as a missing configuration.
bool IsBareFileName(const std::string& name);
