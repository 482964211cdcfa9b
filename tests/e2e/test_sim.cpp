// The simulator's station and line logic, in-process with a virtual clock.
#include "link/Frames.h"
#include "sim/SimStation.h"
#include "sim/Simulator.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"
#include "model/SysData1.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

using namespace vantel;
using namespace vantel::sim;

namespace {

// A small invented table: a signed code, a stepped code, the link-operation
// code and the motor-1/motor-2 tuning codes.
std::vector<CodeDef> Codes() {
    // Each entry gives code, minimum, maximum, step and initial value. For example, F03 starts at
    // 600, F07 refuses 125 at step 10, and P07 stays 300 after an aborted tuning.
    return {
        {"F03", 250, 5000, 1, 600}, {"F18", -10000, 10000, 1, 0}, {"F07", 0, 3000, 10, 60},
        {"H30", 0, 3, 1, 0},        {"P04", 0, 2, 1, 0},          {"P06", 0, 65535, 1, 400},
        {"P07", 0, 5000, 1, 300},   {"P08", 0, 5000, 1, 900},     {"A13", 0, 2, 1, 0},
        {"A15", 0, 65535, 1, 100},  {"A16", 0, 5000, 1, 200},     {"A17", 0, 5000, 1, 700},
    };
}

// Every test station treats H30 as the code that hands operation to the link, and its tuning lasts
// 2 s of virtual time.
std::unique_ptr<SimStation> MakeStation(int address = 1) {
    auto s = std::make_unique<SimStation>(address, ModelId{}, Codes());
    s->SetLinkOperationCode("H30");
    s->SetTuningSeconds(2);
    return s;
}

// Splits a three-character code into its group letter and two-digit number: "F03" gives 'F' and
// 0*10+3 = 3, and "#01" gives '#' and 1. The value is cast to a 16-bit word, so -1 goes out as
// 0xFFFF. t is the station's virtual clock in milliseconds.
StationAnswer W(SimStation& s, const char* code, int value, double t) {
    return s.Handle({'W', code[0], (code[1] - '0') * 10 + (code[2] - '0'), static_cast<std::uint16_t>(value)}, t);
}
StationAnswer R(SimStation& s, const char* code, double t) {
    return s.Handle({'R', code[0], (code[1] - '0') * 10 + (code[2] - '0'), 0}, t);
}
// Reads a monitor item straight from the station, with no request frame.
std::uint16_t M(SimStation& s, int item, double t) { return s.Monitor(item, t); }

// Frames a request with the link's own frame builder, so the simulator parses exactly what the
// link layer produces.
std::string Request(int station, char cmd, char group, int number, int data) {
    RequestRecord r;
    r.Station = station;
    r.CmdKind = std::string(1, cmd);
    r.FuncKind = std::string(1, group);
    r.FuncNo = number;
    r.Data = data;
    return BuildRequestFrame(r);
}

// One station per address in o.stations, each built on the invented table.
std::unique_ptr<Simulator> MakeSim(SimOptions o) {
    std::vector<std::unique_ptr<SimStation>> st;
    for (int a : o.stations) st.push_back(MakeStation(a));
    return std::make_unique<Simulator>(o, std::move(st));
}

// Joins every reply the simulator emits for these bytes into one string and drops their due times.
// An empty result means no reply.
std::string FeedOne(Simulator& sim, const std::string& bytes, double t) {
    auto out = sim.Feed(bytes, t);
    std::string all;
    for (auto& o : out) all += o.bytes;
    return all;
}

}  // namespace

