// vantel-cli alarm against vantel-sim with an injected alarm: the latest
// alarm and the data recorded at it as the alarm window shows them, in text,
// JSON and with actual data; RESET through vantel-cli set clearing it; a
// station that does not answer. Every program run has a hard time limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "CliHarness.h"

using namespace e2e;

namespace {

// The item -> value records of a JSON output.
std::map<std::string, std::string> Items(const std::string& json) {
    std::map<std::string, std::string> out;
    for (const auto& r : nlohmann::json::parse(json)) out[r.at("item").get<std::string>()] = r.at("value").get<std::string>();
    return out;
}

// VX21S4 (ROM 2300) that tripped with alarm 5 earlier and is tripped with
// alarm 37 now.
const std::vector<std::string> kTripped = {"--stations", "1", "--model", "8467:3000:2300",
                                           "--alarm", "1:5", "--alarm", "1:37"};

}  // namespace

TEST(CliAlarm, LatestAlarmAndTheDataRecordedAtIt) {
    Sim sim(kTripped);
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = Cli("alarm", sim, {});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "item\tvalue");
    for (const char* line : {"\nAlarm\tMMF:Motor measurement failed\n", "\nPrevious alarm\tXF:External fault input\n",
                             "\nSecond previous alarm\t----:No fault\n", "\nFrequency\t30.00Hz\n",
                             "\nOutput current\t130.00%\n", "\nOutput voltage\t1250.0V\n",
                             "\nOperation status\tFWD     LU\n", "\nPowered on time\t98h\n",
                             "\nHeatsink temperature\t80deg.C\n", "\nFrequency command\t60.00Hz\n",
                             "\nInput status\tFWD:\n", "\nOutput status\tY1:Y3:\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // This series records no torque or flux command at the alarm.
    EXPECT_EQ(r.out.find("Torque command"), std::string::npos) << r.out;

    const RunResult j = Cli("alarm", sim, {"--json", "--actual"});
    ASSERT_EQ(j.status, 0) << Describe(j);
    const auto items = Items(j.out);
    EXPECT_EQ(items.at("Alarm"), "MMF:Motor measurement failed");
    EXPECT_NE(items.at("Output current").find('A'), std::string::npos);
    EXPECT_EQ(items.at("Output current").find('%'), std::string::npos);
    EXPECT_NE(items.at("Motor output").find("kW"), std::string::npos);
}

TEST(CliAlarm, ResetClearsTheTripAndTheHistoryKeepsIt) {
    Sim sim(kTripped);
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    // The RESET bit of the operation command, as the drive window's RESET
    // button sends it: set, then taken back.
    RunResult s = Cli("set", sim, {"S06=32768"});
    ASSERT_EQ(s.status, 0) << Describe(s);
    s = Cli("set", sim, {"S06=0"});
    ASSERT_EQ(s.status, 0) << Describe(s);
    const RunResult g = Cli("get", sim, {"M14"});
    ASSERT_EQ(g.status, 0) << Describe(g);
    ASSERT_EQ(g.out.rfind("M14=", 0), 0u) << g.out;
    EXPECT_EQ(std::stoi(g.out.substr(4)) & (1 << 11), 0) << "still tripped: " << g.out;
    // The history keeps what happened.
    const RunResult r = Cli("alarm", sim, {"--json"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto items = Items(r.out);
    EXPECT_EQ(items.at("Alarm"), "MMF:Motor measurement failed");
    EXPECT_EQ(items.at("Previous alarm"), "XF:External fault input");
    EXPECT_EQ(items.at("Second previous alarm"), "----:No fault");
}

TEST(CliAlarm, AStationThatDoesNotAnswerTimesOut) {
    Sim sim({"--stations", "2"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = Cli("alarm", sim, {});
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_NE(r.err.find("Communication timeout error"), std::string::npos) << Describe(r);
    EXPECT_EQ(r.out, "");
}

TEST(CliAlarm, UsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"alarm", "--demo"}, {"alarm", "--demo", "--port", "/dev/null", "--station", "1"}, {"alarm", "--station", "32", "--demo"}}) {
        std::vector<std::string> argv = {kDir + "/vantel-cli"};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_EQ(r.out, "");
    }
}
