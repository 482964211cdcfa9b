/*
 * Runs inverter stations and their command queues over a TFakePort. The port's responder is a Line
 * that plays the stations: it parses each request, logs it, and answers with a stored value, a NAK
 * code, or nothing. Rig ties a TInverters1 station set to that port, a UI loop dispatcher and an
 * auto-advancing fake clock, so a time-out expires as soon as the engine waits. Commands are
 * queued through a station and sent by the engine, and their results come back as window messages
 * collected in Rig::msgs. Tests either wait for a count of messages or call Settle to prove that
 * nothing more arrives.
 */
#include "FakeLink.h"
#include "link/Inverters1.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace std::chrono_literals;
using namespace vantel;

namespace {

// Holds one posted window message as it arrives.
struct Msg {
    unsigned Msg;
    std::uint32_t WParam;
    std::int32_t LParam;
};

// Stations on a fake line: values by code ("F07", "M09"), refusals by code,
// and codes that get no answer at all.
struct Line {
    std::map<std::string, std::uint16_t> values;
    std::map<std::string, int> refuse;
    std::set<std::string> silent;
    std::vector<std::string> requests;  // "RF07@2" = command, code, station

    // A frame that fails ParseRequestFrame gets no reply and is not logged. Logged entries look
    // like RF07@2.
    std::string Answer(const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok) return "";
        char code[8];
        // %.2d pads the number to two digits, so group F and number 7 give the key F07, which
        // values, refuse and silent all use.
        std::snprintf(code, sizeof code, "%c%.2d", f.Group, f.Number);
        requests.push_back(std::string(1, f.Command) + code + "@" + std::to_string(f.Station));
        // Broadcast requests and silent codes get no reply, which the engine sees as a time-out.
        if (f.Station == kBroadcastStation || silent.count(code)) return "";
        if (auto it = refuse.find(code); it != refuse.end())
            return BuildNakFrame(f.Station, f.Command, f.Group, f.Number, it->second);
        // Any command other than R stores its data and is acknowledged with 0. An R returns the
        // stored value, and operator[] makes an unknown code read as 0.
        if (f.Command != 'R') {
            values[code] = f.Data;
            return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 0);
        }
        return BuildAckFrame(f.Station, f.Command, f.Group, f.Number, values[code]);
    }
};

struct Rig {
    // set is constructed from ui and clock, so those members must stay declared above it.
    Rig() : set(ui, clock) {
        // The port shares the fake clock, so its WriteTimes are virtual milliseconds. Ownership
        // passes to the set; port keeps a plain pointer for inspection.
        auto p = std::make_unique<TFakePort>(&clock);
        port = p.get();
        port->Responder = [this](const std::string& w) { return line.Answer(w); };
        set.SetComm(std::move(p));
        // With no retries, a silent code times out after a single attempt.
        set.KorvanTransmit1().Retry = 0;
        window = set.Windows().Register(
            [this](unsigned m, std::uint32_t w, std::int32_t l) { msgs.push_back({m, w, l}); });
    }
    bool WaitMsgs(std::size_t n) {
        // Runs UI work until n messages have arrived, giving up after 5 s of real time.
        return ui.ProcessUntil([&] { return msgs.size() >= n; }, 5s);
    }
    TKorvanInverter& St(int invNo) { return *set.GetStation(invNo); }

    Line line;
    TLoopDispatcher ui;
    TFakeClock clock;
    TInverters1 set;
    TFakePort* port = nullptr;
    TWindowHandle window = 0;
    std::vector<Msg> msgs;
};

// Gives the WParam expected in a response for a group and number, computed by the library function
// itself.
constexpr std::uint32_t WP(char group, int no) { return InvResponseWParam(group, no); }

}  // namespace

