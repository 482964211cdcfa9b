// The line read by a listener: the byte stream cut into frames (with the
// noise between them), and the frames read as exchanges with their
// statistics and, with the shipped model files, names and value texts.
#include "link/ExchangeDecoder.h"
#include "link/FrameSplitter.h"
#include "link/Frames.h"
#include "model/SysData1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vantel;
using K = TLinePiece::Kind;
using O = TExchange::Outcome;

namespace {

// Directory of the shipped model files read by TSysData1. VANTEL_PROGRAM_DIR must be defined for
// the build, and the slash is added here.
const std::string kProgramDir = std::string(VANTEL_PROGRAM_DIR) + "/";

std::string Req(int station, char cmd, char group, int number, int data = 0) {
    RequestRecord r;
    r.Station = station;
    r.CmdKind = std::string(1, cmd);
    r.FuncKind = std::string(1, group);
    r.FuncNo = number;
    r.Data = data;
    return BuildRequestFrame(r);
}
std::string Ack(int station, char cmd, char group, int number, int data) {
    // The data is cast to 16 bits, so a value above 0xFFFF would wrap.
    return BuildAckFrame(station, cmd, group, number, static_cast<std::uint16_t>(data));
}
std::string Nak(int station, char cmd, char group, int number, int code) {
    return BuildNakFrame(station, cmd, group, number, code);
}

// "R" request, "A" reply, "a" reply failing its checks, "q" request failing
// its check, "W" switch-back, "S(41 42)" skipped bytes.
std::string Describe(const std::vector<TLinePiece>& pieces) {
    std::string s;
    for (const TLinePiece& p : pieces) {
        if (!s.empty()) s += ' ';
        switch (p.kind) {
        case K::Request: s += p.checkOk ? "R" : "q"; break;
        case K::Reply: s += p.checkOk ? "A" : "a"; break;
        case K::SwitchBack: s += "W"; break;
        // HexBytes writes blank-separated two-digit pairs, as in "S(FF 7E)".
        case K::Skipped: s += "S(" + HexBytes(p.bytes) + ")"; break;
        }
    }
    return s;
}

// Slices the stream into chunk-byte feeds, each stamped with its offset as the time. It then
// flushes at 10000, so held partial frames and noise come out as pieces too.
std::vector<TLinePiece> SplitAll(const std::string& stream, std::size_t chunk) {
    TFrameSplitter splitter;
    std::vector<TLinePiece> all;
    for (std::size_t i = 0; i < stream.size(); i += chunk)
        for (TLinePiece& p : splitter.Feed(std::string_view(stream).substr(i, chunk), static_cast<int>(i)))
            all.push_back(std::move(p));
    for (TLinePiece& p : splitter.Flush(10000)) all.push_back(std::move(p));
    return all;
}

}  // namespace

TEST(FrameSplitter, CutsTheStreamIntoFramesAndSkippedBytes) {
    const std::string req = Req(1, 'R', 'F', 3);
    const std::string ack = Ack(1, 'R', 'F', 3, 600);
    std::string badBcc = ack;
    // Changes one block-check character of the reply so its check fails; the splitter still cuts
    // it out as a reply.
    badBcc[15] = badBcc[15] == '0' ? '1' : '0';
    std::string lowerBcc = Ack(1, 'R', 'F', 7, 0xE);  // BCC "5E"
    // The expected "A" shows the splitter accepts the block check in lower case.
    lowerBcc[14] = static_cast<char>(std::tolower(lowerBcc[14]));
    lowerBcc[15] = static_cast<char>(std::tolower(lowerBcc[15]));
    std::string badReqBcc = req;
    badReqBcc[14] = badReqBcc[14] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string stream;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"request and reply", req + ack, "R A"},
        {"refusal reply", req + Nak(1, 'R', 'F', 3, 78), "R A"},
        {"garbage before", std::string("\xFF\x7E", 2) + req + ack, "S(FF 7E) R A"},
        {"garbage between", req + std::string("\x00\x00\x55", 3) + ack, "R S(00 00 55) A"},
        {"a stray SOH just before a frame", "\x01" + req, "S(01) R"},
        {"a frame cut short, then a whole one", req.substr(0, 7) + ack, "S(" + HexBytes(req.substr(0, 7)) + ") A"},
        {"the last frame never completed", req + ack.substr(0, 5), "R S(" + HexBytes(ack.substr(0, 5)) + ")"},
        {"bad block check of a reply", req + badBcc, "R a"},
        {"bad block check of a request", badReqBcc, "q"},
        {"lower-case block check", lowerBcc, "A"},
        {"switch-back messages", kBackFromRtuMessage + req + kBackFromKeypadMessage, "W R W"},
        {"a switch-back start that is none", std::string("\x00\x18\x07", 3) + req, "S(00 18 07) R"},
    };
    for (const Case& c : cases) {
        // Feeds of 1, 5 and 64 bytes split frames at different points, and all must give the same
        // pieces.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{64}})
            EXPECT_EQ(Describe(SplitAll(c.stream, chunk)), c.expected) << c.name << ", chunks of " << chunk;
    }
}