TEST(SimStation, WritesAreCheckedAgainstRangeStepAndTable) {
    auto s = MakeStation();
    // nak is the expected refusal code, with 0 meaning the write is accepted.
    struct Case {
        const char* code;
        int value;
        int nak;
    } cases[] = {
        {"F03", 250, 0},      {"F03", 5000, 0},   {"F03", 249, 80}, {"F03", 5001, 80},
        {"F18", 0xFFFF, 0},   // -1 on a signed code
        {"F18", 0xD8EF, 80},  // -10001
        {"F07", 120, 0},      {"F07", 125, 80},   // step 10
        {"F99", 1, 78},       {"M09", 1, 79},     {"S05", 40001, 80}, {"S21", 0, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "=" + std::to_string(c.value));
        const auto a = W(*s, c.code, c.value, 0);
        EXPECT_EQ(a.nak, c.nak);
        if (c.nak == 0) {
            EXPECT_EQ(a.value, c.value);
            if (c.code[0] != 'S') {
                EXPECT_EQ(R(*s, c.code, 0).value, c.value);
            }
        }
    }
    EXPECT_EQ(R(*s, "F07", 0).value, 120);  // refused writes left the value alone
    // A command letter the station does not know is refused with its own code, whatever function
    // it names.
    EXPECT_EQ(s->Handle({'X', 'F', 3, 0}, 0).nak, 75);
    EXPECT_EQ(R(*s, "M49", 0).nak, 78);
    EXPECT_EQ(R(*s, "M23", 0).value, 8467);
    EXPECT_EQ(R(*s, "M25", 0).value, 50000);
}

TEST(SimStation, SpecialValuesAndExponentWordsAreCheckedByMeaning) {
    // F16 ranges over 80..500 but also takes 0 as a special value, so 0 passes while 79 is
    // refused.
    CodeDef special{"F16", 80, 500, 1, 400};
    special.specials = {"0"};
    CodeDef exponent{"E40"};  // type 4, range -200 .. 200
    exponent.type = 4;
    exponent.min = 0x88C8;                      // -200 as a word: sign, exponent 2, mantissa 200
    exponent.max = 0x08C8;                      // +200
    struct Case {
        const CodeDef* def;
        std::uint16_t raw;
        bool ok;
    } cases[] = {
        {&special, 0, true},        {&special, 80, true},   {&special, 79, false},
        {&exponent, 0x0000, true},  // 0.00
        {&exponent, 0x08BE, true},  // 190 (exponent 2)
        {&exponent, 0x88BE, true},  // -190
        {&exponent, 0x08D2, false}, // 210
        {&exponent, 0x88D2, false}, // -210
    };
    // Accepts is checked on the definitions alone, with no station involved.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def->code + "=" + std::to_string(c.raw));
        EXPECT_EQ(c.def->Accepts(c.raw), c.ok);
    }
}

// A simulated station takes every value of every shipped parameter set.
TEST(SimStation, ShippedSetsCanBeWrittenBack) {
    // Loads each shipped parameter file, builds a station of that file's model and writes every
    // parameter back, expecting no refusal.
    const std::string folder = VANTEL_PROGRAM_DIR;
    TSysData1 sys(folder, false);
    sys.SaveOnDestroy = false;
    // Points the global SysData1 at this instance while the files load; the previous pointer is
    // put back after the loop.
    TSysData1* previous = SysData1;
    SysData1 = &sys;
    for (const char* name : {"Sample.prm", "Conveyor2.prm"}) {
        SCOPED_TRACE(name);
        TKorvanDatFile dat;
        dat.FileName = folder + "/Data/" + name;
        ASSERT_TRUE(dat.LoadDat());
        const ModelId model{dat.Management.InvType, dat.Management.Capacity, dat.Management.RomVer};
        std::unique_ptr<SimStation> st;
        std::string error;
        ASSERT_TRUE(MakeModelStation(1, model, folder, 1, st, error)) << error;
        TKorvanCfgFile cfg;
        cfg.FileName = folder + "/" + dat.Management.CfgFile;
        ASSERT_TRUE(cfg.LoadCfg(dat.Management.Capacity, sys.SerFileLookup()));
        std::map<std::string, std::string> linkCode;
        // Maps each configuration row's first three characters to its second item, the code sent
        // on the link. Rows with a single item are not mapped, so their own code is used.
        for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
            const auto items = cfg.RowItems(i);
            if (items.size() > 1) linkCode[items[0].substr(0, 3)] = items[1];
        }
        int written = 0;
        for (const std::string& line : dat.Parameter) {
            // A parameter line begins with its three-character code and carries the value from
            // offset 4. A line "F03 600" writes 600 to F03, or to the link code it maps to.
            const std::string code = linkCode.count(line.substr(0, 3)) ? linkCode[line.substr(0, 3)] : line.substr(0, 3);
            const int value = std::stoi(line.substr(4));
            SCOPED_TRACE(line);
            const auto a = W(*st, code.c_str(), value, 0);
            EXPECT_EQ(a.nak, 0);
            ++written;
        }
        // Over 100 writes per file shows the parameter list was actually read.
        EXPECT_GT(written, 100);
    }
    SysData1 = previous;
}

