/*
 * Turns the print data that the alarm window fills into text: the terminal words become strings of
 * terminal names, and Rows lays out the print table in the window's order. Rows gives an alarm
 * row, the enabled value items, the input and output status rows when their groups are shown, and
 * the history rows whose labels are enabled.
 */
#include "jobs/AlarmPrintData.h"

namespace {
// Joins code and name with a colon, so a code "OC1" with a name gives "OC1:" followed by the name.
std::string AlarmText(const TAlarmPrintData::TAlarm& a) { return a.Code + ":" + a.Name; }
}  // namespace

std::string TAlarmPrintData::InputStatusText() const {
    std::string s;
    // Only bits 0..14 are walked, so bit 15 of the terminal word never appears here. A bit is
    // listed only when it is set in both the recorded word and the series' terminal mask:
    // InputBits 0x0005 with every terminal present gives "FWD:X1:".
    for (int bit = 0; bit < 15; ++bit) {
        const std::uint16_t m = static_cast<std::uint16_t>(1u << bit);
        if (!(InputBits & m) || !(InputTerminals & m)) continue;
        if (bit == 0) s += "FWD:";
        else if (bit == 1) s += "REV:";
        else s += "X" + std::to_string(bit - 1) + ":";
    }
    return s;
}

std::string TAlarmPrintData::OutputStatusText() const {
    std::string s;
    // Bit n is terminal Y(n+1): OutputBits 0x0003 with OutputTerminals 0x0001 gives "Y1:" only.
    for (int bit = 0; bit < 16; ++bit) {
        const std::uint16_t m = static_cast<std::uint16_t>(1u << bit);
        if ((OutputBits & m) && (OutputTerminals & m)) s += "Y" + std::to_string(bit + 1) + ":";
    }
    return s;
}

std::vector<std::array<std::string, 2>> TAlarmPrintData::Rows() const {
    std::vector<std::array<std::string, 2>> rows;
    // Before the first display the table stays empty, even though the other fields hold their
    // defaults.
    if (!Recorded) return rows;
    rows.push_back({"Alarm", AlarmText(Latest)});
    for (const TItem& i : Items) rows.push_back({i.Name, i.Text});
    if (InputShown) rows.push_back({"Input status", InputStatusText()});
    if (OutputShown) rows.push_back({"Output status", OutputStatusText()});
    // The history names are the window's own resource texts, as they are.
    static const char* const kHistory[3] = {"Alarm history Previous alarmPrevious alarm",
                                            "Alarm history Second privious alarm",
                                            "Alarm history Third  before previous alarm"};
    for (int i = 0; i < 3; ++i)
        if (History[static_cast<std::size_t>(i)].Shown)
            rows.push_back({kHistory[i], AlarmText(History[static_cast<std::size_t>(i)])});
    return rows;
}
