/*
 * Checks the frame helpers against hand-built frames: the 16-byte request layout and its block
 * check, the fixed mode-switch messages, and how replies are validated, matched to a request,
 * decoded into a ReplyResult and turned into refusal codes. Reply() wraps a body with SOH and a
 * computed BCC, so each case can change one field of an otherwise valid frame. The last test
 * builds frames as a station would, reads them back with the station-side parser, and checks that
 * the client functions accept the station's replies.
 */
#include "link/Frames.h"

#include <gtest/gtest.h>

using namespace vantel;

namespace {

// Fills every field that the frame and ReplyResult use; TimeOut 1000 and Key 7 are fixed so that
// ParseReply can be checked for copying them from the request.
RequestRecord Request(int station, const std::string& cmd, const std::string& group, int no,
                      int data = 0) {
    RequestRecord r;
    r.Station = station;
    r.CmdKind = cmd;
    r.FuncKind = group;
    r.FuncNo = no;
    r.Data = data;
    r.TimeOut = 1000;
    r.Key = 7;
    return r;
}

// Reply frame from its 13 body bytes (offsets 1..13), with a correct BCC.
std::string Reply(const std::string& body) {
    // SOH plus the 13 body bytes make 14 bytes; their BlockCheck is appended as two hex
    // characters, giving a 16-byte frame.
    std::string f = std::string(1, kSOH) + body;
    return f + HexByte(BlockCheck(f));
}

// Modbus CRC-16: start at 0xFFFF and fold in each byte low bit first with 0xA001. FixedMessages
// checks that the result is sent low byte first.
std::uint16_t ModbusCrc(const std::string& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

}  // namespace

TEST(Frames, RequestLayout) {
    struct Case {
        RequestRecord rec;
        std::string expected;
    } cases[] = {
        {Request(1, "R", "F", 3, 0), std::string("\x01" "01\x05" "RF03 0000\x03" "44")},
        {Request(31, "W", "S", 6, -1), ""},
        {Request(2, "Write", "E", 20, 0x12345), ""},
    };
    // From the first case, the layout is: SOH, two-digit station, ENQ, command letter, group
    // letter, two-digit number, a space, four hex data digits, ETX, then the two BCC characters.
    EXPECT_EQ(BuildRequestFrame(cases[0].rec), cases[0].expected);

    const std::string minusOne = BuildRequestFrame(cases[1].rec);
    EXPECT_EQ(minusOne.substr(1, 8), "31\x05WS06 ");
    // Data -1 goes out as its 16-bit pattern FFFF.
    EXPECT_EQ(minusOne.substr(9, 4), "FFFF");
    const std::string wide = BuildRequestFrame(cases[2].rec);
    EXPECT_EQ(wide.substr(4, 4), "WE20");  // only the first letter of the command goes out
    // 0x12345 keeps only its low 16 bits, so the data field reads 2345.
    EXPECT_EQ(wide.substr(9, 4), "2345");
    for (const auto& c : cases) {
        const std::string f = BuildRequestFrame(c.rec);
        ASSERT_EQ(f.size(), kFrameLength);
        // Every request is kFrameLength long and ends with its own block check in hex.
        EXPECT_EQ(f.substr(14), HexByte(BlockCheck(f)));
    }
}

TEST(Frames, FixedMessages) {
    // Both switch messages are ordinary 16-byte frames whose stored BCC agrees with BlockCheck.
    // They differ at offset 4, the command position.
    ASSERT_EQ(kSwitchToRtuFrame.size(), 16u);
    ASSERT_EQ(kSwitchToKeypadFrame.size(), 16u);
    EXPECT_EQ(kSwitchToRtuFrame.substr(14), "DB");
    EXPECT_EQ(HexByte(BlockCheck(kSwitchToRtuFrame)), "DB");
    EXPECT_EQ(kSwitchToKeypadFrame.substr(14), "19");
    EXPECT_EQ(HexByte(BlockCheck(kSwitchToKeypadFrame)), "19");
    EXPECT_EQ(kSwitchToRtuFrame[4], '!');
    EXPECT_EQ(kSwitchToKeypadFrame[4], '_');

    ASSERT_EQ(kBackFromRtuMessage.size(), 8u);
    // The last two bytes of the 8-byte message are the CRC of its first six.
    const std::uint16_t crc = ModbusCrc(kBackFromRtuMessage.substr(0, 6));
    EXPECT_EQ(static_cast<unsigned char>(kBackFromRtuMessage[6]), crc & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(kBackFromRtuMessage[7]), crc >> 8);
    ASSERT_EQ(kBackFromKeypadMessage.size(), 11u);
    EXPECT_EQ(kBackFromKeypadMessage, std::string("\xA5") + std::string(9, '\0') + "\xA5");
    EXPECT_EQ(kTimeOutPlaceholder, "         0000   ");
}

TEST(Frames, ValidateReply) {
    const std::string good = Reply("01\x06RF03 025A\x03");
    std::string lower = good;
    // Lower-case BCC letters must still validate. The assert makes sure the fixture's BCC contains
    // a letter; otherwise this case would test nothing.
    lower[14] = static_cast<char>(std::tolower(lower[14]));
    lower[15] = static_cast<char>(std::tolower(lower[15]));
    ASSERT_NE(lower, good) << "fixture must have a letter in its BCC";

    auto with = [&](std::size_t at, char c) {
        std::string s = good;
        s[at] = c;
        return s;
    };
    // Each case changes one thing in an otherwise valid reply: length, SOH, the ACK/NAK byte, ETX,
    // or the hex digits in the data or the BCC.
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ACK", good, true},
        {"lower-case BCC", lower, true},
        {"NAK", Reply("01\x15WF03 004A\x03"), true},
        {"wrong BCC", with(15, good[15] == '0' ? '1' : '0'), false},
        {"BCC not hex", with(14, 'G'), false},
        {"short", good.substr(0, 15), false},
        {"long", good + "x", false},
        {"no SOH", with(0, 'x'), false},
        {"ENQ instead of ACK", Reply("01\x05RF03 0258\x03"), false},
        {"no ETX", Reply("01\x06RF03 0258x"), false},
        {"ACK data not hex", Reply("01\x06RF03 02X8\x03"), false},
        {"NAK code not hex", Reply("01\x15WF03 00Z1\x03"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidateReply(c.text), c.valid) << c.name;
}

TEST(Frames, MatchReply) {
    // A reply matches only if its station, command, group and number equal the request's. A reply
    // command of C or D matches whatever the group and number are.
    const RequestRecord req = Request(3, "R", "F", 7);
    struct Case {
        const char* name;
        std::string body;
        bool match;
    } cases[] = {
        {"same", "03\x06RF07 0000\x03", true},
        {"other station", "04\x06RF07 0000\x03", false},
        {"other command", "03\x06WF07 0000\x03", false},
        {"other group", "03\x06RE07 0000\x03", false},
        {"other number", "03\x06RF08 0000\x03", false},
        {"command C matches any code", "03\x06" "CX99 0000\x03", true},
        {"command D matches any code", "03\x06" "DX99 0000\x03", true},
        {"station not a number", "0x\x06RF07 0000\x03", false},
        {"number not a number", "03\x06RF0? 0000\x03", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchReply(Reply(c.body), req), c.match) << c.name;
}

TEST(Frames, ErrorCodeAndRefusals) {
    // An ACK gives 0. A NAK gives its four data digits read as hex, so 004A gives 74.
    EXPECT_EQ(ErrorCode(Reply("01\x06RF03 004A\x03")), 0);
    EXPECT_EQ(ErrorCode(Reply("01\x15RF03 004A\x03")), 74);
    EXPECT_EQ(ErrorCode(Reply("01\x15RF03 0047\x03")), 71);
    EXPECT_EQ(ErrorCode(Reply("01\x15RF03 0051\x03")), 81);
    // Only some codes are final refusals, here 74 and 81. RefusalText is empty for a code it has
    // no text for, such as 70.
    EXPECT_TRUE(IsFinalRefusal(74));
    EXPECT_TRUE(IsFinalRefusal(81));
    EXPECT_FALSE(IsFinalRefusal(71));
    EXPECT_FALSE(IsFinalRefusal(73));
    EXPECT_FALSE(IsFinalRefusal(82));
    EXPECT_EQ(RefusalText(73), "73:Other error(exept check sum and parity)");
    EXPECT_EQ(RefusalText(77), "77:Right error to write function");
    EXPECT_EQ(RefusalText(70), "");
}

TEST(Frames, ParseReply) {
    const RequestRecord req = Request(5, "R", "M", 9);
    ReplyResult r;
    // The sign position comes back as ExtraData, and InvNo is the station minus one (5 gives 4).
    // Key, TimeOut and the code fields are taken from the request.
    ASSERT_TRUE(ParseReply(Reply("05\x06RM09-FFFE\x03"), req, r));
    EXPECT_EQ(r.Data, -2);
    EXPECT_EQ(r.ExtraData, "-");
    EXPECT_EQ(r.InvNo, 4);
    EXPECT_EQ(r.Key, 7);
    EXPECT_EQ(r.CmdKind, "R");
    EXPECT_EQ(r.FuncKind, "M");
    EXPECT_EQ(r.FuncNo, 9);
    EXPECT_EQ(r.TimeOut, 1000);

    // Data is read as signed 16 bits whether or not a minus is present: 8000 after a space still
    // gives -32768.
    ASSERT_TRUE(ParseReply(Reply("05\x06RM09 8000\x03"), req, r));
    EXPECT_EQ(r.Data, -32768);
    EXPECT_EQ(r.ExtraData, " ");

    // For a NAK, Data holds the refusal code: 0x4E gives 78.
    ASSERT_TRUE(ParseReply(Reply("05\x15RM09 004E\x03"), req, r));
    EXPECT_EQ(r.Data, 78);

    r.Data = 55;
    // The time-out placeholder parses as a success with Data 0 and a space as the sign.
    ASSERT_TRUE(ParseReply(kTimeOutPlaceholder, req, r));
    EXPECT_EQ(r.Data, 0);
    EXPECT_EQ(r.ExtraData, " ");
    EXPECT_EQ(r.InvNo, 4);

    r.Data = 55;
    // A failed parse leaves the result unchanged.
    EXPECT_FALSE(ParseReply("short", req, r));
    EXPECT_EQ(r.Data, 55);
}

TEST(Frames, StationSideRoundTrip) {
    const std::string request = BuildRequestFrame(Request(12, "W", "F", 7, 1200));
    RequestFrame f;
    // ParseRequestFrame is the station-side reader; it recovers every field that BuildRequestFrame
    // encoded.
    ASSERT_EQ(ParseRequestFrame(request, f), RequestCheck::Ok);
    EXPECT_EQ(f.Station, 12);
    EXPECT_EQ(f.Command, 'W');
    EXPECT_EQ(f.Group, 'F');
    EXPECT_EQ(f.Number, 7);
    EXPECT_EQ(f.Data, 1200);

    std::string bad = request;
    // Changing one data digit without updating the BCC is caught as a bad checksum.
    bad[10] = bad[10] == '4' ? '5' : '4';
    EXPECT_EQ(ParseRequestFrame(bad, f), RequestCheck::BadChecksum);
    std::string noEnq = request;
    noEnq[3] = 'x';
    // With the ENQ replaced and the BCC recomputed, the checksum passes and the frame is rejected
    // for its format instead.
    noEnq.replace(14, 2, HexByte(BlockCheck(noEnq)));
    EXPECT_EQ(ParseRequestFrame(noEnq, f), RequestCheck::BadFormat);
    // Without its leading SOH, the text is not taken as a frame at all.
    EXPECT_EQ(ParseRequestFrame(request.substr(1), f), RequestCheck::NotAFrame);

    const RequestRecord read = Request(12, "R", "M", 9);
    // An ACK built for FFFE with the sign flag set reads back as -2 with a minus, so station-built
    // replies pass the same client checks.
    const std::string ack = BuildAckFrame(12, 'R', 'M', 9, 0xFFFE, true);
    ReplyResult r;
    EXPECT_TRUE(ValidateReply(ack));
    EXPECT_TRUE(MatchReply(ack, read));
    ASSERT_TRUE(ParseReply(ack, read, r));
    EXPECT_EQ(r.Data, -2);
    EXPECT_EQ(r.ExtraData, "-");

    const std::string nak = BuildNakFrame(12, 'R', 'M', 9, 74);
    EXPECT_TRUE(ValidateReply(nak));
    EXPECT_EQ(ErrorCode(nak), 74);
}
