// vantel-cli get/set against vantel-sim over a pseudo-terminal: every shipped
// model, every injected fault. Every program run has a hard time limit, so a
// hang fails the test instead of stalling it; the simulator is always killed.
#include "CliHarness.h"
#include "link/CommVantel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

TEST(CliLink, DemoModeAnswersFromTheBuiltInTable) {
    const RunResult r = RunProgram({kDir + "/vantel-cli", "get", "--demo", "--station", "1", "M09", "M23"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "M09=2500\nM23=8467\n");
}

TEST(CliLink, UsageErrorsExitWithOneBeforeAnyTraffic) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"get", "--demo", "F03"}, "--station N is required"},
        {{"get", "--demo", "--station", "32", "F03"}, "--station"},
        {{"get", "--demo", "--station", "1"}, "no code given"},
        {{"get", "--demo", "--station", "1", "F3"}, "is not a code"},
        {{"get", "--demo", "--station", "1", "M49"}, "M01..M48"},
        {{"get", "--demo", "--station", "1", "S21"}, "S01..S20"},
        {{"get", "--demo", "--station", "1", "F03=1"}, "without values"},
        {{"set", "--demo", "--station", "1", "F03"}, "CODE=VALUE"},
        {{"set", "--demo", "--station", "1", "F03=70000"}, "bad value"},
        {{"set", "--demo", "--station", "1", "M09=1"}, "cannot be written"},
        {{"get", "--demo", "--station", "1", "--parity", "space", "F03"}, "bad parity"},
        {{"get", "--demo", "--station", "1", "--protocol-at-exit", "modbus", "F03"}, "bad protocol"},
        {{"get", "--demo", "--station", "1", "--timeout"}, "needs a value"},
        {{"get", "--demo", "--port", "/dev/null", "--station", "1", "F03"}, "exclude each other"},
        {{"get", "--station", "1", "--port", "/nonexistent/tty", "F03"},
         "Do not open the communication port\nOpen error ErrorCode = -1 - device missing: /nonexistent/tty does not "
         "exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kDir + "/vantel-cli"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 1) << c.says << "\n" << Describe(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << Describe(r);
        EXPECT_EQ(r.out, "");
    }
}

// The shipped models: one per configuration file beside the program, with
// its identification and one function code's link code and maximum.
struct ShippedModel {
    std::string file, type, rom, code;
    int max = 0;
    std::string Arg() const { return type + ":370:" + rom; }
};

std::vector<ShippedModel> ShippedModels() {
    std::vector<ShippedModel> models;
    DIR* d = ::opendir(kDir.c_str());
    if (!d) return models;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() <= 4 || n.substr(n.size() - 4) != ".cfg") continue;
        ShippedModel m;
        m.file = n;
        std::ifstream in(kDir + "/" + n);
        std::string line, row;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("InvType=", 0) == 0) {
                const std::string t = line.substr(8);
                m.type = std::to_string(t[0] == '$' ? std::stoul(t.substr(1), nullptr, 16) : std::stoul(t));
            }
            if (line.rfind("RomVer=", 0) == 0) m.rom = line.substr(7);
            if (line.rfind("3=", 0) == 0 && row.empty()) row = line.substr(2);  // the fourth code
        }
        // Items 1 (link code) and 6 (maximum) of the row; names are quoted.
        std::vector<std::string> items;
        std::string item;
        bool quoted = false;
        for (char ch : row) {
            if (ch == '"') quoted = !quoted;
            else if (ch == ',' && !quoted) items.push_back(item), item.clear();
            else item += ch;
        }
        items.push_back(item);
        if (items.size() < 9 || m.type.empty()) continue;
        m.code = items[1];
        m.max = std::stoi(items[6]);
        models.push_back(m);
    }
    ::closedir(d);
    return models;
}