TEST(FrameSplitter, WaitsForTheRestOfAFrame) {
    TFrameSplitter s;
    const std::string req = Req(3, 'W', 'F', 3, 600);
    EXPECT_TRUE(s.Feed(req.substr(0, 10), 0).empty());
    // Pending counts the ten bytes held toward the unfinished frame.
    EXPECT_EQ(s.Pending(), 10u);
    const auto pieces = s.Feed(req.substr(10), 7);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes, req);
    EXPECT_EQ(pieces[0].timeMs, 7);  // the time of its last byte
}

// A line at the wrong speed or parity is noise from end to end: what is
// skipped is handed on in bounded pieces while it comes, and a frame after
// the noise is still found.
TEST(FrameSplitter, PureNoiseIsHandedOnInBoundedPieces) {
    std::string noise;
    for (int i = 0; i < 1000; ++i) noise += static_cast<char>(0x80 + (i * 37) % 0x70);  // no SOH, no switch-back
    const std::string req = Req(1, 'R', 'F', 3);
    const std::size_t cap = TFrameSplitter::kMaxSkippedPiece;

    // Bytes arrive closely, with no pause: the size bound cuts the pieces.
    TFrameSplitter s;
    std::vector<TLinePiece> pieces;
    std::size_t maxHeld = 0;
    const std::string stream = noise + req;
    for (std::size_t i = 0; i < stream.size(); i += 7) {
        for (TLinePiece& p : s.Feed(std::string_view(stream).substr(i, 7), static_cast<std::int64_t>(i / 100)))
            pieces.push_back(std::move(p));
        maxHeld = std::max(maxHeld, s.Held());
    }
    EXPECT_LE(maxHeld, cap + 16);  // skipped bytes short of a piece, and a frame's start
    // 1000 noise bytes give 1000/cap full pieces, one shorter rest, then the request. If cap were
    // 256, that is three pieces of 256, one of 232, then the request: five in all.
    ASSERT_EQ(pieces.size(), 1000 / cap + 2) << Describe(pieces);
    std::string skipped;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].kind, K::Skipped);
        EXPECT_LE(pieces[i].bytes.size(), cap);
        skipped += pieces[i].bytes;
    }
    // The skipped pieces joined together equal the noise, so no byte is lost, doubled or taken
    // into the request.
    EXPECT_EQ(skipped, noise);
    EXPECT_EQ(pieces.back().kind, K::Request);
    EXPECT_EQ(pieces.back().bytes, req);

    // A trickle: the age bound shows it once its first byte is old enough.
    TFrameSplitter t;
    EXPECT_TRUE(t.Feed(noise.substr(0, 3), 0).empty());
    EXPECT_TRUE(t.Feed(noise.substr(3, 3), TFrameSplitter::kMaxSkippedAgeMs - 1).empty());
    // Measured from time 0, both feeds are younger than kMaxSkippedAgeMs, so the six bytes stay
    // held.
    EXPECT_EQ(t.Held(), 6u);
    const auto late = t.Feed(noise.substr(6, 3), TFrameSplitter::kMaxSkippedAgeMs);
    ASSERT_EQ(late.size(), 1u);
    // At exactly kMaxSkippedAgeMs, the held bytes and the three just fed leave as one piece of
    // nine.
    EXPECT_EQ(late[0].bytes, noise.substr(0, 9));
    EXPECT_EQ(t.Held(), 0u);
    // A pause then: the flush shows the rest.
    EXPECT_TRUE(t.Feed(noise.substr(9, 2), 1500).empty());
    // Bytes fed at 1500 are too young to hand on by age; Flush releases them anyway.
    EXPECT_EQ(Describe(t.Flush(1600)), "S(" + HexBytes(noise.substr(9, 2)) + ")");
}