TEST(SimStation, MotorFollowsFrequencyAndRunCommandsOnlyInRemote) {
    auto s = MakeStation();
    double t = 0;
    // S05 is the frequency in 0.01 Hz (3000 is 30 Hz) and S06 the run command.
    W(*s, "S05", 3000, t);
    W(*s, "S06", 1, t);  // FWD, but H30 = 0: local operation
    t += 2000;
    // While operation is local, the speed M09 stays at 0 and bit 12 of M14 stays clear.
    EXPECT_EQ(M(*s, 9, t), 0);
    EXPECT_EQ(M(*s, 14, t) & (1u << 12), 0u);

    // H30 = 3 hands operation to the link. The run command already written takes effect from this
    // t, so the ramp starts here.
    W(*s, "H30", 3, t);
    EXPECT_NE(M(*s, 14, t) & (1u << 12), 0u);
    t += 250;  // 60 Hz/s ramp: 15 Hz after 250 ms
    EXPECT_EQ(M(*s, 9, t), 1500);
    // Bits 0-1 of M14 give the direction: 1 forward, 2 reverse, 0 stopped.
    EXPECT_EQ(M(*s, 14, t) & 3u, 1u);
    t += 1000;
    EXPECT_EQ(M(*s, 9, t), 3000);
    EXPECT_GT(M(*s, 11, t), 0);
    EXPECT_EQ(M(*s, 13, t), 1);

    W(*s, "S06", 2, t);  // REV: down through zero and up the other way
    // At 60 Hz/s, the 1 s wait covers the 60 Hz swing from +30 Hz through zero to -30 Hz.
    t += 1000;
    EXPECT_EQ(M(*s, 14, t) & 3u, 2u);
    EXPECT_EQ(s->FrequencyCentiHz(), -3000);
    // A read of M09 flags the reverse speed as negative, while M07 carries it as a signed word,
    // -3000.
    EXPECT_TRUE(s->Handle({'R', 'M', 9, 0}, t).negative);
    EXPECT_EQ(static_cast<std::int16_t>(M(*s, 7, t)), -3000);

    W(*s, "S06", 0, t);
    t += 1000;
    EXPECT_EQ(M(*s, 9, t), 0);
    EXPECT_EQ(M(*s, 14, t) & 3u, 0u);
}

TEST(SimStation, AlarmTripsAndResetEdgeClearsIt) {
    auto s = MakeStation();
    W(*s, "H30", 3, 0);
    W(*s, "S05", 3000, 0);
    W(*s, "S06", 1, 0);
    // Alarm 5 at 1000 ms sets bit 11 of M14, shows in M16 as the latest alarm and stops the motor
    // at once, even with FWD still commanded.
    s->RaiseAlarm(5, 1000);
    EXPECT_NE(M(*s, 14, 1000) & (1u << 11), 0u);
    EXPECT_EQ(M(*s, 16, 1000), 5);
    EXPECT_EQ(M(*s, 9, 1000), 0);
    EXPECT_EQ(M(*s, 17, 1000), 0);  // nothing before it
    W(*s, "S06", 0x8001, 1100);     // RESET with FWD held
    EXPECT_EQ(M(*s, 14, 1100) & (1u << 11), 0u);
    EXPECT_EQ(M(*s, 16, 1100), 5);  // still the latest alarm, no longer active
    // FWD stays held through the reset, so 300 ms later the motor is ramping up again.
    EXPECT_GT(M(*s, 9, 1400), 0);   // runs again
    // A second trip pushes the first down the history.
    s->RaiseAlarm(7, 1500);
    EXPECT_EQ(M(*s, 16, 1500), 7);
    EXPECT_EQ(M(*s, 17, 1500), 5);
    // M18 is still empty, since only two alarms have occurred.
    EXPECT_EQ(M(*s, 18, 1500), 0);
}