TEST(Fifo, SCommandsGoAheadOfOthers) {
    struct Case {
        std::vector<std::string> queued;
        std::size_t expectedPos;
    } cases[] = {
        {{"1,0,R,F,01,0,1,TRUE", "1,0,W,E,02,5,1,FALSE", "1,0,R,P,03,0,1,TRUE"}, 0},
        {{"1,0,W,S,01,0,1,TRUE", "1,0,W,S,02,0,1,TRUE", "1,0,R,F,01,0,1,TRUE"}, 2},
        {{"1,0,W,S,01,0,1,TRUE", "1,0,W,S,02,0,1,TRUE"}, 2},
        {{}, 0},
    };
    // s is an S command. Each case gives a queue and the position s must end up in: behind any S
    // commands already queued, ahead of everything else.
    const std::string s = "1,0,W,S,06,3,1,TRUE";
    for (const auto& c : cases) {
        TKorvanFIFO q;
        for (const auto& t : c.queued) q.Put(t);
        q.Put(s);
        ASSERT_EQ(q.Count(), static_cast<int>(c.queued.size()) + 1);
        EXPECT_EQ(q.Items()[c.expectedPos], s);
        // the others keep their order
        std::vector<std::string> rest(q.Items().begin(), q.Items().end());
        rest.erase(rest.begin() + c.expectedPos);
        EXPECT_EQ(rest, c.queued);
    }
    // Get on an empty queue returns an empty string. InsertFirst puts an item ahead of those
    // already queued.
    TKorvanFIFO q;
    EXPECT_EQ(q.Get(), "");
    q.Put("a,0,R,F,1");
    q.InsertFirst("b,0,R,F,2");
    EXPECT_EQ(q.Get(), "b,0,R,F,2");
}

TEST(Station, CommandTexts) {
    Rig rig;
    auto& st = rig.St(2);
    // With the engine suspended nothing is sent, so the queue can be inspected exactly as built.
    rig.set.KorvanTransmit1().SetSuspend(true);
    st.ReadFunctionCode(1234, "F07", 1000);  // goes to the engine at once
    st.WriteFunctionCode(1234, "F08", 300, 500);
    st.WriteFunctionCodeA(1234, "P04", 2, 500);
    st.ReadMonitor(1234, 9, 200);
    st.ReadMonitor(1234, 49, 200);  // ignored
    st.WriteCommandData(1234, 6, 1, 200, false);
    // A queued text holds window, station, command, group, number, data, time-out and a flag. The
    // first command goes straight to the engine and is never queued.
    EXPECT_EQ(st.CurrentCommand(), "1234,2,R,F,07,0,1000,TRUE");
    // The S command sits first although it was issued last. Monitor numbers are not padded to two
    // digits.
    const std::vector<std::string> expected{"1234,2,W,S,6,1,200,TRUE", "1234,2,W,F,08,300,500,FALSE",
                                            "1234,2,A,P,04,2,500,TRUE", "1234,2,R,M,9,0,200,TRUE"};
    EXPECT_EQ(std::vector<std::string>(st.Queue().Items().begin(), st.Queue().Items().end()), expected);
    EXPECT_TRUE(st.Busy());
    EXPECT_EQ(rig.set.KorvanTransmit1().DataCount(), 1);  // one request per station with the engine
}

TEST(Station, ReadsStoreValuesAndPostResponses) {
    Rig rig;
    auto& st = rig.St(0);
    // Station 0 answers as line station 1, as RM09@1 shows.
    rig.line.values = {{"F07", 1200}, {"M09", 0xFFFE}, {"S06", 3}, {"#05", 0x8001}, {"$10", 7}};
    st.Param = {"F07,1", "E01,5"};
    st.ReadFunctionCode(rig.window, "F07", 1000);
    st.ReadFunctionCode(rig.window, "F07", 1000);
    st.ReadMonitor(rig.window, 9, 1000);
    st.ReadFunctionCode(rig.window, "S06", 1000);
    st.ReadFunctionCode(rig.window, "#05", 1000);
    st.ReadFunctionCode(rig.window, "$10", 1000);
    ASSERT_TRUE(rig.WaitMsgs(6));
    // The engine takes the first F07 at once, so S06 jumps only the commands still queued. The
    // line therefore sees F07, S06, F07, M09.
    EXPECT_EQ(rig.line.requests[3], "RM09@1");
    // S read first (S commands jump the queue), then the rest in order
    const std::vector<std::uint32_t> wparams{WP('F', 7), WP('S', 6), WP('F', 7),
                                             WP('M', 9), WP('#', 5), WP('$', 10)};
    for (std::size_t i = 0; i < rig.msgs.size(); ++i) {
        // Each successful read is reported with LParam 1.
        EXPECT_EQ(rig.msgs[i].Msg, 1025u);
        EXPECT_EQ(rig.msgs[i].WParam, wparams[i]) << i;
        EXPECT_EQ(rig.msgs[i].LParam, 1) << i;
    }
    // Storing a read removes the code's old Param entry and appends the new one, so F07 moves
    // behind E01. # and $ codes are kept under u and n, and S and M reads are not added.
    EXPECT_EQ(st.Param, (std::vector<std::string>{"E01,5", "F07,1200", "u05,32769", "n10,7"}));
    EXPECT_EQ(st.GetParamValue("F07"), 1200);
    // For a u code, 0x8001 is kept unsigned as 32769, while monitor 9 reads FFFE signed as -2.
    EXPECT_EQ(st.GetParamValue("u05"), 32769);
    EXPECT_EQ(st.GetParamValue("F99"), 0);
    EXPECT_EQ(st.GetMonitorValue(9), -2);
    EXPECT_EQ(st.MonitorState(9), TKorvanInverter::msValid);
    EXPECT_EQ(st.MonitorState(10), TKorvanInverter::msNotRead);
    EXPECT_EQ(st.GetCommandValue(6), 3);
    // Monitors 0 and 49, a monitor never read, and an unknown command item all report 0.
    EXPECT_EQ(st.GetMonitorValue(0), 0);
    EXPECT_EQ(st.GetMonitorValue(49), 0);
    EXPECT_EQ(st.GetCommandValue(21), 0);
    EXPECT_FALSE(st.Busy());
}

