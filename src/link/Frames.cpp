/*
 * Encodes and decodes the fixed 16-byte XPB-BUS frames. A frame is SOH, two station digits, a
 * marker (ENQ, ACK or NAK), a command character and a group character, two number digits, a sign
 * or space at offset 8, four hex data digits at 9..12, ETX at 13 and two hex block-check digits at
 * 14..15. The builders put the fields together and append BlockCheck through WithBcc. The readers
 * check the length and markers, then apply ParseDecimal and ParseHex to the fields at those same
 * offsets. A NAK carries its refusal code as hex at offsets 11..12, preceded by "00".
 */
#include "link/Frames.h"

#include "link/LineResults.h"

#include <cctype>
#include <cstdio>

namespace vantel {

namespace {
// Returns -1 for any non-hexadecimal character, which makes ParseHex fail. Both letter cases are
// accepted, so a lower-case BCC still validates.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string TwoDigits(int value) {
    char buf[16];
    // "%.2d" pads to at least two digits, so 7 gives "07"; callers keep only the first two
    // characters.
    std::snprintf(buf, sizeof buf, "%.2d", value);
    return buf;
}

std::string Hex4(std::int32_t value) {
    char buf[16];
    // Only the low 16 bits are sent: -1 becomes "FFFF" and 4660 becomes "1234".
    std::snprintf(buf, sizeof buf, "%.4X", static_cast<unsigned>(value) & 0xFFFFu);
    return buf;
}

// BlockCheck covers offsets 1..13, so the frame must already reach ETX when this is called.
std::string WithBcc(std::string frame) {
    frame += HexByte(BlockCheck(frame));
    return frame;
}

std::string BuildReply(int station, char status, char command, char group, int number,
                       char sign, const std::string& data4) {
    std::string f;
    f.reserve(kFrameLength);
    f += kSOH;
    f += TwoDigits(station).substr(0, 2);
    f += status;
    f += command;
    f += group;
    f += TwoDigits(number).substr(0, 2);
    f += sign;
    f += data4;
    f += kETX;
    return WithBcc(std::move(f));
}
}  // namespace

// Offset 0 (SOH) and the two check digits are left out. The sum wraps at 256, so a total of 0x1A3
// gives 0xA3.
std::uint8_t BlockCheck(std::string_view frame) {
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 13 && i < frame.size(); ++i)
        sum += static_cast<unsigned char>(frame[i]);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::string HexByte(std::uint8_t value) {
    static const char digits[] = "0123456789ABCDEF";
    // The high nibble comes first, so 0x4A gives "4A".
    return {digits[value >> 4], digits[value & 0x0F]};
}

const std::string kSwitchToRtuFrame = std::string("\x01" "99\x05!    0000\x03" "DB");
const std::string kSwitchToKeypadFrame = std::string("\x01" "99\x05_    0000\x03" "19");
const std::string kBackFromRtuMessage = std::string("\x00\x18\x00\x00\x00\x00\x20\x19", 8);
const std::string kBackFromKeypadMessage =
    std::string("\xA5\x00\x00\x00\x00\x00\x00\x00\x00\x00\xA5", 11);
const std::string kTimeOutPlaceholder = "         0000   ";

std::string RefusalText(int code) { return LineResultText(code, TTextFamily::Frame); }

bool IsEcho(std::string_view chunk, std::string_view lastSent) {
    // Texts of different lengths never count as an echo.
    if (chunk.size() != lastSent.size()) return false;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(chunk[i])) !=
            std::tolower(static_cast<unsigned char>(lastSent[i])))
            return false;
    }
    return true;
}

bool ParseDecimal(std::string_view text, int& value) {
    // No sign or spaces are accepted: "07" gives 7, while "" and " 7" fail and leave value
    // unchanged.
    if (text.empty()) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool ParseHex(std::string_view text, int& value) {
    if (text.empty()) return false;
    int v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + d;
    }
    value = v;
    return true;
}

RequestCheck ParseRequestFrame(std::string_view f, RequestFrame& out) {
    if (f.size() != kFrameLength || f[0] != kSOH) return RequestCheck::NotAFrame;
    int station = 0;
    // The station is read before the block check so that a frame with a bad checksum can still be
    // answered to its station.
    if (!ParseDecimal(f.substr(1, 2), station)) return RequestCheck::NotAFrame;
    // Reset so that Number and Data stay zero when a later check returns early.
    out = RequestFrame{};
    out.Station = station;
    out.Command = f[4];
    out.Group = f[5];
    int bcc = 0;
    // The checksum is tested before the markers, so a frame with both faults reports BadChecksum.
    if (!ParseHex(f.substr(14, 2), bcc) || bcc != BlockCheck(f))
        return RequestCheck::BadChecksum;
    int number = 0, data = 0;
    if (f[3] != kENQ || f[13] != kETX || !ParseDecimal(f.substr(6, 2), number) ||
        !ParseHex(f.substr(9, 4), data))
        return RequestCheck::BadFormat;
    out.Number = number;
    out.Data = static_cast<std::uint16_t>(data);
    return RequestCheck::Ok;
}