TEST(FrameSplitter, MonitorFramesBecomeThePiecesTheEngineSaw) {
    // Direction 0 marks a sent frame and 1 a received one, as in the monitor's AddLine.
    EXPECT_EQ(ClassifyMonitorFrame(0, Req(1, 'R', 'F', 3), 0).kind, K::Request);
    EXPECT_EQ(ClassifyMonitorFrame(0, kBackFromKeypadMessage, 0).kind, K::SwitchBack);
    const TLinePiece ok = ClassifyMonitorFrame(1, Ack(1, 'R', 'F', 3, 1), 0);
    EXPECT_EQ(ok.kind, K::Reply);
    EXPECT_TRUE(ok.checkOk);
    const TLinePiece garbled = ClassifyMonitorFrame(1, "0123456789ABCDEF", 0);
    EXPECT_EQ(garbled.kind, K::Reply);
    // Sixteen arbitrary characters received still count as a reply, but one whose check fails.
    EXPECT_FALSE(garbled.checkOk);
}

namespace {

TLinePiece Piece(K kind, std::string bytes, std::int64_t t) {
    TLinePiece p;
    p.kind = kind;
    p.bytes = std::move(bytes);
    p.timeMs = t;
    // Only replies are validated; requests and switch-backs are marked as passing.
    p.checkOk = kind == K::Reply ? ValidateReply(p.bytes) : true;
    return p;
}
TLinePiece Rq(std::string b, std::int64_t t) { return Piece(K::Request, std::move(b), t); }
TLinePiece Rp(std::string b, std::int64_t t) { return Piece(K::Reply, std::move(b), t); }

// Flushes after the last piece, so a request still waiting for its reply ends as an exchange as
// well.
std::vector<TExchange> Decode(TExchangeDecoder& d, const std::vector<TLinePiece>& pieces) {
    std::vector<TExchange> out;
    for (const TLinePiece& p : pieces)
        for (TExchange& e : d.Feed(p)) out.push_back(std::move(e));
    for (TExchange& e : d.Flush()) out.push_back(std::move(e));
    return out;
}

}  // namespace