TEST(Station, RefusedReadsStillAnswerOne) {
    Rig rig;
    auto& st = rig.St(1);
    rig.line.refuse = {{"F07", 78}, {"M09", 78}, {"S03", 78}};
    st.Param = {"F07,55"};
    st.ReadFunctionCode(rig.window, "F07", 1000);
    st.ReadMonitor(rig.window, 9, 1000);
    ASSERT_TRUE(rig.WaitMsgs(2));
    // A refused read is still reported with LParam 1. Its Param entry is removed, and the monitor
    // is marked refused with value 0.
    EXPECT_EQ(rig.msgs[0].LParam, 1);
    EXPECT_EQ(rig.msgs[1].LParam, 1);
    EXPECT_TRUE(st.Param.empty());
    EXPECT_EQ(st.MonitorState(9), TKorvanInverter::msRefused);
    EXPECT_EQ(st.GetMonitorValue(9), 0);
    // ResetMonitorStates returns every monitor of the set to not read.
    rig.set.ResetMonitorStates();
    EXPECT_EQ(st.MonitorState(9), TKorvanInverter::msNotRead);
}

TEST(Station, WriteResults) {
    Rig rig;
    auto& st = rig.St(3);
    rig.line.refuse = {{"F09", 79}};
    st.WriteFunctionCode(rig.window, "F08", 5, 1000);
    ASSERT_TRUE(rig.WaitMsgs(1));
    // An accepted write reports LParam 2, and the line now holds the written value.
    EXPECT_EQ(rig.msgs[0].LParam, 2);
    EXPECT_EQ(rig.msgs[0].WParam, WP('F', 8));
    EXPECT_EQ(rig.line.values["F08"], 5);

    // A refused write holds the station's next command until more work comes.
    rig.set.KorvanTransmit1().SetSuspend(true);
    st.WriteFunctionCode(rig.window, "F09", 5, 1000);
    st.ReadFunctionCode(rig.window, "F01", 1000);
    // F09 is with the engine, and F01 waits in the station queue.
    EXPECT_EQ(st.Queue().Count(), 1);
    rig.set.KorvanTransmit1().SetSuspend(false);
    ASSERT_TRUE(rig.WaitMsgs(2));
    // A refused write reports its NAK code as its LParam.
    EXPECT_EQ(rig.msgs[1].LParam, 79);
    ASSERT_TRUE(Settle(rig.ui, rig.set.KorvanTransmit1()));
    // After settling, F01 is still queued and unsent, and the station is not busy: F01 waits for
    // the next command.
    EXPECT_EQ(rig.msgs.size(), 2u);
    EXPECT_EQ(st.Queue().Count(), 1);
    EXPECT_FALSE(st.Busy());
    st.ReadFunctionCode(rig.window, "F02", 1000);
    // The new command releases the held one first, so F01 is answered before F02.
    ASSERT_TRUE(rig.WaitMsgs(4));
    EXPECT_EQ(rig.msgs[2].WParam, WP('F', 1));
    EXPECT_EQ(rig.msgs[3].WParam, WP('F', 2));
}