std::string BuildAckFrame(int station, char command, char group, int number,
                          std::uint16_t data, bool negative) {
    return BuildReply(station, kACK, command, group, number, negative ? '-' : ' ', Hex4(data));
}

std::string BuildNakFrame(int station, char command, char group, int number, int code) {
    // The code is sent as hex: 74 becomes "4A" at offsets 11..12, which ErrorCode reads back as
    // 74.
    return BuildReply(station, kNAK, command, group, number, ' ',
                      "00" + HexByte(static_cast<std::uint8_t>(code)));
}

}  // namespace vantel

using namespace vantel;

std::string BuildRequestFrame(const RequestRecord& r) {
    std::string f;
    f.reserve(kFrameLength);
    f += kSOH;
    char station[16];
    std::snprintf(station, sizeof station, "%.2d", r.Station);
    f += std::string(station).substr(0, 2);
    f += kENQ;
    // An empty text sends a space in place of its character.
    f += r.CmdKind.empty() ? ' ' : r.CmdKind[0];
    f += r.FuncKind.empty() ? ' ' : r.FuncKind[0];
    char number[16];
    std::snprintf(number, sizeof number, "%.2d", r.FuncNo);
    f += std::string(number).substr(0, 2);
    f += ' ';
    f += Hex4(r.Data);
    f += kETX;
    return WithBcc(std::move(f));
}

bool ValidateReply(std::string_view t) {
    if (t.size() != kFrameLength || t[0] != kSOH || t[13] != kETX) return false;
    if (t[3] != kACK && t[3] != kNAK) return false;
    int bcc = 0;
    if (!ParseHex(t.substr(14, 2), bcc) || bcc != BlockCheck(t)) return false;
    // A reply whose value cannot be read is as useless as a garbled one.
    int value = 0;
    // An ACK's value is the four digits at 9..12; a NAK's code is the two digits at 11..12.
    return t[3] == kACK ? ParseHex(t.substr(9, 4), value) : ParseHex(t.substr(11, 2), value);
}

bool MatchReply(std::string_view t, const RequestRecord& r) {
    if (t.size() != kFrameLength) return false;
    int station = 0;
    if (!ParseDecimal(t.substr(1, 2), station) || station != r.Station) return false;
    // A reply with command 'C' or 'D' at offset 4 matches any request to the same station.
    if (t[4] == 'C' || t[4] == 'D') return true;
    if (r.CmdKind.empty() || t[4] != r.CmdKind[0]) return false;
    if (r.FuncKind.empty() || t[5] != r.FuncKind[0]) return false;
    int number = 0;
    return ParseDecimal(t.substr(6, 2), number) && number == r.FuncNo;
}

int ErrorCode(std::string_view t) {
    if (t.size() != kFrameLength || t[3] != kNAK) return 0;
    int code = 0;
    // -1 tells an unreadable code apart from the 0 returned for a non-NAK frame.
    return ParseHex(t.substr(11, 2), code) ? code : -1;
}

bool ParseReply(std::string_view t, const RequestRecord& r, ReplyResult& out) {
    if (t.size() != kFrameLength) return false;
    out.CmdKind = r.CmdKind;
    out.FuncKind = r.FuncKind;
    out.FuncNo = r.FuncNo;
    out.TimeOut = r.TimeOut;
    // InvNo is the station address less one, so station 1 is InvNo 0.
    out.InvNo = r.Station - 1;
    out.Key = r.Key;
    out.ExtraData = " ";
    int value = 0;
    if (t[3] == kACK) {
        // The four digits are read as signed 16 bits, so "FFFF" gives -1, and unreadable digits
        // give 0. ExtraData carries the sign character from offset 8.
        out.Data = ParseHex(t.substr(9, 4), value) ? static_cast<std::int16_t>(value) : 0;
        if (t[8] == '-') out.ExtraData = "-";
    } else if (t[3] == kNAK) {
        out.Data = ErrorCode(t);
    } else {
        // The time-out placeholder ends up here because its offset 3 is a space, so Data is 0.
        out.Data = 0;
    }
    return true;
}