TEST(SimStation, AutoTuningRunsThenStoresTunedValues) {
    struct Case {
        const char* request;
        char command;
        int data;
        bool remoteRun;  // S06 given over the link 500 ms after the request
        double start;    // when the tuning begins
        // The three codes tuning rewrites. The first changes only when noLoad is set.
        const char* codes[3];
        bool noLoad;
    } cases[] = {
        {"P04", 'A', 2, true, 500, {"P06", "P07", "P08"}, true},
        {"P04", 'A', 1, false, 1000, {"P06", "P07", "P08"}, false},  // local RUN, no no-load current
        {"A13", 'W', 256 + 2, false, 0, {"A15", "A16", "A17"}, true},  // combined request with FWD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        auto s = MakeStation();
        W(*s, "H30", 3, 0);
        std::uint16_t before[3];
        for (int i = 0; i < 3; ++i) before[i] = R(*s, c.codes[i], 0).value;
        // Sends the tuning request itself: command letter, code group and number, and data.
        const auto a = s->Handle({c.command, c.request[0], (c.request[1] - '0') * 10 + (c.request[2] - '0'),
                                  static_cast<std::uint16_t>(c.data)}, 0);
        ASSERT_EQ(a.nak, 0);
        // The station only waits until S06 arrives at 500 ms, so tuning runs from 500 to 2500.
        if (c.remoteRun) {
            EXPECT_EQ(M(*s, 14, 400) & 0x8000u, 0u);  // waits for the run command
            W(*s, "S06", 1, 500);
        }
        const double t0 = c.start;
        // Bit 15 of M14 marks tuning: it is still set at 1900 ms into the 2 s and cleared by 2100.
        EXPECT_NE(M(*s, 14, t0 + 100) & 0x8000u, 0u);  // tuning for 2 s
        EXPECT_NE(M(*s, 14, t0 + 1900) & 0x8000u, 0u);
        // Tuned values are stored only at the end, so at 1900 ms the second code still holds its
        // old value.
        EXPECT_EQ(R(*s, c.codes[1], t0 + 1900).value, before[1]);
        EXPECT_EQ(M(*s, 14, t0 + 2100) & 0x8000u, 0u);  // done
        EXPECT_EQ(R(*s, c.codes[0], t0 + 2100).value != before[0], c.noLoad);
        EXPECT_NE(R(*s, c.codes[1], t0 + 2100).value, before[1]);
        EXPECT_NE(R(*s, c.codes[2], t0 + 2100).value, before[2]);
        // The request code reads back 0 once tuning has ended.
        EXPECT_EQ(R(*s, c.request, t0 + 2100).value, 0);
    }
    // A trip during tuning ends it.
    auto s = MakeStation();
    W(*s, "P04", 1, 0);
    // Alarm 37 at 1500 ms stops the tuning. P07 keeps its initial 300 even at 5000 ms, well past
    // the 2 s end.
    s->RaiseAlarm(37, 1500);
    EXPECT_EQ(M(*s, 14, 1600) & 0x8000u, 0u);
    EXPECT_EQ(R(*s, "P07", 5000).value, 300);
}

