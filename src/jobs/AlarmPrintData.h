#pragma once
// What the alarm window hands to printing: the station and model texts of
// the page header and the rows of its print table, in the window's order.
// The alarm window fills it after each display; printing reads it only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TAlarmPrintData {
    struct TAlarm {
        std::string Code;  // short code text, e.g. "OC1"
        std::string Name;  // alarm name
        bool Shown = true; // its label is enabled by the series
    };
    struct TItem {
        std::string Name;  // "Frequency", "Torque value", ...
        std::string Text;  // the value as the window shows it, unit included
        bool operator==(const TItem&) const = default;
    };

    // Header texts: the station entry ("03: VX... comment") and the model's
    // display name.
    std::string StationText;
    std::string ModelText;
    // The recorded data has been fetched and displayed at least once; until
    // then the print table holds no rows.
    bool Recorded = false;
    TAlarm Latest;
    // The latest alarm's number (item 16); 0: the station has no alarm, and
    // the data recorded "at the alarm" describe none.
    int LatestNo = 0;
    std::array<TAlarm, 3> History;  // previous, second and third previous
    // The operating data recorded at the alarm, only the enabled labels, in
    // the window's order (frequency first, heatsink temperature last).
    std::vector<TItem> Items;
    // Terminal words at the alarm (items 39 and 41) and which terminals the
    // series has (bit n set: terminal of bit n exists); a disabled group is
    // not printed.
    bool InputShown = false, OutputShown = false;
    std::uint16_t InputBits = 0, OutputBits = 0;
    std::uint16_t InputTerminals = 0xFFFF, OutputTerminals = 0xFFFF;

    // "FWD:", "REV:", "X1:".."X13:" for each set bit the series has.
    std::string InputStatusText() const;
    // "Y1:".."Y16:" for each set bit the series has.
    std::string OutputStatusText() const;
    // The print table: one row per shown item, name and text; empty until
    // the data has been recorded.
    std::vector<std::array<std::string, 2>> Rows() const;
};
