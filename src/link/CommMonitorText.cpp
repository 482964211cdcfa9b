/*
 * Turns frames into monitor lines: each byte becomes a space plus a control token, a printable
 * character or two hex digits, and the line ends with '_'. Received lines are indented by the
 * length of the last sent line, the filter may drop them, and the stored list empties itself once
 * it grows too long.
 */
#include "link/CommMonitorText.h"

namespace {
const char kHex[] = "0123456789ABCDEF";
std::string HexOf(unsigned char b) { return {kHex[b >> 4], kHex[b & 0x0F]}; }
}  // namespace

std::string TCommMonitorText::BuildLine(const std::string& msg) const {
    std::string line;
    // Each byte takes at most three characters (a space and two hex digits), plus one for the
    // closing '_'.
    line.reserve(msg.size() * 3 + 1);
    for (char ch : msg) {
        const auto b = static_cast<unsigned char>(ch);
        line += ' ';
        if (HexMode) {
            line += HexOf(b);
            continue;
        }
        switch (b) {
        case 0x01: line += "SH"; break;
        case 0x05: line += "EQ"; break;
        case 0x06: line += "AK"; break;
        case 0x15: line += "NK"; break;
        case 0x03: line += "EX"; break;
        default:
            if (b >= 32 && b <= 126) line += static_cast<char>(b);
            else line += HexOf(b);
        }
    }
    line += '_';
    return line;
}

std::optional<std::string> TCommMonitorText::AddLine(int TR, const std::string& msg) {
    std::string line = BuildLine(msg);
    if (TR == 0) lastSentLength_ = line.size();
    else line.insert(0, lastSentLength_, ' ');
    if (!HexMode && FilterChecked) {
        // With the defaults, the key is "M 1".
        const std::string key = std::string(1, FilterLetter) + " " + FilterText;
        if (line.find(key) == std::string::npos) return std::nullopt;
    }
    lines_.push_back(line);
    // With kClearAbove at 900, adding the 902nd line empties the list, that line included, though
    // it is still returned.
    if (lines_.size() - 1 > kClearAbove) lines_.clear();
    return line;
}