TEST(CliLink, EveryShippedModelAnswersItsIdentityAndRanges) {
    const auto models = ShippedModels();
    ASSERT_GE(models.size(), 3u);
    for (const ShippedModel& m : models) {
        SCOPED_TRACE(m.file);
        const std::string& code = m.code;
        Sim sim({"--model", m.Arg()});
        ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
        RunResult r = Cli("get", sim, {"M23", "M24", "M25", code});
        EXPECT_EQ(r.status, 0) << Describe(r);
        EXPECT_EQ(r.out.substr(0, r.out.find(code)), "M23=" + m.type + "\nM24=370\nM25=" + m.rom + "\n");

        // The model's maximum is written; one beyond it is refused before
        // anything is sent, by the model's range as the station would.
        const std::string max = code + "=" + std::to_string(m.max);
        r = Cli("set", sim, {code + "=" + std::to_string(m.max + 1)});
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(code + ": raw " + std::to_string(m.max + 1) + " is ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(", outside "), std::string::npos) << r.err;
        r = Cli("set", sim, {max});
        EXPECT_EQ(r.status, 0) << Describe(r);
        EXPECT_EQ(r.out.rfind(max + " (", 0), 0u) << r.out;
        r = Cli("get", sim, {code, "Z99"});
        EXPECT_EQ(r.status, 2) << Describe(r);
        EXPECT_EQ(r.out.rfind(max + " (", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "Z99: 78:Function code error\n");
    }
}

TEST(CliLink, EveryInjectedFaultEndsWithItsMessageAndACleanNextExchange) {
    // Each run reads M24 (capacity, 370) and M25 (ROM version); faults aimed
    // at M24 leave M25 to show that the exchange after the fault is clean.
    // The reply time-out only runs out where a fault withholds the reply; it
    // is long enough that an answer never misses it, even from two programs
    // under a sanitizer on a busy machine. (The 30 ms one below must run
    // out: the line alone takes longer.)
    const char* const T = "600";
    struct Case {
        std::vector<std::string> sim;
        std::vector<std::string> link;
        int status;
        bool m24, m25;  // which values are printed
        const char* err;
    } cases[] = {
        {{"--fault", "silence:code=M24"}, {"--timeout", T, "--retry", "1"}, 3, false, true,
         "M24: Communication timeout error\n"},
        {{"--fault", "silence:count=1"}, {"--timeout", T, "--retry", "1"}, 0, true, true, ""},
        {{"--fault", "nak=79:code=M24"}, {"--timeout", T, "--retry", "2"}, 2, false, true,
         "M24: 79:Writing prohibited error\n"},
        {{"--fault", "nak=71:count=1"}, {"--timeout", T, "--retry", "1"}, 0, true, true, ""},
        {{"--fault", "nak=71:code=M24"}, {"--timeout", T, "--retry", "1"}, 2, false, true,
         "M24: 71:Checksum error\n"},
        {{"--fault", "nak=99:code=M24"}, {"--timeout", T, "--retry", "0"}, 2, false, true,
         "M24: refused with code 99\n"},
        {{"--fault", "bcc:count=1"}, {"--timeout", T, "--retry", "1"}, 0, true, true, ""},
        {{"--fault", "bcc:code=M24"}, {"--timeout", T, "--retry", "1"}, 3, false, true,
         "M24: Communication timeout error\n"},
        {{"--fault", "other:count=1"}, {"--timeout", T, "--retry", "1"}, 0, true, true, ""},
        {{"--fault", "other:code=M24"}, {"--timeout", T, "--retry", "1"}, 3, false, true,
         "M24: Communication timeout error\n"},
        {{"--fault", "extra=3:code=M24"}, {"--timeout", T, "--retry", "0"}, 0, true, true, ""},
        {{"--fault", "missing=2:count=1"}, {"--timeout", T, "--retry", "1"}, 0, true, true, ""},
        {{"--fault", "missing=2:code=M24"}, {"--timeout", T, "--retry", "1"}, 3, false, true,
         "M24: Communication timeout error\n"},
        // Wire time and latency: 2 x 16 characters at 1200 bit/s 8N2 + 20 ms,
        // 313 ms: the latency alone would be in time for 30 ms, the wire
        // time is not, even when vantel-cli starts its wait late.
        {{"--latency", "20", "--wire-speed", "1200"}, {"--timeout", "2000", "--retry", "0"}, 0, true, true, ""},
        {{"--latency", "20", "--wire-speed", "1200"}, {"--timeout", "30", "--retry", "0"}, 3, false, false,
         "M24: Communication timeout error\nM25: Communication timeout error\n"},
    };
    for (const ShippedModel& m : ShippedModels()) {
        for (const Case& c : cases) {
            std::string name = m.file + ": ";
            for (const auto& a : c.sim) name += a + " ";
            SCOPED_TRACE(name);
            std::vector<std::string> args = c.sim;
            args.insert(args.end(), {"--model", m.Arg()});
            Sim sim(args);
            ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
            const RunResult r = Cli("get", sim, {"M24", "M25"}, c.link);
            EXPECT_FALSE(r.hung);
            EXPECT_EQ(r.status, c.status) << Describe(r);
            EXPECT_EQ(r.out, std::string(c.m24 ? "M24=370\n" : "") + (c.m25 ? "M25=" + m.rom + "\n" : ""));
            // A time-out ends with the likely causes after the codes' lines.
            const std::size_t causes = r.err.find("vantel-cli get: no answer. Likely causes:\n");
            EXPECT_EQ(r.err.substr(0, causes), c.err);
            EXPECT_EQ(causes != std::string::npos, c.status == 3) << r.err;
        }
    }
}

TEST(CliLink, ShareOfGarbledRepliesIsRepeatedAway) {
    Sim sim({"--fault", "bcc:share=0.3", "--fault", "silence:share=0.1", "--seed", "7"});
    std::vector<std::string> codes;
    std::string expect;
    for (int i = 0; i < 12; ++i) {
        codes.push_back(i % 2 ? "M24" : "M23");
        expect += i % 2 ? "M24=3000\n" : "M23=8467\n";
    }
    const RunResult r = Cli("get", sim, codes, {"--timeout", "400", "--retry", "6"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, expect);
}

TEST(CliLink, RecordFormatsHoldTheAnswersOnlyAndStayWholeOnErrors) {
    // M24 refused, M25 silent: each form lists M23 alone, the errors go to
    // stderr as in plain form, and the JSON document is still complete.
    Sim sim({"--fault", "nak=79:code=M24", "--fault", "silence:code=M25"});
    const std::string err = "M24: 79:Writing prohibited error\nM25: Communication timeout error\n";
    RunResult r = Cli("get", sim, {"M23", "M24", "M25", "--json"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_EQ(r.err.substr(0, r.err.find("vantel-cli get: no answer. Likely causes:\n")), err);
    const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    ASSERT_EQ(doc.size(), 1u) << r.out;
    EXPECT_EQ(doc[0]["station"], 1);
    EXPECT_EQ(doc[0]["code"], "M23");
    EXPECT_EQ(doc[0]["raw"], 8467);
    // A monitor item has no text as the editor shows it (empty, or null once
    // the record writer writes empty values so).
    EXPECT_TRUE(doc[0]["text"].is_null() || doc[0]["text"] == "") << r.out;

    r = Cli("get", sim, {"M24", "M25", "--csv"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_EQ(r.out, "station,code,raw,text\r\n");
    r = Cli("get", sim, {"M24", "--json"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_EQ(r.out, "[]\n");

    // The station does not tell its model here (M24 refused): the raw word
    // is written unchecked and has no text.
    r = Cli("set", sim, {"F03=600", "--json"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    const nlohmann::json set = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_EQ(set.size(), 1u) << r.out;
    EXPECT_EQ(set[0]["code"], "F03");
    EXPECT_EQ(set[0]["raw"], 600);
    EXPECT_TRUE(set[0]["text"].is_null() || set[0]["text"] == "") << r.out;
    r = Cli("set", sim, {"F03=60.0Hz"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.err, "F03: the model of station 1 is not known, so \"60.0Hz\" cannot be converted; give the raw word\n");
}

// set takes the raw word or the value as the editor shows it, converts it
// by the station's model (asked of the station, as the settings do not name
// it) and checks it against the model's range before anything is written.
TEST(CliLink, SetTakesValuesInTheirUnitsAndChecksTheRangeFirst) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    struct Case {
        const char* what;
        std::vector<std::string> items;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"plain raw word", {"F03=600"}, 0, "F03=600 (60.0Hz)\n", ""},
        {"value with its unit", {"F03=55.5Hz"}, 0, "F03=555 (55.5Hz)\n", ""},
        {"mantissa value", {"F10=47.6s"}, 0, "F10=1500 (47.6s)\n", ""},
        {"named choice", {"F02=Run inputs"}, 0, "F02=1 (Run inputs)\n", ""},
        {"signed value", {"F26=-12.50%"}, 0, "F26=64286 (-12.50%)\n", ""},
        {"signed raw word", {"F26=-1250"}, 0, "F26=64286 (-12.50%)\n", ""},
        {"special value outside the range", {"F30=999"}, 0, "F30=999 (999%)\n", ""},
        {"command data: raw, nothing to check", {"S05=2500"}, 0, "S05=2500\n", ""},
        {"below the range", {"F03=60"}, 1, "", "F03: raw 60 is 6.0Hz, outside 25.0\u2013500.0Hz\n"},
        {"above the range", {"F03=500.1Hz"}, 1, "", "F03: raw 5001 is 500.1Hz, outside 25.0\u2013500.0Hz\n"},
        {"another unit", {"F03=60s"}, 1, "", "F03: \"60s\" is in s, but F03 is set in Hz\n"},
        {"garbage", {"F03=fast"}, 1, "", "F03: \"fast\" is neither a raw word nor a value in Hz\n"},
        {"more digits than the word holds", {"F10=12.34s"}, 1, "",
         "F10: \"12.34s\" cannot be set exactly; the nearest value is 12.3s (raw 1147)\n"},
        {"none of the choices", {"F02=Sometimes"}, 1, "",
         "F02: \"Sometimes\" is none of its choices: \"Keypad, both directions\", \"Run inputs\", "
         "\"Keypad, forward only\", \"Keypad, reverse only\"\n"},
        {"command data in units", {"S05=25.00Hz"}, 1, "",
         "S05: command data have no definition to read \"25.00Hz\" by; give the raw word\n"},
        {"one bad value stops them all, each named", {"F07=25", "F03=60", "F08=x"}, 1, "",
         "F03: raw 60 is 6.0Hz, outside 25.0\u2013500.0Hz\nF08: \"x\" is neither a raw word nor a value in s\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = Cli("set", sim, c.items);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << Describe(r);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    // Nothing of the refused run reached the station; get shows both forms.
    const RunResult r = Cli("get", sim, {"F07", "F10", "F02", "S05", "M23"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "F07=2 (0.2Hz)\nF10=1500 (47.6s)\nF02=1 (Run inputs)\nS05=2500\nM23=8467\n");
}

TEST(CliLink, ARefusalByTheDriveNamesTheModelsRange) {
    // The write is refused, not the read of F03 that set makes before it.
    Sim sim({"--fault", "nak=80:code=F03:after=1:count=1"});
    const RunResult r = Cli("set", sim, {"F03=70.0Hz"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "F03: 80:Data error (setting range 25.0\u2013500.0Hz)\n");
}

TEST(CliLink, ManufacturerCodesGoOnTheLineAsGiven) {
    Sim sim({});  // the default model has manufacturer codes linked as #nn and $nn
    const RunResult r = Cli("get", sim, {"#01", "$01", "u01"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_EQ(r.out.rfind("#01=", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n$01="), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "u01: 78:Function code error\n");  // the display group is not a line group
}

TEST(CliLink, RefusedWriteChangesNothing) {
    const std::string before = Cli("get", Sim({}), {"F03"}).out;  // the model's default
    // The write is refused, not the read of F03 that set makes before it.
    Sim sim({"--fault", "nak=79:code=F03:after=1:count=1"});
    ASSERT_EQ(before.rfind("F03=", 0), 0u) << before;
    ASSERT_NE(before, "F03=500\n");
    RunResult r = Cli("set", sim, {"F03=500"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_EQ(r.err, "F03: 79:Writing prohibited error (setting range 25.0\u2013500.0Hz)\n");
    EXPECT_EQ(Cli("get", sim, {"F03"}).out, before);
    r = Cli("set", sim, {"F03=500", "S05=2500"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "F03=500 (50.0Hz)\nS05=2500\n");
    r = Cli("get", sim, {"F03", "S05"});
    EXPECT_EQ(r.out, "F03=500 (50.0Hz)\nS05=2500\n");
}

TEST(CliLink, ProtocolLeftAtExitAndTheSwitchBack) {
    Sim sim({});
    // Switched to Modbus RTU at exit: the station falls silent for XPB-BUS...
    RunResult r = Cli("get", sim, {"M24"}, {"--timeout", "2000", "--retry", "0", "--protocol-at-exit", "rtu"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    r = Cli("get", sim, {"F03"}, {"--timeout", "150", "--retry", "1", "--protocol-at-exit", "keep"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    // ...the keypad switch-back does not wake it, the RTU one before the
    // first repetition does.
    r = Cli("get", sim, {"F03"}, {"--timeout", "150", "--retry", "1", "--protocol-at-exit", "keypad"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    r = Cli("get", sim, {"M24"}, {"--timeout", "600", "--retry", "1", "--protocol-at-exit", "rtu"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "M24=3000\n");
    r = Cli("get", sim, {"F03"}, {"--timeout", "150", "--retry", "0"});
    EXPECT_EQ(r.status, 3) << "switched to RTU again at the last exit\n" << Describe(r);
}

TEST(CliLink, MotorAlarmAndTuningOverTheLine) {
    // The simulated tuning runs long enough for vantel-cli to start and see
    // it running however slowly it starts; the ramp and the tuning's end
    // are waited for, not slept for.
    // (Seen: four seconds from the tuning's start to the next vantel-cli's
    // read on a machine with ten processes to two cores.)
    Sim sim({"--stations", "1-2", "--alarm", "2:5", "--tuning-time", "10"});
    // Reads until `done` holds for the output (a generous bound, only
    // against a hang).
    auto getUntil = [&](std::vector<std::string> codes, const std::function<bool(const std::string&)>& done) {
        RunResult r;
        const auto end = Clock::now() + 30s;
        do {
            r = Cli("get", sim, codes);
        } while (!done(r.out) && Clock::now() < end);
        return r;
    };
    RunResult r = Cli("set", sim, {"H30=3", "S05=3000", "S06=1"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    // 30 Hz at 60 Hz/s
    r = getUntil({"M09", "M05"}, [](const std::string& out) { return out == "M09=3000\nM05=3000\n"; });
    EXPECT_EQ(r.out, "M09=3000\nM05=3000\n");
    r = Cli("set", sim, {"S06=0"});
    EXPECT_EQ(r.status, 0);

    // Station 2 tripped with alarm 5 at start; RESET clears it.
    auto station2 = [&](std::vector<std::string> args, const char* cmd = "get") {
        std::vector<std::string> argv = {kDir + "/vantel-cli", cmd, "--port", sim.Path(), "--station", "2",
                                         "--timeout", "600", "--retry", "1"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    };
    r = station2({"M14", "M16"});
    EXPECT_EQ(r.out, "M14=" + std::to_string((1 << 5) | (1 << 11)) + "\nM16=5\n") << Describe(r);
    station2({"S06=32768"}, "set");
    r = station2({"M14", "M16", "M17"});
    // Reset: no longer tripped, and alarm 5 stays the latest one recorded.
    EXPECT_EQ(r.out, "M14=32\nM16=5\nM17=0\n") << Describe(r);

    // Tuning on station 1: status bit 15 while it runs, then new motor data.
    r = Cli("get", sim, {"P07", "P08"});
    const std::string before = r.out;
    r = Cli("set", sim, {"P04=1", "S06=1"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    r = Cli("get", sim, {"M14"});
    ASSERT_EQ(r.out.rfind("M14=", 0), 0u) << Describe(r);
    EXPECT_NE(std::stoul(r.out.substr(4)) & 0x8000u, 0u) << r.out;
    auto tuningOver = [](const std::string& out) {
        return out.rfind("M14=", 0) == 0 && (std::stoul(out.substr(4)) & 0x8000u) == 0;
    };
    r = getUntil({"M14", "P04"}, tuningOver);
    EXPECT_TRUE(tuningOver(r.out)) << r.out;
    EXPECT_NE(r.out.find("\nP04=0 ("), std::string::npos) << r.out;
    EXPECT_NE(Cli("get", sim, {"P07", "P08"}).out, before);
}

TEST(CliLink, SeveralStationsAndModelsOnOneLine) {
    Sim sim({"--stations", "1,3-5", "--model", "4=$4122:370:1200"});
    struct Case {
        const char* station;
        int status;
        const char* out;
    } cases[] = {{"3", 0, "M23=8467\n"}, {"4", 0, "M23=16674\n"}, {"5", 0, "M23=8467\n"}, {"2", 3, ""}};
    for (const Case& c : cases) {
        const RunResult r = RunProgram({kDir + "/vantel-cli", "get", "--port", sim.Path(), "--station", c.station,
                                 "--timeout", "1000", "--retry", "0", "M23"});
        EXPECT_EQ(r.status, c.status) << c.station << Describe(r);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliLink, PortHeldByAnotherProgramIsRefused) {
    Sim sim({});
    TCommVantel holder;
    holder.SetDevice(sim.Path());
    holder.Open();
    const RunResult r = Cli("get", sim, {"F03"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("Do not open the communication port"), std::string::npos);
    // The holder is this test program, named as the system knows it.
    std::string self;
    std::getline(std::ifstream("/proc/self/comm"), self);
    EXPECT_NE(r.err.find("in use by " + self + " (pid " + std::to_string(::getpid()) + ")"), std::string::npos)
        << r.err;
    holder.Close();
    EXPECT_EQ(Cli("get", sim, {"F03"}).status, 0);
}

TEST(CliLink, SimulatorRefusesBadOptionsAndMissingModels) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--stations", "40"}, "bad station list"},
        {{"--fault", "zap"}, "unknown fault kind"},
        {{"--model", "$7F00:370:1"}, "no parameter configuration file"},
        {{"--device", "/nonexistent/tty"}, "cannot open /nonexistent/tty"},
        {{"--tcp", "127.0.0.1:99999"}, "bad listening address"},
        {{"--tcp", "0", "--device", "/dev/null"}, "--tcp and --device exclude each other"},
        {{"--drop-after", "2"}, "--drop-after needs --tcp"},
        {{"--tcp", "0", "--drop-after", "0"}, "bad reply count"},
        {{"--tcp", "192.0.2.1:4001"}, "cannot listen on 192.0.2.1:4001"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kDir + "/vantel-sim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv, 5s);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << Describe(r);
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliLink, SimulatorStopsOnInterruptAndTerminate) {
    for (int sig : {SIGINT, SIGTERM}) {
        int outFd, errFd;
        const pid_t pid = Spawn({kDir + "/vantel-sim"}, outFd, errFd);
        char c;
        pollfd p{outFd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0);  // the path line: it is serving
        ASSERT_EQ(::read(outFd, &c, 1), 1);
        EXPECT_EQ(c, '/');
        ::kill(pid, sig);
        int ws = 0;
        // Many times what a stop takes, so that a loaded machine or an
        // instrumented build does not fail it; a stop ends the wait at once.
        const auto end = Clock::now() + 10s;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &ws, WNOHANG)) == 0 && Clock::now() < end) std::this_thread::sleep_for(2ms);
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
        }
        EXPECT_EQ(done, pid) << "signal " << sig << " did not stop it";
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
        ::close(outFd);
        ::close(errFd);
    }
}

TEST(CliLink, DefaultsComeFromTheSettingsFileWhichStaysUntouched) {
    // A program folder of our own: the CLI, its settings and nothing else.
    char tmpl[] = "/tmp/vantel-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_EQ(std::system(("cp " + kDir + "/vantel-cli " + dir + "/").c_str()), 0);
    Sim sim({"--latency", "50"});
    const std::string ini = "[TransmitInfo]\r\nPortNo=Com3\r\nAnsInterval=20\r\nRetry=0\r\n"
                            "[PortDevice]\r\nCom3=" + sim.Path() + "\r\n";
    { std::ofstream(dir + "/Vantel.INI", std::ios::binary) << ini; }

    // Port from the PortDevice section; the 20 ms reply time of the file is
    // too short for a 50 ms station, a --timeout overrides it.
    RunResult r = RunProgram({dir + "/vantel-cli", "get", "--station", "1", "M24"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    r = RunProgram({dir + "/vantel-cli", "get", "--timeout", "300", "--station", "1", "M24"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "M24=3000\n");
    {
        std::ofstream(dir + "/Vantel.INI", std::ios::binary | std::ios::app) << "[DemoMode]\r\nDemoMode=1\r\n";
    }
    r = RunProgram({dir + "/vantel-cli", "get", "--station", "1", "M09"});
    EXPECT_EQ(r.out, "M09=2500\n") << Describe(r);

    std::ifstream in(dir + "/Vantel.INI", std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    EXPECT_EQ(now.str(), ini + "[DemoMode]\r\nDemoMode=1\r\n");
    std::system(("rm -rf " + dir).c_str());
}

// vantel-cli trace: the trend's sample step against the simulator, written
// as CSV; a station that falls silent ends the recording with status 3.
TEST(CliTrace, RecordsChannelsOnTheSampleClockIntoACsvFile) {
    Sim sim({});
    const std::string path = ::testing::TempDir() + "vantel_trace_e2e.csv";
    const RunResult r = Cli("trace", sim, {"--channels", "10,0", "--period", "100", "--duration", "2", "-o", path});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_NE(r.out.find("file=" + path + "\nsamples="), std::string::npos) << r.out;
    std::ifstream in(path);
    std::string line;
    int comments = 0;
    while (std::getline(in, line) && line.rfind("# ", 0) == 0) ++comments;
    EXPECT_EQ(comments, 5);
    EXPECT_EQ(line, "Time [ms],Output frequency [Hz],Output frequency [% of max. frequency],"
                    "DC link voltage [V],DC link voltage raw");
    int rows = 0, fresh = 0;
    long last = -100;
    while (std::getline(in, line)) {
        const long t = std::stol(line.substr(0, line.find(',')));
        // On the schedule of the start: one sample per 100 ms slot.
        EXPECT_GT(t / 100, last / 100) << line;
        last = t;
        ++rows;
        if (line.find(",282.00,282") != std::string::npos) ++fresh;
    }
    EXPECT_GE(rows, 18);
    EXPECT_LE(rows, 20);
    EXPECT_GE(fresh, rows - 3);  // the first sample is a gap; the station keeps up at 100 ms
    std::remove(path.c_str());
}

// Lines of a file (0 when it cannot be read).
int LinesOf(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

// The temporary files a recording streams into beside its target.
std::vector<std::string> TempFilesOf(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind("." + name + ".", 0) == 0) found.push_back(dir + "/" + n);
        }
        ::closedir(d);
    }
    return found;
}

// A long trace is streamed: its rows reach a temporary file beside the
// target while it runs (nothing holds the whole recording), and Ctrl+C ends
// it with the rows taken so far in the target, complete, and status 0.
TEST(CliTrace, CtrlCKeepsTheRowsSoFarAndRowsAreStreamedWhileRecording) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const std::string dir = ::testing::TempDir() + "vantel_trace_int_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/trend.csv";
    int outFd = -1, errFd = -1;
    const pid_t pid = Spawn({kDir + "/vantel-cli", "trace", "--port", sim.Path(), "--station", "1", "--timeout", "300",
                             "--retry", "1", "--channels", "0,4,10", "--period", "20", "--duration", "600", "-o",
                             path},
                            outFd, errFd);
    // Wait for rows on disk while the recording runs (a generous bound).
    int streamed = 0;
    const auto bound = Clock::now() + 30s;
    while (Clock::now() < bound && streamed < 6 + 40) {
        for (const std::string& t : TempFilesOf(dir, "trend.csv")) streamed = std::max(streamed, LinesOf(t));
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(streamed, 6 + 40) << "no rows reached the temporary file";
    EXPECT_FALSE(std::ifstream(path).good()) << "the target appears only at the end";
    ::kill(pid, SIGINT);
    std::string out, err;
    const auto end = Clock::now() + 20s;
    for (bool outOpen = true, errOpen = true; (outOpen || errOpen) && Clock::now() < end;) {
        pollfd p[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        ::poll(p, 2, 50);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
            else (i == 0 ? outOpen : errOpen) = false;
        }
    }
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == 0) {
        std::this_thread::sleep_for(2s);
        if (::waitpid(pid, &ws, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            ADD_FAILURE() << "vantel-cli trace did not end on Ctrl+C";
        }
    }
    ::close(outFd);
    ::close(errFd);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_EQ(out.find('\r'), std::string::npos) << out;

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string csv = text.str();
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n') << "the last row is complete";
    std::istringstream lines(csv);
    std::string line;
    int comments = 0, rows = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("# ", 0) == 0) {
            ++comments;
            continue;
        }
        if (line.rfind("Time [ms],", 0) == 0) {
            EXPECT_EQ(line, "Time [ms],Output frequency [Hz],Output frequency [% of max. frequency],"
                            "Output current [%],Output current raw,DC link voltage [V],DC link voltage raw");
            continue;
        }
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 6) << line;
    }
    EXPECT_EQ(comments, 5);
    EXPECT_NE(csv.find("# Station: 01\n"), std::string::npos) << csv.substr(0, 300);
    EXPECT_GE(rows, streamed - 6) << "every row streamed before Ctrl+C is kept";
    EXPECT_NE(out.find("samples=" + std::to_string(rows) + "\n"), std::string::npos) << out;
    EXPECT_TRUE(TempFilesOf(dir, "trend.csv").empty());
    std::system(("rm -rf " + dir).c_str());
}

// A target the folder cannot take is reported before anything is recorded,
// and a folder that cannot be written to never counts as success.
TEST(CliTrace, AFileThatCannotBeWrittenIsAnErrorNotASuccess) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = Cli("trace", sim, {"--channels", "4", "--period", "100", "--duration", "1", "-o",
                                           "/nonexistent-folder/trend.csv"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("/nonexistent-folder"), std::string::npos) << Describe(r);
    EXPECT_EQ(r.out, "");
}

TEST(CliTrace, SilentStationEndsWithTimeOutAndUsageErrorsWithOne) {
    Sim sim({"--fault", "silence:code=M21"});
    const std::string path = ::testing::TempDir() + "vantel_trace_silent.csv";
    const RunResult r = Cli("trace", sim, {"--channels", "10", "--period", "100", "--duration", "3", "-o", path});
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_NE(r.err.find("Communication timeout error"), std::string::npos) << Describe(r);
    EXPECT_TRUE(std::ifstream(path).good());
    std::remove(path.c_str());
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--channels", "11", "-o", path}, "is not a channel"},
        {{"--period", "30", "-o", path}, "--period is one of"},
        {{"--duration", "0", "-o", path}, "--duration"},
        {{}, "--output is required"},
    };
    for (const auto& c : cases) {
        const RunResult u = Cli("trace", sim, c.args);
        EXPECT_EQ(u.status, 1) << c.says << "\n" << Describe(u);
        EXPECT_NE(u.err.find(c.says), std::string::npos) << Describe(u);
    }
}

// The channels follow the station's model, as the trend page's check boxes
// do: the MN21 mini drive measures no torque current.
TEST(CliTrace, AChannelTheModelDoesNotOfferIsRefusedBeforeSampling) {
    Sim sim({"--model", "16674:370:1200"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const std::string path = ::testing::TempDir() + "vantel_trace_mn21.csv";
    std::remove(path.c_str());
    const RunResult r = Cli("trace", sim, {"--channels", "0,2", "--period", "100", "--duration", "1", "-o", path});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("has no channel 2"), std::string::npos) << Describe(r);
    EXPECT_FALSE(std::ifstream(path).good());
    const RunResult ok = Cli("trace", sim, {"--channels", "0,4", "--period", "100", "--duration", "1", "-o", path});
    EXPECT_EQ(ok.status, 0) << Describe(ok);
    std::remove(path.c_str());
}

TEST(CliLink, MonitorShowsARunningStationAndEndsOnATimeOut) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty());
    // Frequency and operation through the link, 20 Hz forward.
    RunResult r = Cli("set", sim, {"H30=3", "S05=2000", "S06=1"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    r = Cli("monitor", sim, {"--count", "15", "--interval", "50", "--json"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto records = nlohmann::json::parse(r.out);
    ASSERT_EQ(records.size(), 15u);
    const auto& last = records.back();
    EXPECT_EQ(last["station"], 1);
    EXPECT_EQ(last["status"], "FWD");
    EXPECT_EQ(last["mode"], "Remote");
    EXPECT_EQ(last["frequency_command"], "20.00Hz");
    // The command monitor's torque, torque current and flux of a running drive.
    EXPECT_EQ(last["torque_command"], "30.00%");
    EXPECT_EQ(last["torque_current_command"], "28.00%");
    EXPECT_EQ(last["magnetic_flux_command"], "100.00%");
    EXPECT_EQ(last["input"], "0001");
    // Each record carries its local time (ISO 8601 with the offset), in order.
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{2}:\d{2})");
    std::string previous;
    for (const auto& rec : records) {
        const std::string t = rec["time"].get<std::string>();
        EXPECT_TRUE(std::regex_match(t, stamp)) << t;
        EXPECT_LE(previous, t);
        previous = t;
    }
    bool reached = false;
    for (const auto& rec : records) reached = reached || rec["frequency"] == "20.00Hz";
    EXPECT_TRUE(reached) << r.out;

    // A station that is not on the line: the window's time-out message, status 3.
    r = RunProgram({kDir + "/vantel-cli", "monitor", "--port", sim.Path(), "--station", "7", "--timeout", "100",
                    "--retry", "0", "--count", "1"});
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_NE(r.err.find("station 7: Communication timeout error\n"), std::string::npos) << r.err;
    // The command's own words: a command-line run asks nothing.
    EXPECT_EQ(r.err.find("Do you retry"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty() || r.out.find('\n') == r.out.rfind('\n')) << r.out;  // at most the header
    Cli("set", sim, {"S06=0"});
}