TEST(SimLine, AnswersOnlyItsStationsAndFollowsBroadcasts) {
    SimOptions o;
    o.stations = {1, 3};
    auto sim = MakeSim(o);
    // Station 3 answers its own request. Station 2 is not simulated, so its request gets silence.
    const std::string reply = FeedOne(*sim, Request(3, 'R', 'F', 3, 0), 0);
    ASSERT_TRUE(ValidateReply(reply));
    RequestRecord rec;
    rec.Station = 3, rec.CmdKind = "R", rec.FuncKind = "F", rec.FuncNo = 3;
    EXPECT_TRUE(MatchReply(reply, rec));
    EXPECT_EQ(FeedOne(*sim, Request(2, 'R', 'F', 3, 0), 10), "");
    // A broadcast write reaches every station and is not answered.
    EXPECT_EQ(FeedOne(*sim, Request(99, 'W', 'F', 3, 1234), 20), "");
    EXPECT_EQ(sim->Station(1)->CodeValue("F03"), 1234);
    EXPECT_EQ(sim->Station(3)->CodeValue("F03"), 1234);
    // A frame in pieces, after noise, is still one request.
    const std::string req = Request(1, 'R', 'M', 23, 0);
    // Noise followed by the first five characters of a request gets no reply. The remaining
    // characters then complete one valid frame.
    EXPECT_EQ(FeedOne(*sim, "\x7F\x00junk" + req.substr(0, 5), 30), "");
    EXPECT_TRUE(ValidateReply(FeedOne(*sim, req.substr(5), 31)));
    // A fragment left over long ago does not swallow the next request.
    EXPECT_EQ(FeedOne(*sim, req.substr(0, 7), 40), "");
    EXPECT_TRUE(ValidateReply(FeedOne(*sim, req, 1000)));
    // Checksum and format errors of a request: NAK 71 and 74.
    std::string bad = req;
    // Flipping a character of the block check at offsets 14-15 leaves a well-formed frame with a
    // wrong checksum.
    bad[15] = bad[15] == '0' ? '1' : '0';
    EXPECT_EQ(ErrorCode(FeedOne(*sim, bad, 2000)), 71);
    std::string badFormat = Request(1, 'R', 'F', 3, 0);
    // Character 7 is spoiled and the block check recomputed, so only the format error remains and
    // the answer is 74, not 71.
    badFormat[7] = 'x';
    badFormat.replace(14, 2, HexByte(BlockCheck(badFormat)));
    EXPECT_EQ(ErrorCode(FeedOne(*sim, badFormat, 3000)), 74);
}

TEST(SimLine, SilentWhileSwitchedAwayUntilTheMatchingSwitchBack) {
    SimOptions o;
    auto sim = MakeSim(o);
    const std::string req = Request(1, 'R', 'F', 3, 0);
    struct Case {
        const std::string& away;
        const std::string& back;
        const std::string& wrongBack;
    } cases[] = {{kSwitchToRtuFrame, kBackFromRtuMessage, kBackFromKeypadMessage},
                 {kSwitchToKeypadFrame, kBackFromKeypadMessage, kBackFromRtuMessage}};
    double t = 0;
    for (const Case& c : cases) {
        // Each switch-away frame moves the simulator off Xpb. Requests and the other protocol's
        // switch-back are then ignored until the matching switch-back arrives.
        EXPECT_EQ(FeedOne(*sim, c.away, t += 10), "");
        EXPECT_NE(sim->CurrentProtocol(), Simulator::Protocol::Xpb);
        EXPECT_EQ(FeedOne(*sim, req, t += 10), "");
        EXPECT_EQ(FeedOne(*sim, c.wrongBack, t += 10), "");
        EXPECT_EQ(FeedOne(*sim, req, t += 10), "");
        // The switch-back split over two reads still counts.
        EXPECT_EQ(FeedOne(*sim, c.back.substr(0, 3), t += 10), "");
        EXPECT_EQ(FeedOne(*sim, c.back.substr(3), t += 1), "");
        EXPECT_EQ(sim->CurrentProtocol(), Simulator::Protocol::Xpb);
        EXPECT_TRUE(ValidateReply(FeedOne(*sim, req, t += 10)));
    }
}