TEST(Station, TimeOutDropsStationQueue) {
    Rig rig;
    auto& st = rig.St(4);
    auto& other = rig.St(5);
    rig.line.silent = {"F01"};
    st.ReadFunctionCode(rig.window, "F01", 1000);
    st.ReadFunctionCode(rig.window, "F02", 1000);
    st.ReadFunctionCode(rig.window, "F03", 1000);
    st.ReadFunctionCode(rig.window, "F04", 1000);
    other.ReadFunctionCode(rig.window, "F02", 1000);
    // Two messages arrive: the other station's read and one time-out for F01.
    ASSERT_TRUE(rig.WaitMsgs(2));
    ASSERT_TRUE(Settle(rig.ui, rig.set.KorvanTransmit1()));
    ASSERT_EQ(rig.msgs.size(), 2u);
    // the other station's answer and one time-out for this station
    int timeOuts = 0;
    for (const auto& m : rig.msgs) timeOuts += m.LParam == 0;
    // A time-out reports LParam 0, marks the station TimedOut and drops F02 to F04 without sending
    // them. The other station is unaffected.
    EXPECT_EQ(timeOuts, 1);
    EXPECT_TRUE(st.TimedOut);
    EXPECT_FALSE(other.TimedOut);
    EXPECT_TRUE(st.Queue().IsEmpty());
    EXPECT_FALSE(st.Busy());
}

TEST(Station, TimeOutOfWindowlessCommandGoesToLastWindow) {
    Rig rig;
    auto& st = rig.St(0);
    rig.line.silent = {"F02"};
    st.ReadFunctionCode(rig.window, "F01", 1000);
    // Window 0 means no window. Its time-out is reported to the window of the station's previous
    // command.
    st.ReadFunctionCode(0, "F02", 1000);
    ASSERT_TRUE(rig.WaitMsgs(2));
    EXPECT_EQ(rig.msgs[0].LParam, 1);
    EXPECT_EQ(rig.msgs[1].LParam, 0);
    EXPECT_EQ(rig.msgs[1].WParam, WP('F', 2));
}

TEST(Station, BroadcastCommandData) {
    Rig rig;
    auto& st = rig.St(7);
    // Broadcast item 6 goes to the engine at once and leaves the station free, so the next read
    // also goes straight to the engine.
    st.WriteCommandData(rig.window, 6, 0x21, 1000, true);
    // No UI work has run yet, so the engine cannot have touched its queue:
    // both commands went to it at once.
    EXPECT_FALSE(st.Busy());
    st.ReadMonitor(rig.window, 14, 1000);
    EXPECT_TRUE(st.Busy());
    EXPECT_EQ(rig.set.KorvanTransmit1().DataCount(), 2);
    // posted by the station itself: the engine never reports a broadcast
    ASSERT_TRUE(rig.WaitMsgs(1));
    // The station posts the broadcast result itself, with the sent data as WParam and LParam 2.
    EXPECT_EQ(rig.msgs[0].WParam, 0x21u);
    EXPECT_EQ(rig.msgs[0].LParam, 2);
    ASSERT_TRUE(rig.WaitMsgs(2));
    // The broadcast goes to station 99 and gets no reply. The read addresses station 8, the
    // inverter number plus one.
    EXPECT_EQ(rig.line.requests, (std::vector<std::string>{"WS06@99", "RM14@8"}));
    // item 7 and up are never broadcast
    st.WriteCommandData(rig.window, 7, 1, 1000, true);
    ASSERT_TRUE(rig.WaitMsgs(3));
    EXPECT_EQ(rig.line.requests.back(), "WS07@8");
}

TEST(Station, ResponseForUnregisteredWindowIsDropped) {
    Rig rig;
    std::vector<Msg> other;
    const TWindowHandle gone = rig.set.Windows().Register(
        [&](unsigned m, std::uint32_t w, std::int32_t l) { other.push_back({m, w, l}); });
    // The window for station 0's read is unregistered before the reply arrives.
    rig.St(0).ReadFunctionCode(gone, "F01", 1000);
    rig.St(1).ReadFunctionCode(rig.window, "F01", 1000);
    rig.set.Windows().Unregister(gone);
    ASSERT_TRUE(rig.WaitMsgs(1));
    ASSERT_TRUE(Settle(rig.ui, rig.set.KorvanTransmit1()));
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(rig.msgs.size(), 1u);
    EXPECT_FALSE(rig.St(0).Busy());  // the station is released all the same
}

