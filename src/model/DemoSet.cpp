/*
 * Decides the word each code holds as delivered and builds the demo station's value map from one
 * model definition. RowAccepts is the single test of whether a word fits a row. DeliveredValue
 * uses it to choose between the default and the range value nearest 0. The TDemoSet constructor
 * overlays FixedDemoValue wherever RowAccepts allows, keyed by line group and number. LoadDemoSet
 * loads the demo model's configuration and returns the set shared and read-only.
 */
#include "model/DemoSet.h"

#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/ParamRow.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

#include <algorithm>

namespace vantel {

bool RowAccepts(const TParamRow& row, std::uint16_t raw) {
    if (IsSpecialValue(raw, row.SpecialA, row.SpecialB)) return true;
    if (row.DataType >= 3 && row.DataType <= 5) {
        // The limits are stored as words of the same kind: compare what they mean.
        const double x = DecodeRaw(raw, row.DataType);
        // lo and hi are ordered again after decoding, because the decoded meanings need not keep
        // the order of the stored words.
        const double lo = DecodeRaw(row.Min, row.DataType), hi = DecodeRaw(row.Max, row.DataType);
        return x >= std::min(lo, hi) && x <= std::max(lo, hi);
    }
    // With a negative minimum the word is read as signed: 0xFFFF is -1 when Min is -10. A step of
    // 0 or 1 accepts every value; with Min 0, Max 100 and Step 5, 35 passes and 37 fails.
    const int v = row.Min < 0 ? static_cast<std::int16_t>(raw) : raw;
    return v >= row.Min && v <= row.Max && (row.Step < 2 || v % row.Step == 0);
}

std::uint16_t DeliveredValue(const TParamRow& row) {
    std::int32_t def = 0;
    // Hex is allowed, so "$0258" reads as 600. Masking to 16 bits turns a default of -1 into
    // 0xFFFF, which RowAccepts reads back as -1 when the minimum is negative.
    if (!ParseInt32(row.DefaultText, true, def)) def = 0;  // a text default: from 0 (or the range)
    if (RowAccepts(row, static_cast<std::uint16_t>(def & 0xFFFF))) return static_cast<std::uint16_t>(def & 0xFFFF);
    // Clamping 0 into the range: 50..400 gives 50, -20..-5 gives -5, and a range spanning 0 gives
    // 0. This fallback is not checked against the step.
    const int nearest = std::clamp(0, std::min(row.Min, row.Max), std::max(row.Min, row.Max));
    return static_cast<std::uint16_t>(nearest & 0xFFFF);
}

std::optional<int> FixedDemoValue(char group, int n) {
    switch (group) {
        case 'H':
            if (n == 30) return 3;  // link function: frequency and operation command
            break;
        case 'P':  // motor 1: poles, capacity, rated current, no-load current, %R1, %X
            switch (n) {
                case 1: return 4;
                case 2: return 3000;
                case 3: return 1842;
                case 6: return 1196;
                case 7: return 190;
                case 8: return 3255;
                default: break;
            }
            break;
        case 'A':  // motor 2, the same motor
            switch (n) {
                case 10: return 4;
                case 11: return 3000;
                case 12: return 1842;
                case 15: return 1196;
                case 16: return 190;
                case 17: return 3255;
                default: break;
            }
            break;
        case 'o':
            if (n == 10) return 1;
            if (n == 11) return 11;
            break;
        default: break;
    }
    return std::nullopt;
}

TDemoSet::TDemoSet(const TKorvanCfgFile& cfg) {
    for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
        const TParamRow& row = cfg.Row(i);
        // A three-character link code takes precedence; otherwise the code's first three
        // characters are used. Shorter codes are skipped, as are numbers outside 0..99, so "F03"
        // keys as ('F', 3).
        const std::string code = row.LinkCode.size() == 3 ? row.LinkCode : row.Code.substr(0, 3);
        if (code.size() != 3) continue;
        std::int32_t number = 0;
        if (!ParseInt32(code.substr(1), false, number) || number < 0 || number > 99) continue;
        int value = DeliveredValue(row);
        // A fixed demo value only where this model's definition takes it.
        if (const auto fixed = FixedDemoValue(code[0], number);
            fixed && RowAccepts(row, static_cast<std::uint16_t>(*fixed & 0xFFFF)))
            value = *fixed;
        // A later row with the same group and number overwrites the value of an earlier one.
        values_[{code[0], number}] = value;
    }
}

std::optional<int> TDemoSet::Value(char group, int number) const {
    const auto it = values_.find({group, number});
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<const TDemoSet> LoadDemoSet(TSysData1& sys) {
    TKorvanCfgFile cfg;
    // The file name is built from the class's fixed type, capacity and ROM constants, so the demo
    // always loads the same model's definition.
    cfg.FileName = sys.ModelFile(sys.BuildModelName(TDemoSet::kInvType, TDemoSet::kCapacity, TDemoSet::kRomVer) + ".cfg");
    if (!cfg.LoadCfg(TDemoSet::kCapacity, sys.SerFileLookup())) return nullptr;
    return std::make_shared<const TDemoSet>(cfg);
}

}  // namespace vantel
