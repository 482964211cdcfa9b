/*
 * Loads one series definition file into memory through TIniFile and offers bounded access to what
 * it read. LoadSer first calls Clear, so nothing from an earlier load survives a key that the new
 * file lacks. Each read falls back to the same default that Clear sets, so a missing key and a
 * missing file give the same result. The tables stay private; their accessors check the index and
 * return false, 0 or a reference to kEmpty when it is out of range. TerminalExists and ShowChgText
 * are helpers for the terminal lists and value-text lists the file holds.
 */
#include "model/KorvanSerFile.h"

#include "model/IniFile.h"

#include <cstdio>

namespace {

const char* const kSwTabKeys[6] = {"SwTabVSet", "SwTabMnt", "SwTabTrc",
                                   "SwTabAuto", "SwTabTun", "SwTabOther"};
const char* const kSwCmbKeys[5] = {"SwCmbVF", "SwCmbAccDec", "SwCmbFset", "SwCmbPat", "SwCmbMotor"};

// Defaults for capacity indices 0..39, used both by Clear and as the per-key fallback in LoadSer.
// Entries 30..38 are 0 and entry 39 is 65535.
const std::int32_t kDefaultCapacityCodes[TKorvanSerFile::kCapacityCount] = {
    5,    10,   20,   40,    75,    150,   220,   370,   550,   750,
    1100, 1500, 1850, 2200,  3000,  3700,  4500,  5500,  7500,  9000,
    11000, 13200, 16000, 20000, 22000, 25000, 28000, 31500, 35500, 40000,
    0,    0,    0,    0,     0,     0,     0,     0,     0,     65535};

// Texts for the first 30 capacity indices only. Every later entry of capacityText_ defaults to "".
const char* const kDefaultCapacityTexts[30] = {
    "0.05", "0.1", "0.2", "0.4", "0.75", "1.5", "2.2", "3.7", "5.5", "7.5",
    "11",   "15",  "18.5", "22", "30",   "37",  "45",  "55",  "75",  "90",
    "110",  "132", "160", "200", "220",  "250", "280", "315", "355", "400"};

// The accessors return references, so an out-of-range index needs a string that outlives the call.
const std::string kEmpty;

// Strips spaces and tabs only, from both ends, so "  7 " gives "7". An all-blank or empty string
// gives "".
std::string TrimBlanks(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The items are not in ascending order: 20..26 come after 45. Items 16, 23, 24, 27 and 32 have no
// key, so they keep the true that Clear sets.
const std::array<int, 43>& TKorvanSerFile::SwMItems() {
    static const std::array<int, 43> items = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 28, 29, 30, 31,
        33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 20, 21, 22, 25, 26, 46, 47, 48};
    return items;
}

// Delegates to Clear so that a new object and a reloaded one start from the same defaults.
TKorvanSerFile::TKorvanSerFile() { Clear(); }

void TKorvanSerFile::Clear() {
    FileTitle.clear();
    FileVer = 0;
    InvType = 0;
    RomVer = 0;
    SW = 0;
    SwDispU = 0;
    FrqSpeed = "Hz";
    AlmCode.clear();
    XNum = "9";
    YNum = "5";
    LifeMain = 80;
    LifePrint = 65000;
    LifeCool = 25000;
    LinkType = true;
    LinkParaFrq.clear();
    LinkParaTml.clear();
    TuningTime = 5;
    TuningTimeOut = 10;
    SwTun = 0;
    CapRange = 65535;
    CapMax = 65535;
    CapMin = 1;
    // A switch missing from the file means "shown", hence true.
    swTab_.fill(true);
    swCmb_.fill(true);
    swM_.fill(true);
    inputFuncName_.fill("?");
    outputFuncName_.fill("?");
    for (int i = 0; i < kCapacityCount; ++i) {
        capacityCode_[i] = kDefaultCapacityCodes[i];
        capacityText_[i] = i < 30 ? kDefaultCapacityTexts[i] : "";
    }
    // Index 40 is the "unknown" entry that IndexOfCapacityCode returns when nothing matches. The
    // loop stops at 39, so this keeps that entry's text empty.
    capacityText_[kCapacityCount].clear();
    currentBase_.fill(0);
    trqCurrentBase_.fill(0);
    trqBase_.fill(0);
    motorBase_.fill(0);
    // 1000 slots, one for each n in 11..1010, stored at n - 11.
    showChg_.assign(kShowChgLast - kShowChgFirst + 1, std::string());
    invTypeText_.fill("?");
    generationText_.fill("?");
    seriesText_.fill("?");
    voltageText_.fill("?");
    dispOrder_ = {1, 2, 0, 4, 3};
}

bool TKorvanSerFile::LoadSer() {
    // Reset first, so that loading a second file on the same object leaves nothing behind from the
    // first.
    Clear();
    TIniFile ini;
    ini.Load(FileName);  // a missing or unreadable file leaves every default

    FileTitle = ini.ReadString("Management", "FileTitle", "");
    FileVer = ini.ReadInteger("Management", "FileVer", 0);
    // Only InvType is read as hex. The cast keeps just the low 16 bits of whatever is read.
    InvType = static_cast<std::uint16_t>(ini.ReadHexInteger("Management", "InvType", 0));
    RomVer = static_cast<std::uint16_t>(ini.ReadInteger("Management", "RomVer", 0));

    const char* sw = "ShowSwitch";
    SW = ini.ReadInteger(sw, "SW", 0);
    SwDispU = ini.ReadInteger(sw, "SwDispU", 0);
    FrqSpeed = ini.ReadString(sw, "FrqSpeed", "Hz");
    for (int i = 0; i < 6; ++i) swTab_[i] = ini.ReadBool(sw, kSwTabKeys[i], true);
    for (int i = 0; i < 5; ++i) swCmb_[i] = ini.ReadBool(sw, kSwCmbKeys[i], true);
    for (int item : SwMItems()) {
        char key[8];
        // "%.2d" pads to two digits: item 5 gives "SwM05" and item 46 gives "SwM46". Six
        // characters plus the terminator fit in key[8].
        std::snprintf(key, sizeof key, "SwM%.2d", item);
        swM_[item] = ini.ReadBool(sw, key, true);
    }
    SwTun = ini.ReadInteger(sw, "SwTun", 0);

    AlmCode.clear();
    // "Err" marks a missing key. The list must run without gaps from AlmCode0, because the first
    // gap ends it, and so does a stored value of "Err".
    for (int i = 0;; ++i) {
        std::string v = ini.ReadString("AlmCode", "AlmCode" + std::to_string(i), "Err");
        if (v == "Err") break;
        AlmCode.push_back(std::move(v));
    }

    XNum = ini.ReadString("Input", "XNum", "9");
    for (int i = 0; i < kFuncNames; ++i)
        inputFuncName_[i] = ini.ReadString("Input", "X" + std::to_string(i), "?");
    YNum = ini.ReadString("Output", "YNum", "5");
    for (int i = 0; i < kFuncNames; ++i)
        outputFuncName_[i] = ini.ReadString("Output", "Y" + std::to_string(i), "?");

    for (int i = 0; i < kCapacityCount; ++i)
        capacityCode_[i] = ini.ReadInteger("M24data", "Data" + std::to_string(i), kDefaultCapacityCodes[i]);

    CapRange = ini.ReadInteger("Capacity", "CapRange", 65535);
    CapMax = ini.ReadInteger("Capacity", "CapMax", 65535);
    CapMin = ini.ReadInteger("Capacity", "CapMin", 1);
    for (int i = 0; i < kCapacityCount; ++i)
        capacityText_[i] = ini.ReadString("Capacity", "Capacity" + std::to_string(i),
                                          i < 30 ? kDefaultCapacityTexts[i] : "");
    capacityText_[kCapacityCount].clear();

    // Each section name doubles as the key prefix, so Current0..Current40 feed currentBase_. All
    // 41 entries are read, including the unknown index 40, and missing keys give 0.
    struct {
        const char* section;
        std::array<std::int32_t, kCapacityEntries>* table;
    } rated[] = {{"Current", &currentBase_}, {"TrqCurrent", &trqCurrentBase_},
                 {"Trq", &trqBase_}, {"Motor", &motorBase_}};
    for (auto& r : rated)
        for (int i = 0; i < kCapacityEntries; ++i)
            (*r.table)[i] = ini.ReadInteger(r.section, std::string(r.section) + std::to_string(i), 0);

    LifeMain = ini.ReadInteger("Life", "LifeMain", 80);
    LifePrint = ini.ReadInteger("Life", "LifePrint", 65000);
    LifeCool = ini.ReadInteger("Life", "LifeCool", 25000);

    // Keys are listed rather than probed: the lists are sparse, 11..1010.
    for (const std::string& key : ini.ReadSection("ShowChgData")) {
        // The first seven characters are skipped without being checked, so a key such as ShowChg25
        // gives n = 25. A key of seven or fewer characters has no number to parse.
        if (key.size() <= 7) continue;
        std::int32_t n;
        if (!vantel::ParseInt32(key.substr(7), false, n)) continue;  // not a number: ignored
        // Numbers outside 11..1010 are dropped, because showChg_ has no slot for them.
        if (n >= kShowChgFirst && n <= kShowChgLast)
            showChg_[n - kShowChgFirst] = ini.ReadString("ShowChgData", key, "Err");
    }

    LinkType = ini.ReadBool("Parameter", "LinkType", true);
    LinkParaFrq = ini.ReadString("Parameter", "LinkParaFrq", "");
    LinkParaTml = ini.ReadString("Parameter", "LinkParaTml", "");

    TuningTime = ini.ReadInteger("TuningTime", "TuningTime", 5);
    TuningTimeOut = ini.ReadInteger("TuningTime", "TuningTimeOut", 10);

    const char* inv = "InvSeries";
    dispOrder_[0] = ini.ReadInteger(inv, "InvTypeDispOrder", 1);
    dispOrder_[1] = ini.ReadInteger(inv, "GenerationDispOrder", 2);
    dispOrder_[2] = ini.ReadInteger(inv, "SeriesDispOrder", 0);
    dispOrder_[3] = ini.ReadInteger(inv, "VoltageDispOrder", 4);
    dispOrder_[4] = ini.ReadInteger(inv, "CapacityDispOrder", 3);
    // The four word lists share index 0..15, and each missing key gives "?".
    for (int i = 0; i < 16; ++i) {
        std::string n = std::to_string(i);
        invTypeText_[i] = ini.ReadString(inv, "InvType" + n, "?");
        generationText_[i] = ini.ReadString(inv, "Generation" + n, "?");
        seriesText_[i] = ini.ReadString(inv, "Series" + n, "?");
        voltageText_[i] = ini.ReadString(inv, "Voltage" + n, "?");
    }
    // Always true; a file that cannot be read simply leaves the defaults from Clear.
    return true;
}

int TKorvanSerFile::IndexOfCapacityCode(std::uint32_t code) const {
    // Only the low 16 bits are compared, so 0x10000 + 750 still matches 750 at index 9. A code of
    // 0 matches index 30, the first zero entry, and 65535 matches index 39.
    const std::int32_t low = static_cast<std::int32_t>(code & 0xFFFFu);
    for (int i = 0; i < kCapacityCount; ++i)
        if (capacityCode_[i] == low) return i;
    return kCapacityCount;
}

bool TKorvanSerFile::TerminalExists(int n, const std::string& list) {
    std::int32_t k;
    // A list that is a single number is a count: "9" covers every n up to 9.
    if (vantel::ParseInt32(TrimBlanks(list), false, k)) return n <= k;
    std::size_t pos = 0;
    // The test is <= rather than < so that an empty item after a trailing comma is still visited.
    // Setting pos to size + 1 is what ends the loop once no comma is left.
    while (pos <= list.size()) {
        std::size_t comma = list.find(',', pos);
        std::string item = TrimBlanks(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        pos = comma == std::string::npos ? list.size() + 1 : comma + 1;
        // The search starts at 1, so a leading minus sign is not taken for a range dash.
        std::size_t dash = item.find('-', 1);
        if (dash == std::string::npos) {
            std::int32_t v;
            if (vantel::ParseInt32(item, false, v) && v == n) return true;
        } else {
            std::int32_t a, b;
            // Tracing "1-5,7,9-11" with n = 10: "1-5" fails, "7" fails, and "9-11" passes because
            // 9 <= 10 <= 11.
            if (vantel::ParseInt32(TrimBlanks(item.substr(0, dash)), false, a) &&
                vantel::ParseInt32(TrimBlanks(item.substr(dash + 1)), false, b) && a <= n && n <= b)
                return true;
        }
    }
    return false;
}

std::string TKorvanSerFile::ShowChgText(int n) const {
    const std::string& v = ShowChg(n);
    // Only the two outer quotes are added; quotes inside the value are left as they are.
    if (v.find('"') != std::string::npos) return "\"" + v + "\"";
    return v;
}

bool TKorvanSerFile::SwTab(int i) const { return i >= 0 && i < 6 && swTab_[i]; }
bool TKorvanSerFile::SwCmb(int i) const { return i >= 0 && i < 5 && swCmb_[i]; }
// Unlike the other switches, an item outside 1..48 gives true, the same as a switch with no key.
bool TKorvanSerFile::SwM(int item) const { return item < 1 || item > 48 || swM_[item]; }

const std::string& TKorvanSerFile::InputFuncName(int i) const {
    return i >= 0 && i < kFuncNames ? inputFuncName_[i] : kEmpty;
}
const std::string& TKorvanSerFile::OutputFuncName(int i) const {
    return i >= 0 && i < kFuncNames ? outputFuncName_[i] : kEmpty;
}
std::int32_t TKorvanSerFile::CapacityCode(int i) const {
    return i >= 0 && i < kCapacityCount ? capacityCode_[i] : 0;
}
const std::string& TKorvanSerFile::CapacityText(int i) const {
    return i >= 0 && i < kCapacityEntries ? capacityText_[i] : kEmpty;
}
std::int32_t TKorvanSerFile::CurrentBase(int i) const {
    return i >= 0 && i < kCapacityEntries ? currentBase_[i] : 0;
}
std::int32_t TKorvanSerFile::TrqCurrentBase(int i) const {
    return i >= 0 && i < kCapacityEntries ? trqCurrentBase_[i] : 0;
}
std::int32_t TKorvanSerFile::TrqBase(int i) const {
    return i >= 0 && i < kCapacityEntries ? trqBase_[i] : 0;
}
std::int32_t TKorvanSerFile::MotorBase(int i) const {
    return i >= 0 && i < kCapacityEntries ? motorBase_[i] : 0;
}
const std::string& TKorvanSerFile::ShowChg(int n) const {
    return n >= kShowChgFirst && n <= kShowChgLast ? showChg_[n - kShowChgFirst] : kEmpty;
}
const std::string& TKorvanSerFile::InvTypeText(int i) const { return i >= 0 && i < 16 ? invTypeText_[i] : kEmpty; }
const std::string& TKorvanSerFile::GenerationText(int i) const { return i >= 0 && i < 16 ? generationText_[i] : kEmpty; }
const std::string& TKorvanSerFile::SeriesText(int i) const { return i >= 0 && i < 16 ? seriesText_[i] : kEmpty; }
const std::string& TKorvanSerFile::VoltageText(int i) const { return i >= 0 && i < 16 ? voltageText_[i] : kEmpty; }
std::int32_t TKorvanSerFile::DispOrder(int k) const { return k >= 0 && k < 5 ? dispOrder_[k] : 0; }