TEST(StationSet, ApplyCommSettings) {
    struct Case {
        TTransmitInfo info;
        TCommLineSettings expected;
    } cases[] = {
        {TTransmitInfo{}, {1, 9600, 4, 2, 0, true, true}},
        {{500, 3, "Com3", "38400bps", "7bit", "1bit", "Even", false, false},
         {3, 38400, 3, 0, 2, false, false}},
        {{100, 0, "Com8", "19200bps", "8bit", "2bit", "Odd", true, false},
         {8, 19200, 4, 2, 1, true, false}},
        {{100, 0, "", "fast", "x", "", "Mark", true, true}, {1, 9600, 4, 0, 0, true, true}},
    };
    // Each case gives texts and the settings expected from them: port, baud rate, byte size, stop
    // bits and parity codes, then the two flags. The last case shows that unrecognised texts fall
    // back to port 1, 9600 baud and byte size 4.
    for (const auto& c : cases) {
        const TCommLineSettings s = LineSettingsFromTexts(c.info);
        EXPECT_EQ(s.Port, c.expected.Port);
        EXPECT_EQ(s.BaudRate, c.expected.BaudRate);
        EXPECT_EQ(s.ByteSize, c.expected.ByteSize);
        EXPECT_EQ(s.StopBits, c.expected.StopBits);
        EXPECT_EQ(s.Parity, c.expected.Parity);
        EXPECT_EQ(s.RS485, c.expected.RS485);
        EXPECT_EQ(s.RtsSendHi, c.expected.RtsSendHi);
    }

    Rig rig;
    bool demoCaptions = false;
    rig.set.OnDemoCaptions = [&](bool demo) { demoCaptions = demo; };
    // Demo true sets Demo on the engine and calls OnDemoCaptions. TimeOut, Retry and the line
    // settings are taken from the info, and the line settings are applied to the port.
    rig.set.ApplyCommSettings(true, cases[1].info);
    EXPECT_TRUE(rig.set.KorvanTransmit1().Demo);
    EXPECT_TRUE(demoCaptions);
    EXPECT_EQ(rig.set.KorvanTransmit1().TimeOut, 500);
    EXPECT_EQ(rig.set.KorvanTransmit1().Retry, 3);
    EXPECT_EQ(rig.port->Settings().BaudRate, 38400);
    EXPECT_EQ(rig.port->Settings().Port, 3);

    // DemoCaption appends the marker only once, and removes it when demo is off.
    EXPECT_EQ(DemoCaption("Vantel", true), "Vantel[========== Demo Mode ==========]");
    EXPECT_EQ(DemoCaption("Vantel[========== Demo Mode ==========]", true),
              "Vantel[========== Demo Mode ==========]");
    EXPECT_EQ(DemoCaption("Vantel[========== Demo Mode ==========]", false), "Vantel");
}

// The settings, vantel-cli and the port-device list read a port text the
// same way: the whole number, any case of "Com"; garbage keeps port 1.
TEST(StationSet, PortNumberOfTheSettingsIsTheWholeNumber) {
    const struct {
        const char* text;
        int number;  // 0: not a port text
    } cases[] = {{"Com1", 1},  {"Com12", 12}, {"COM3", 3},  {"com255", 255}, {"Com0", 0},
                 {"Com256", 0}, {"Com", 0},    {"Com1x", 0}, {"Port2", 0},    {"", 0}};
    for (const auto& c : cases) {
        TTransmitInfo info;
        info.PortNo = c.text;
        // Com1, Com12, COM3 and com255 give their number. Com0, Com256, trailing text or another
        // prefix give 0, and LineSettingsFromTexts then uses port 1.
        EXPECT_EQ(TKorvanIniFile::PortNumber(c.text), c.number) << c.text;
        EXPECT_EQ(LineSettingsFromTexts(info).Port, c.number ? c.number : 1) << c.text;
    }
    Rig rig;
    TTransmitInfo info;
    info.PortNo = "Com12";
    rig.set.ApplyCommSettings(false, info);
    EXPECT_EQ(rig.port->Settings().Port, 12);
}