TEST(SimLine, FaultsHitWhatTheirSelectorsName) {
    // Each run builds a fresh two-station simulator with one fault, sends frames requests to
    // station 1 at 10 ms intervals and returns the joined replies.
    auto run = [](const std::string& faultText, int frames, const char* code = "F03") {
        SimOptions o;
        o.stations = {1, 2};
        FaultSpec f;
        std::string error;
        EXPECT_TRUE(ParseFault(faultText, f, error)) << error;
        o.faults.push_back(f);
        auto sim = MakeSim(o);
        std::vector<std::string> replies;
        for (int i = 0; i < frames; ++i)
            replies.push_back(FeedOne(*sim, Request(1, 'R', code[0], (code[1] - '0') * 10 + (code[2] - '0'), 0), i * 10.0));
        return replies;
    };
    RequestRecord f03;
    f03.Station = 1, f03.CmdKind = "R", f03.FuncKind = "F", f03.FuncNo = 3;
    // A clean reply validates, matches the F03 request and carries error code 0.
    auto clean = [&](const std::string& r) { return ValidateReply(r) && MatchReply(r, f03) && ErrorCode(r) == 0; };

    // count=2 silences only the first two F03 requests; the third is answered.
    auto silence = run("silence:code=F03:count=2", 3);
    EXPECT_EQ(silence[0], "");
    EXPECT_EQ(silence[1], "");
    EXPECT_TRUE(clean(silence[2]));
    EXPECT_TRUE(clean(run("silence:code=F04", 1, "F03")[0]));  // another code: untouched
    EXPECT_TRUE(clean(run("silence:station=2", 1)[0]));

    auto nak = run("nak=79:count=1", 2);
    EXPECT_EQ(ErrorCode(nak[0]), 79);
    EXPECT_TRUE(clean(nak[1]));

    // bcc keeps the 16-character length but spoils the checksum.
    auto bcc = run("bcc", 1)[0];
    EXPECT_EQ(bcc.size(), 16u);
    EXPECT_FALSE(ValidateReply(bcc));

    // other=7 sends a valid reply from station 07 instead, which does not match the request.
    auto other = run("other=7", 1)[0];
    EXPECT_TRUE(ValidateReply(other));
    EXPECT_FALSE(MatchReply(other, f03));
    EXPECT_EQ(other.substr(1, 2), "07");

    // extra=3 adds three characters to the 16 (19); missing=2 drops two (14).
    EXPECT_EQ(run("extra=3", 1)[0].size(), 19u);
    EXPECT_EQ(run("missing=2", 1)[0].size(), 14u);

    // A share hits about that share of the frames, the same ones for a seed.
    auto a = run("silence:share=0.25", 400);
    auto b = run("silence:share=0.25", 400);
    // 400 frames at share 0.25 should give about 100 silences, and the bounds 60..140 allow for
    // chance. With the same default seed, both runs match frame by frame.
    int silent = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        silent += a[i].empty();
        EXPECT_EQ(a[i], b[i]);
    }
    EXPECT_GT(silent, 60);
    EXPECT_LT(silent, 140);
}

TEST(SimLine, WireTimeAndLatencyDelayTheReply) {
    SimOptions o;
    o.wireSpeed = 19200;  // 8N2: 11 bits a character
    o.latencyMs = 5;
    auto sim = MakeSim(o);
    // Due at 100 + 2*16*11*1000/19200 + 5 = 100 + 18.33 + 5 = 123.33 ms: two 16-character frames
    // at 11 bits each, plus the latency.
    auto out = sim->Feed(Request(1, 'R', 'F', 3, 0), 100);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].dueMs, 100 + 2 * 16 * 11 * 1000.0 / 19200 + 5, 1e-6);
}