TEST(ExchangeDecoder, PairsRequestsWithTheirEnding) {
    struct Expect {
        O outcome;
        std::string code;
        int raw;  // -1: none
        std::string result;
        int turnaround;  // -1: none
        bool repetition;
    };
    struct Case {
        const char* name;
        std::vector<TLinePiece> pieces;
        std::vector<Expect> expected;
    };
    const std::string rF03 = Req(1, 'R', 'F', 3);
    const std::vector<Case> cases = {
        {"read answered", {Rq(rF03, 100), Rp(Ack(1, 'R', 'F', 3, 600), 112)},
         {{O::Accepted, "F03", 600, "ACK", 12, false}}},
        {"write: the value is the one sent", {Rq(Req(2, 'W', 'F', 7, 0xFFFF), 0), Rp(Ack(2, 'W', 'F', 7, 0), 9)},
         {{O::Accepted, "F07", 0xFFFF, "ACK", 9, false}}},
        {"final refusal", {Rq(rF03, 0), Rp(Nak(1, 'R', 'F', 3, 78), 5)},
         {{O::Refused, "F03", -1, "78:Function code error", 5, false}}},
        {"unknown refusal code", {Rq(rF03, 0), Rp(Nak(1, 'R', 'F', 3, 90), 5)},
         {{O::Refused, "F03", -1, "NAK 90", 5, false}}},
        {"time-out: a request without reply, then its repetition answered",
         {Rq(rF03, 0), Rq(rF03, 1300), Rp(Ack(1, 'R', 'F', 3, 1), 1310)},
         {{O::TimeOut, "F03", -1, "Communication timeout error", -1, false},
          {O::Accepted, "F03", 1, "ACK", 10, true}}},
        {"checksum refusal repeated, then refused for good",
         {Rq(rF03, 0), Rp(Nak(1, 'R', 'F', 3, 71), 5), Rq(rF03, 400), Rp(Nak(1, 'R', 'F', 3, 74), 405)},
         {{O::Refused, "F03", -1, "71:Checksum error", 5, false},
          {O::Refused, "F03", -1, "74:Format error", 5, true}}},
        {"garbled reply, switch-back, repetition",
         {Rq(rF03, 0), Rp("0123456789ABCDEF", 8),
          Piece(K::SwitchBack, kBackFromRtuMessage, 10), Rq(rF03, 310), Rp(Ack(1, 'R', 'F', 3, 2), 320)},
         {{O::Invalid, "F03", -1, "invalid reply", 8, false},
          {O::SwitchBack, "", -1, "back from Modbus RTU", -1, false},
          {O::Accepted, "F03", 2, "ACK", 10, true}}},
        {"a reply of another station is no answer", {Rq(rF03, 0), Rp(Ack(2, 'R', 'F', 3, 5), 4), Rp(Ack(1, 'R', 'F', 3, 6), 6)},
         {{O::Unexpected, "F03", 5, "reply without request", -1, false},
          {O::Accepted, "F03", 6, "ACK", 6, false}}},
        {"a reply with nothing asked", {Rp(Ack(1, 'R', 'M', 9, 5), 4)},
         {{O::Unexpected, "M09", 5, "reply without request", -1, false}}},
        {"broadcast awaits no reply", {Rq(Req(99, 'W', 'S', 6, 1), 0)},
         {{O::Broadcast, "S06", 1, "broadcast", -1, false}}},
        {"a second read that succeeded is no repetition",
         {Rq(rF03, 0), Rp(Ack(1, 'R', 'F', 3, 1), 5), Rq(rF03, 10), Rp(Ack(1, 'R', 'F', 3, 1), 15)},
         {{O::Accepted, "F03", 1, "ACK", 5, false}, {O::Accepted, "F03", 1, "ACK", 5, false}}},
    };
    for (const Case& c : cases) {
        TExchangeDecoder d;
        const std::vector<TExchange> got = Decode(d, c.pieces);
        // ASSERT stops the test before it indexes a shorter result.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Expect& x = c.expected[i];
            SCOPED_TRACE(std::string(c.name) + ", exchange " + std::to_string(i));
            EXPECT_EQ(got[i].outcome, x.outcome);
            EXPECT_EQ(got[i].code, x.code);
            // value_or(-1) turns an absent raw value or turnaround into Expect's -1 marker.
            EXPECT_EQ(got[i].raw.value_or(-1), x.raw);
            EXPECT_EQ(got[i].result, x.result);
            EXPECT_EQ(got[i].turnaroundMs.value_or(-1), x.turnaround);
            EXPECT_EQ(got[i].repetition, x.repetition);
        }
    }
}

TEST(ExchangeDecoder, ExpiresARequestOnlyAfterItsTimeOut) {
    TExchangeDecoder d;
    d.TimeOutMs = 500;
    EXPECT_TRUE(d.Feed(Rq(Req(4, 'R', 'M', 9), 1000)).empty());
    // With the request at 1000 and TimeOutMs 500, time 1500 has not yet expired it; only a time
    // strictly past that, 1501, does.
    EXPECT_TRUE(d.Expire(1500).empty());
    const auto expired = d.Expire(1501);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].outcome, O::TimeOut);
    EXPECT_EQ(expired[0].station, 4);
}