TEST(StationSet, NewLineSettingsReopenPort) {
    Rig rig;
    rig.St(0).ReadFunctionCode(rig.window, "F01", 1000);
    ASSERT_TRUE(rig.WaitMsgs(1));
    // The first command opens the port.
    EXPECT_EQ(rig.port->Opens(), 1);
    // Applying new settings closes the port, and the next command opens it again.
    rig.set.ApplyCommSettings(false, TTransmitInfo{});
    rig.St(0).ReadFunctionCode(rig.window, "F01", 1000);
    ASSERT_TRUE(rig.WaitMsgs(2));
    EXPECT_EQ(rig.port->Closes(), 1);
    EXPECT_EQ(rig.port->Opens(), 2);
}

TEST(StationSet, DemoModeAnswersThroughStations) {
    Rig rig;
    rig.set.ApplyCommSettings(true, TTransmitInfo{});
    // In demo mode the reply comes from the station set, and nothing is written to the port.
    rig.St(2).ReadMonitor(rig.window, 23, 200);
    ASSERT_TRUE(rig.WaitMsgs(1));
    EXPECT_EQ(rig.St(2).GetMonitorValue(23), 8467);
    EXPECT_TRUE(rig.port->Written().empty());
}

TEST(StationSet, DropUnaddressedCommands) {
    Rig rig;
    rig.set.KorvanTransmit1().SetSuspend(true);
    auto& st = rig.St(0);
    // F01 is with the engine and is left alone. Only queued commands with window 0 are removed, in
    // every station.
    st.ReadFunctionCode(rig.window, "F01", 1000);  // with the engine
    st.ReadFunctionCode(0, "F02", 1000);
    st.ReadFunctionCode(rig.window, "F03", 1000);
    st.ReadFunctionCode(0, "F04", 1000);
    rig.St(1).ReadFunctionCode(0, "F05", 1000);
    rig.St(1).ReadFunctionCode(0, "F06", 1000);
    rig.set.DropUnaddressedCommands();
    ASSERT_EQ(st.Queue().Count(), 1);
    EXPECT_EQ(st.Queue().Items()[0].substr(st.Queue().Items()[0].find(",R,")), ",R,F,03,0,1000,TRUE");
    EXPECT_TRUE(rig.St(1).Queue().IsEmpty());
}

TEST(Station, EmptyGroupIsReportedAndSkipped) {
    Rig rig;
    std::vector<std::string> shown;
    rig.set.OnMessage = [&](const std::string& t) { shown.push_back(t); };
    auto& st = rig.St(0);
    rig.line.values = {{"F02", 2}};
    // The queued item has an empty group. The next command makes the station take this item first.
    st.Queue().Put(std::to_string(rig.window) + ",0,R,,01,0,1000,TRUE");
    st.ReadFunctionCode(rig.window, "F02", 1000);
    // The empty group is reported through OnMessage before any UI work runs, and the item is
    // dropped without reaching the line.
    EXPECT_EQ(shown, std::vector<std::string>{"null command!"});
    ASSERT_TRUE(rig.WaitMsgs(1));
    EXPECT_EQ(rig.msgs[0].WParam, WP('F', 2));
    EXPECT_EQ(rig.line.requests, std::vector<std::string>{"RF02@1"});
}

TEST(Station, DebugLogs) {
    namespace fs = std::filesystem;
    // The directory is named by process id, and anything left from a previous run is removed
    // before use.
    const fs::path dir = fs::temp_directory_path() / ("vantel_station_logs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);  // the station logs go to the working directory
    {
        // The Rig lives only in this block, so the station set is destroyed before the logs are
        // read.
        Rig rig;
        rig.set.KorvanTransmit1().Debug = true;
        rig.line.values = {{"F07", 1200}};
        rig.St(4).ReadFunctionCode(1234, "F07", 1000);
        ASSERT_TRUE(rig.ui.ProcessUntil([&] { return !rig.St(4).Busy(); }, 5s));
    }
    fs::current_path(previous);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    // InvSnd.Log holds the sent command text. InvRcv.Log holds the window padded to six digits,
    // the station to two, then the code and the value padded to five.
    EXPECT_EQ(slurp(dir / "InvSnd.Log"), "1234,4,R,F,07,0,1000,TRUE\r\n");
    EXPECT_EQ(slurp(dir / "InvRcv.Log"), "001234:04:F07_01200\r\n");
    fs::remove_all(dir);
}
