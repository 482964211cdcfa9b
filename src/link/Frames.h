#pragma once
// XPB-BUS frames: fixed 16-byte ASCII requests and replies, the block check,
// reply validation and matching, refusal codes and the fixed protocol-switch
// messages. Both sides of the line use this one codec: the request engine
// (build requests, check replies) and the station simulator (parse requests,
// build ACK/NAK replies).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantel {

constexpr char kSOH = 0x01;
constexpr char kENQ = 0x05;
constexpr char kACK = 0x06;
constexpr char kNAK = 0x15;
constexpr char kETX = 0x03;
constexpr std::size_t kFrameLength = 16;
constexpr int kBroadcastStation = 99;  // address on the wire
constexpr int kBroadcastInvNo = 98;    // what a caller passes to ask for it

// One queued link request.
struct RequestRecord {
    std::string CmdKind;    // first character goes on the wire: "R", "W", "A"
    std::int32_t Data = 0;  // low 16 bits are sent
    std::int32_t Station = 0;  // InvNo + 1: 1..31, or 99 for a broadcast
    std::string ExtraData;  // carried, not sent
    std::string FuncKind;   // group; first character goes on the wire
    std::int32_t FuncNo = 0;
    std::int32_t TimeOut = 0;  // ms per attempt
    std::int32_t Key = 0;
    bool Taken = false;
};

// The result of one reported exchange.
struct ReplyResult {
    int InvNo = 0;
    std::string ExtraData = " ";
    std::string CmdKind;
    std::string FuncKind;
    int FuncNo = 0;
    int Data = 0;
    int TimeOut = 0;
    int Key = 0;
};

// Sum of offsets 1..13 modulo 256 (frame must be at least 14 bytes).
std::uint8_t BlockCheck(std::string_view frame);
// Two upper-case hexadecimal digits.
std::string HexByte(std::uint8_t value);

// Fixed messages.
extern const std::string kSwitchToRtuFrame;     // SOH "99" ENQ "!    0000" ETX "DB"
extern const std::string kSwitchToKeypadFrame;  // SOH "99" ENQ "_    0000" ETX "19"
extern const std::string kBackFromRtuMessage;     // 8-byte Modbus RTU broadcast
extern const std::string kBackFromKeypadMessage;  // 11 bytes A5, 9 x 00, A5
// Parsed in place of a reply when an exchange times out.
extern const std::string kTimeOutPlaceholder;  // "         0000   "

// "74:Format error" and so on; empty for a code outside 71..81.
std::string RefusalText(int code);
// 74..81: the station refused for good, no repetition.
inline bool IsFinalRefusal(int code) { return code >= 74 && code <= 81; }

// Case-insensitive comparison of a received chunk with the frame just sent
// (the line adapter echoes what we send when RS-485 receiver control is off).
bool IsEcho(std::string_view chunk, std::string_view lastSent);

// Station side: a request frame taken apart.
struct RequestFrame {
    int Station = 0;   // 1..31, 99
    char Command = 0;  // 'R', 'W', 'A', '!', '_' ...
    char Group = 0;
    int Number = 0;
    std::uint16_t Data = 0;
};
enum class RequestCheck {
    Ok,
    NotAFrame,    // wrong length, no SOH or unreadable station: no answer possible
    BadChecksum,  // answer NAK 71
    BadFormat,    // answer NAK 74 (missing ENQ/ETX, number or data not digits)
};
RequestCheck ParseRequestFrame(std::string_view frame, RequestFrame& out);

// Replies as a station sends them (upper-case BCC).
std::string BuildAckFrame(int station, char command, char group, int number,
                          std::uint16_t data, bool negative = false);
std::string BuildNakFrame(int station, char command, char group, int number, int code);

// Parses exactly `digits` characters as decimal / hexadecimal; false on
// anything else.
bool ParseDecimal(std::string_view text, int& value);
bool ParseHex(std::string_view text, int& value);

}  // namespace vantel

// 16-byte request frame from the record's station, CmdKind, FuncKind, FuncNo, Data.
std::string BuildRequestFrame(const vantel::RequestRecord& record);
// 16 bytes, SOH, ACK or NAK, ETX and a matching BCC (either case); the value
// field must be hexadecimal (offsets 9..12 of an ACK, 11..12 of a NAK).
bool ValidateReply(std::string_view text);
// Same station; and unless the command is "C"/"D", same command, group, number.
bool MatchReply(std::string_view text, const vantel::RequestRecord& record);
// 0 for a non-NAK frame, else the hexadecimal code at offsets 11..12
// (-1 when those are not hexadecimal digits).
int ErrorCode(std::string_view text);
// Fills `result` from the record and the reply (or the time-out placeholder).
// Texts that are not 16 characters long leave `result` unchanged and return false.
bool ParseReply(std::string_view text, const vantel::RequestRecord& record,
                vantel::ReplyResult& result);
