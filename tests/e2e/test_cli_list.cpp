// vantel-cli detect and list against vantel-sim: the station search over all
// 31 addresses with a different model at each station, a line where no
// probed address answers, the inverter list's rows of three stations (one
// running in reverse, one tripped), --watch appending a block per refresh
// until Ctrl+C, and a station that falls silent while the list is watched.
// Every program run has a hard time limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "CliHarness.h"

using namespace e2e;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> CliArgs(const std::string& command, const Sim& sim, std::vector<std::string> args) {
    std::vector<std::string> argv = {kDir + "/vantel-cli", command, "--port", sim.Path(), "--timeout", "100",
                                     "--retry", "1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

TEST(CliDetect, FindsTheFourStationsAmong31AddressesWithTheirModels) {
    Sim sim({"--stations", "1,3,17,31", "--model", "1=8467:3000:50000", "--model", "3=16674:75:1200", "--model",
             "17=8467:1500:2300", "--model", "31=16674:10:1200"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RunProgram(CliArgs("detect", sim, {}), 20s);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                "station\tmodel\ttype\tcapacity\trom",
                                "01\tVX21S-30-4\t8467\t3000\t50000",
                                "03\tMN21S-0.75-2EU\t16674\t75\t1200",
                                "17\tVX21S-15-4\t8467\t1500\t2300",
                                "31\tMN21S-0.1-2EU\t16674\t10\t1200",
                            }));
    // Not a terminal: no progress on standard error.
    EXPECT_EQ(r.err, "");

    const RunResult j = RunProgram(CliArgs("detect", sim, {"--stations", "2-3", "--json"}), 10s);
    ASSERT_EQ(j.status, 0) << Describe(j);
    const auto found = nlohmann::json::parse(j.out);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("station"), 3);
    EXPECT_EQ(found[0].at("capacity"), 75);
}

TEST(CliDetect, NoStationAnsweringIsATimeOut) {
    Sim sim({"--stations", "5"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RunProgram(CliArgs("detect", sim, {"--stations", "1-4"}), 10s);
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no station answered"), std::string::npos) << r.err;
}

TEST(CliList, RowsOfThreeStationsAsTheListShowsThem) {
    Sim sim({"--stations", "1-3", "--alarm", "2:37"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    // Station 1 runs in reverse at 30 Hz from the link.
    RunResult s = RunProgram({kDir + "/vantel-cli", "set", "--port", sim.Path(), "--station", "1", "H30=3",
                              "S05=3000", "S06=2"});
    ASSERT_EQ(s.status, 0) << Describe(s);
    const std::vector<std::string> header = {
        "station\tmodel\ttype\tcapacity\trom\tcomment\toutput_frequency\toutput_current\toperation_status"};
    // The station ramps: wait until it is at speed.
    RunResult r;
    for (int i = 0; i < 40; ++i) {
        r = RunProgram(CliArgs("list", sim, {"--stations", "1-3"}), 10s);
        ASSERT_EQ(r.status, 0) << Describe(r);
        if (r.out.find("-30.00Hz") != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                header[0],
                                "01\tVX21S-30-4\t8467\t3000\t50000\t\t-30.00Hz\t45.00%\tREV",
                                "02\tVX21S-30-4\t8467\t3000\t50000\t\t0.00Hz\t0.00%\tALM",
                                "03\tVX21S-30-4\t8467\t3000\t50000\t\t0.00Hz\t0.00%\tSTOP",
                            }));
    // Actual data: 45 % of the model's 60 A.
    r = RunProgram(CliArgs("list", sim, {"--stations", "1", "--actual", "--json"}), 10s);
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto rows = nlohmann::json::parse(r.out);
    EXPECT_EQ(rows[0].at("output_current"), "27.00A");
    EXPECT_EQ(rows[0].at("station"), 1);
    EXPECT_EQ(rows[0].at("comment"), nullptr);  // none in the settings
}

TEST(CliList, WatchAppendsABlockPerRefreshAndEndsCleanlyOnCtrlC) {
    Sim sim({"--stations", "1,2"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RunProgram(CliArgs("list", sim, {"--stations", "1,2", "--watch"}), 20s, 5000ms);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << Describe(r);
    // Blocks of header and two rows, separated by an empty line.
    const auto lines = Lines(r.out);
    ASSERT_GE(lines.size(), 7u) << r.out;
    int blocks = 0;
    for (std::size_t i = 0; i < lines.size(); i += 4) {
        EXPECT_EQ(lines[i].rfind("station\t", 0), 0u) << r.out;
        ASSERT_LT(i + 2, lines.size()) << r.out;
        EXPECT_EQ(lines[i + 1].rfind("01\t", 0), 0u);
        EXPECT_EQ(lines[i + 2].rfind("02\t", 0), 0u);
        if (i + 3 < lines.size()) EXPECT_EQ(lines[i + 3], "");
        ++blocks;
    }
    // One block per 800 ms at most: never more than 6 in 5 s; about 6 are
    // expected, 2 leave room for a slow machine.
    EXPECT_GE(blocks, 2);
    EXPECT_LE(blocks, 6);
    EXPECT_EQ(r.err, "");
}

TEST(CliList, AStationFallingSilentEndsTheWatchWithATimeOut) {
    // Station 3 answers the identification and two refreshes, then no more.
    Sim sim({"--stations", "1-3", "--fault", "silence:station=3:after=9"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RunProgram(CliArgs("list", sim, {"--stations", "1-3", "--watch", "--csv"}), 15s);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 3) << Describe(r);
    EXPECT_NE(r.err.find("station 03: Communication timeout error"), std::string::npos) << r.err;
    // The refreshes before: whole blocks of three rows.
    const auto lines = Lines(r.out);
    EXPECT_EQ(lines.size(), 8u) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, 3), i % 4 == 0 ? std::string("sta") : "0" + std::to_string(i % 4) + ",");
}
