#pragma once
// What a station of a model holds as delivered, and the demo station built
// on it. One rule for the simulator's stations and the demo mode's answers:
// each code holds its default, or, where the default is a text ("Rated motor
// current") or not a value the code takes, the value of its range nearest
// 0. The demo station is a drive of one model as delivered, with a few
// codes set to fixed values of the demo (the motor data), where its
// definition takes them; its monitor items and command data stay the
// engine's own table.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct TParamRow;
class TKorvanCfgFile;
class TSysData1;

namespace vantel {

// Whether raw is a value the row takes: one of its special values, or
// inside its range (a negative minimum makes the word signed; mantissa
// types 3..5 compare what the words mean) and on its step.
bool RowAccepts(const TParamRow& row, std::uint16_t raw);

// The word the code of row holds as delivered.
std::uint16_t DeliveredValue(const TParamRow& row);

// The fixed demo values of function codes (line group and number): the
// link function H30 and the motor data of motor 1 and 2, as the demo has
// always answered them; nullopt for every other code.
std::optional<int> FixedDemoValue(char group, int number);

class TDemoSet {
public:
    // The model the demo station reports (items 23, 24, 25).
    static constexpr std::uint16_t kInvType = 8467, kCapacity = 3000, kRomVer = 50000;

    TDemoSet() = default;
    // Every code of the configuration, by its line code ("#01" for "u01").
    explicit TDemoSet(const TKorvanCfgFile& cfg);

    // The answer to a read of line group and number; nullopt for a code the
    // model does not have.
    std::optional<int> Value(char group, int number) const;
    std::size_t Size() const { return values_.size(); }

private:
    std::map<std::pair<char, int>, int> values_;
};

// The demo model's set from the definition files sys finds (the user's
// before the shipped ones); null when its configuration file is missing.
std::shared_ptr<const TDemoSet> LoadDemoSet(TSysData1& sys);

}  // namespace vantel
