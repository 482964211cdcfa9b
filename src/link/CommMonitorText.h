#pragma once
// Text of the communication monitor: one line per frame sent or received,
// as tokens or hexadecimal bytes, replies indented under their request, an
// optional filter, and the memo that empties itself instead of scrolling.
// The window only shows what this builds.
#include <optional>
#include <string>
#include <vector>

class TCommMonitorText {
public:
    bool HexMode = false;
    // The filter ("Display designated data"): only lines containing
    // FilterLetter, a space and FilterText. Not applied in hexadecimal mode.
    bool FilterChecked = false;
    char FilterLetter = 'M';
    std::string FilterText = "1";

    static constexpr std::size_t kClearAbove = 900;

    // TR 0 sent, 1 received. Returns the line that was added, or nothing
    // when the filter hid it.
    std::optional<std::string> AddLine(int TR, const std::string& msg);
    // The line for msg without indentation: " SH 0 1 EQ R F ..." + "_".
    std::string BuildLine(const std::string& msg) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }  // the indentation is kept on purpose

private:
    std::size_t lastSentLength_ = 0;
    std::vector<std::string> lines_;
};