TEST(SimOptions, ParsesTheCommandLine) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"--stations", "1,3-5", "--model", "$4122:370:1200", "--model=4=8467:3000:50000",
                                 "--alarm", "3:37@1.5", "--alarm", "4:5@2+0.5", "--fault", "nak=79:count=2",
                                 "--latency", "5",
                                 "--wire-speed", "19200", "--line", "7E1"},
                                o, error))
        << error;
    // "1,3-5" expands the range into 1, 3, 4, 5.
    EXPECT_EQ(o.stations, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(o.model.invType, 0x4122);
    // "4=..." sets a model for station 4 alone, with the ROM version as its third field.
    EXPECT_EQ(o.stationModels.at(4).romVer, 50000);
    ASSERT_EQ(o.alarms.size(), 2u);
    EXPECT_EQ(o.alarms[0].code, 37);
    EXPECT_DOUBLE_EQ(o.alarms[0].atSeconds, 1.5);
    EXPECT_DOUBLE_EQ(o.alarms[0].holdSeconds, 0);  // stays until a reset
    EXPECT_DOUBLE_EQ(o.alarms[1].atSeconds, 2);
    EXPECT_DOUBLE_EQ(o.alarms[1].holdSeconds, 0.5);
    EXPECT_EQ(o.faults[0].kind, FaultSpec::Kind::Nak);
    EXPECT_EQ(o.faults[0].count, 2);
    // 7E1 is 1 start, 7 data, 1 parity and 1 stop bit, 10 in all.
    EXPECT_EQ(o.BitsPerChar(), 10);

    const std::vector<std::vector<std::string>> bad = {
        {"--stations", "0"},          {"--stations", "5-3"},    {"--stations", "1,32"},
        {"--model", "8467:3000"},     {"--alarm", "2:5"},  // station 2 not simulated
        {"--alarm", "1:5@2+0"},       {"--alarm", "1:5@2+x"},   {"--alarm", "1:5@+1"},
        {"--model", "2=8467:3000:1"},
        {"--fault", "boom"},          {"--fault", "nak=79:when=now"}, {"--fault", "bcc:share=2"},
        {"--latency", "-1"},          {"--line", "9N1"},        {"--latency"},
        {"--frobnicate"},
    };
    // Every bad command line must be refused with a message. These include a descending range, an
    // address past 31, a zero or non-numeric hold, an unknown fault or option and a missing value.
    for (const auto& args : bad) {
        SimOptions x;
        std::string e;
        EXPECT_FALSE(ParseSimOptions(args, x, e)) << args[0];
        EXPECT_FALSE(e.empty());
    }
}

TEST(SimLine, SilenceAfterSomeExchangesLastsToTheEnd) {
    SimOptions o;
    o.stations = {1, 2};
    FaultSpec f;
    std::string error;
    // after=3 lets station 2 answer three requests and silences every later one.
    ASSERT_TRUE(ParseFault("silence:station=2:after=3", f, error)) << error;
    o.faults.push_back(f);
    auto sim = MakeSim(o);
    std::string answered;
    for (int i = 0; i < 8; ++i) {
        answered += FeedOne(*sim, Request(2, 'R', 'F', 3, 0), i * 10.0).empty() ? '-' : 'A';
        // Station 1 is untouched, and its frames do not count for station 2.
        EXPECT_TRUE(ValidateReply(FeedOne(*sim, Request(1, 'R', 'F', 3, 0), i * 10.0 + 5)));
    }
    EXPECT_EQ(answered, "AAA-----");
}

