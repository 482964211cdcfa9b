#pragma once
// In-memory form of one series definition file (".ser"): which drive-window
// pages and monitor items a model shows, its terminals and their function
// names, alarm texts, capacity table and per-capacity rated values, life
// limits, value-text lists, tuning times and the words of its display name.
// Files are only read, never written.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TKorvanSerFile {
public:
    static constexpr int kCapacityCount = 40;      // CapacityCode 0..39
    static constexpr int kCapacityEntries = 41;    // rated tables 0..40 (40: unknown)
    static constexpr int kFuncNames = 101;         // X0..X100 / Y0..Y100
    static constexpr int kShowChgFirst = 11;
    static constexpr int kShowChgLast = 1010;

    TKorvanSerFile();

    // Published properties.
    std::string FileName;
    std::string FileTitle;
    std::int32_t FileVer = 0;
    std::uint16_t InvType = 0;
    std::uint16_t RomVer = 0;
    std::int32_t SW = 0;
    std::int32_t SwDispU = 0;
    std::string FrqSpeed = "Hz";
    std::vector<std::string> AlmCode;
    std::string XNum = "9";
    std::string YNum = "5";
    std::int32_t LifeMain = 80;
    std::int32_t LifePrint = 65000;
    std::int32_t LifeCool = 25000;
    bool LinkType = true;
    std::string LinkParaFrq;
    std::string LinkParaTml;
    std::int32_t TuningTime = 5;
    std::int32_t TuningTimeOut = 10;
    std::int32_t SwTun = 0;
    std::int32_t CapRange = 65535;
    std::int32_t CapMax = 65535;
    std::int32_t CapMin = 1;

    // Reads FileName (a missing file leaves every value at its default, so
    // InvType is 0). Always true.
    bool LoadSer();
    // Back to the state of a new object (FileName kept).
    void Clear();

    // First i in 0..39 whose CapacityCode equals the low 16 bits of code; 40
    // when there is none.
    int IndexOfCapacityCode(std::uint32_t code) const;
    // Whether terminal n exists by a terminal list such as "9" (1..9) or
    // "1-5,7,9-11".
    static bool TerminalExists(int n, const std::string& list);
    // ShowChg(n) ready to be split as comma text: the value with a double
    // quote added at each end when it contains one. "" when n is out of range.
    std::string ShowChgText(int n) const;

    // Indexed tables. An index out of range gives false / "" / 0 (SwM: true,
    // as a missing switch).
    bool SwTab(int i) const;                 // 0..5
    bool SwCmb(int i) const;                 // 0..4
    bool SwM(int item) const;                // monitor item number 1..48
    const std::string& InputFuncName(int i) const;   // 0..100
    const std::string& OutputFuncName(int i) const;  // 0..100
    std::int32_t CapacityCode(int i) const;  // 0..39
    const std::string& CapacityText(int i) const;    // 0..40
    std::int32_t CurrentBase(int i) const;   // 0..40
    std::int32_t TrqCurrentBase(int i) const;
    std::int32_t TrqBase(int i) const;
    std::int32_t MotorBase(int i) const;
    const std::string& ShowChg(int n) const;  // 11..1010
    const std::string& InvTypeText(int i) const;     // 0..15
    const std::string& GenerationText(int i) const;
    const std::string& SeriesText(int i) const;
    const std::string& VoltageText(int i) const;
    std::int32_t DispOrder(int k) const;     // 0..4

    // The monitor item numbers that have a switch key, in file order.
    static const std::array<int, 43>& SwMItems();

private:
    std::array<bool, 6> swTab_{};
    std::array<bool, 5> swCmb_{};
    std::array<bool, 49> swM_{};  // by item number; 0 unused
    std::array<std::string, kFuncNames> inputFuncName_;
    std::array<std::string, kFuncNames> outputFuncName_;
    std::array<std::int32_t, kCapacityCount> capacityCode_{};
    std::array<std::string, kCapacityEntries> capacityText_;
    std::array<std::int32_t, kCapacityEntries> currentBase_{};
    std::array<std::int32_t, kCapacityEntries> trqCurrentBase_{};
    std::array<std::int32_t, kCapacityEntries> trqBase_{};
    std::array<std::int32_t, kCapacityEntries> motorBase_{};
    std::vector<std::string> showChg_;  // index n - 11
    std::array<std::string, 16> invTypeText_, generationText_, seriesText_, voltageText_;
    std::array<std::int32_t, 5> dispOrder_{};
};