TEST(ExchangeDecoder, Statistics) {
    TExchangeDecoder d;
    const std::string rF03 = Req(1, 'R', 'F', 3);
    Decode(d, {Rq(rF03, 0), Rp(Ack(1, 'R', 'F', 3, 1), 10),           // 10 ms
            Rq(rF03, 20),                                               // time-out
            Rq(rF03, 1100), Rp(Nak(1, 'R', 'F', 3, 71), 1130),          // repetition, 30 ms
            Rq(rF03, 1500), Rp(Nak(1, 'R', 'F', 3, 78), 1520),          // repetition, 20 ms
            Rq(Req(2, 'W', 'F', 7, 5), 1600), Rp(Nak(2, 'W', 'F', 7, 78), 1602),  // 2 ms
            Rq(Req(99, 'W', 'S', 6, 0), 1700)});                        // not counted
    const TLinkStatistics& s = d.Statistics();
    // Five exchanges: the accepted read, the time-out and three refusals. The broadcast is left
    // out.
    EXPECT_EQ(s.Exchanges, 5);
    // The repetitions are the request after the time-out and the one after the 71 refusal.
    EXPECT_EQ(s.Repetitions, 2);
    EXPECT_EQ(s.TimeOuts, 1);
    EXPECT_EQ(s.Refusals, (std::map<int, int>{{71, 1}, {78, 2}}));
    // The mean is over the four exchanges with a turnaround: (10 + 30 + 20 + 2) / 4 = 15.5. The
    // time-out adds none.
    EXPECT_DOUBLE_EQ(s.MeanTurnaroundMs(), 15.5);
    EXPECT_EQ(s.WorstTurnaroundMs, 30);
    EXPECT_EQ(s.Text(),
              "exchanges 5, repetitions 2, time-outs 1, invalid 0, refusals 71:1 78:2, "
              "turnaround mean 15.5 ms, worst 30 ms");
}

TEST(ExchangeDecoder, NamesAndValuesFromTheModelTheStationIdentifiedItselfWith) {
    TSysData1 sys(kProgramDir, false);
    sys.SaveOnDestroy = false;
    TExchangeDecoder d;
    int loads = 0;
    // LoadModel is the decoder's hook taking three identification values; the counter shows how
    // often the decoder calls it.
    d.LoadModel = [&](std::uint16_t t, std::uint16_t c, std::uint16_t r) {
        ++loads;
        return LoadStationModel(sys, t, c, r);
    };
    const std::string rF03 = Req(1, 'R', 'F', 3);
    // Before the identification nothing is known.
    auto before = Decode(d, {Rq(rF03, 0), Rp(Ack(1, 'R', 'F', 3, 600), 5)});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].name, "");
    EXPECT_EQ(before[0].valueText, "");
    // Replies to M23, M24 and M25 supply the three values passed to LoadModel; the station gets
    // its model only after that.
    Decode(d, {Rq(Req(1, 'R', 'M', 23), 10), Rp(Ack(1, 'R', 'M', 23, 0x2113), 15),
            Rq(Req(1, 'R', 'M', 24), 20), Rp(Ack(1, 'R', 'M', 24, 0), 25),
            Rq(Req(1, 'R', 'M', 25), 30), Rp(Ack(1, 'R', 'M', 25, 2300), 35)});
    // One identification loads the model exactly once.
    EXPECT_EQ(loads, 1);
    ASSERT_NE(d.ModelOf(1), nullptr);
    EXPECT_EQ(d.ModelOf(2), nullptr);  // another station is another model
    auto after = Decode(d, {Rq(rF03, 40), Rp(Ack(1, 'R', 'F', 3, 600), 45),
                         Rq(Req(1, 'R', '#', 1), 50), Rp(Ack(1, 'R', '#', 1, 8467), 55)});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name, "Maximum output frequency");
    EXPECT_EQ(after[0].valueText, "60.0Hz");
    EXPECT_EQ(after[1].name, "Model code");  // "u01" goes on the wire as "#01"
    // The line holds the time, the two-digit station, command, code, padded name, raw value, value
    // text, result and turnaround.
    EXPECT_EQ(ExchangeLine(after[0], "10:00:00.040"),
              "10:00:00.040  01 R F03 Maximum output frequency         600 60.0Hz         ACK  5 ms");

    // A model given for all stations wins over the identifications.
    d.SetModel(LoadStationModel(sys, 0x2113, 0, 2300));
    // With a model set for all stations, station 7 has one even though it was never identified.
    ASSERT_NE(d.ModelOf(7), nullptr);
    auto forced = Decode(d, {Rq(Req(7, 'R', 'F', 3), 60), Rp(Ack(7, 'R', 'F', 3, 500), 61)});
    // The same F03 entry renders 500 as 50.0Hz, just as it rendered 600 as 60.0Hz.
    EXPECT_EQ(forced[0].valueText, "50.0Hz");
    // Identification values for which no model loads give nullptr.
    EXPECT_EQ(LoadStationModel(sys, 0x7777, 0, 0), nullptr);
}