TEST(SimStation, WriteProtectRefusesTheCodesNoDownloadTouches) {
    // VX21S4a: UnAllWrite names H01, P04 and the manufacturer codes u01..u04
    // (sent as #01..#04); the other codes take writes.
    const std::string folder = VANTEL_PROGRAM_DIR;
    // With protection off, each named code takes the value 1. With it on, they are refused with 79
    // and keep their value, while F03 is writable either way.
    const ModelId model{0x2113, 3000, 50000};
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect ? "protected" : "open");
        std::unique_ptr<SimStation> st;
        std::string error;
        ASSERT_TRUE(MakeModelStation(1, model, folder, 1, st, error, protect)) << error;
        for (const char* code : {"H01", "P04", "#01"}) {
            SCOPED_TRACE(code);
            const std::uint16_t before = R(*st, code, 0).value;
            EXPECT_EQ(W(*st, code, 1, 0).nak, protect ? 79 : 0);
            EXPECT_EQ(R(*st, code, 0).value, protect ? before : 1);
        }
        EXPECT_EQ(W(*st, "F03", 700, 0).nak, 0);
        EXPECT_EQ(R(*st, "F03", 0).value, 700);
    }
}

TEST(SimOptions, MixedModelsGiveThirtyOneStationsEveryShippedModel) {
    SimOptions o;
    std::string error;
    // "mixed" spreads models over stations 1..31, and the later "7=..." pins station 7 to its own
    // model.
    ASSERT_TRUE(ParseSimOptions({"--stations", "1-31", "--model", "mixed", "--model", "7=$4122:75:1200",
                                 "--write-protect"},
                                o, error))
        << error;
    EXPECT_TRUE(o.writeProtect);
    o.programDir = VANTEL_PROGRAM_DIR;
    std::map<int, ModelId> models;
    ASSERT_TRUE(StationModels(o, models, error)) << error;
    ASSERT_EQ(models.size(), 31u);
    EXPECT_EQ(models.at(7).invType, 0x4122);
    EXPECT_EQ(models.at(7).capacity, 75);

    const std::vector<ModelId> shipped = ShippedModels(VANTEL_PROGRAM_DIR);
    ASSERT_GE(shipped.size(), 3u);
    std::set<std::pair<int, int>> kinds;             // type, ROM
    std::set<std::tuple<int, int, int>> identities;  // type, capacity, ROM
    for (const auto& [address, m] : models) {
        kinds.insert({m.invType, m.romVer});
        identities.insert({m.invType, m.capacity, m.romVer});
        // Every station can be built: its configuration file exists.
        std::unique_ptr<SimStation> st;
        EXPECT_TRUE(MakeModelStation(address, m, VANTEL_PROGRAM_DIR, 1, st, error)) << address << ": " << error;
    }
    // Every shipped type and ROM pair must appear on some station.
    for (const ModelId& m : shipped) EXPECT_TRUE(kinds.count({m.invType, m.romVer})) << m.invType << ":" << m.romVer;
    // A model that comes round again does so with another capacity.
    EXPECT_GT(identities.size(), shipped.size() * 3);

    // A later common model ends the mixing.
    SimOptions plain;
    ASSERT_TRUE(ParseSimOptions({"--model", "mixed", "--model", "8467:370:50000"}, plain, error));
    EXPECT_FALSE(plain.mixedModels);
    SimOptions bad;
    // A negative after count is refused.
    EXPECT_FALSE(ParseSimOptions({"--fault", "silence:after=-1"}, bad, error));
}

TEST(SimLine, ForgetAcknowledgesAWriteAndKeepsTheOldValue) {
    SimOptions o;
    FaultSpec f;
    std::string error;
    ASSERT_TRUE(ParseFault("forget:code=F03", f, error)) << error;
    o.faults.push_back(f);
    auto sim = MakeSim(o);
    // forget:code=F03 acknowledges the write of 700 with error 0 but leaves F03 at its initial
    // 600. F07 falls outside the selector, so its 120 is stored.
    const std::string ack = FeedOne(*sim, Request(1, 'W', 'F', 3, 700), 0);
    ASSERT_TRUE(ValidateReply(ack));
    EXPECT_EQ(ErrorCode(ack), 0);
    EXPECT_EQ(sim->Station(1)->CodeValue("F03"), 600);
    FeedOne(*sim, Request(1, 'W', 'F', 7, 120), 10);  // another code: kept
    EXPECT_EQ(sim->Station(1)->CodeValue("F07"), 120);
}
