// vantel-cli report against vantel-sim, read back with pdftotext: after codes
// were changed with vantel-cli set, every code the editor lists as changed
// from default is in the report of its station with name, value and
// default, whole (the no-cut rule, also at a font size that makes the
// tables shrink and wrap); the model of each station, its alarm history by
// name (the data recorded at an alarm only where there is one), the wear
// parts' life in words, the writes set kept in the journal, by period; a
// station that does not answer has its page and exit status 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "model/CommaText.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kLink = {"--timeout", "600", "--retry", "0"};

class CliReport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vantel-report-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The user's own journal is never read or written by a test.
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    RunResult Run(const std::string& command, const Sim& sim, std::vector<std::string> args,
                  std::chrono::milliseconds limit = 60s) {
        std::vector<std::string> argv = {kDir + "/vantel-cli", command, "--port", sim.Path()};
        argv.insert(argv.end(), kLink.begin(), kLink.end());
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, limit);
    }
    // The text of a PDF without blanks: pdftotext widens and drops them, so
    // texts are compared without; one cut short or wrapped across lines is
    // still not found.
    static std::string FlatText(const fs::path& pdf) {
        const RunResult r = RunProgram({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}, 20s);
        EXPECT_EQ(r.status, 0) << r.err;
        return Flat(r.out);
    }
    static std::string Flat(const std::string& s) { return std::regex_replace(s, std::regex("\\s+"), ""); }

    // The rows (code, name, default, data) the editor lists as changed
    // from default in the station's set, read with vantel-cli read and show.
    std::vector<std::vector<std::string>> ChangedRows(const Sim& sim, int station) {
        const std::string prm = (dir_ / ("s" + std::to_string(station) + ".prm")).string();
        const RunResult read = Run("read", sim, {"--station", std::to_string(station), "-o", prm, "--force"});
        EXPECT_EQ(read.status, 0) << Describe(read);
        const RunResult show = RunProgram({kDir + "/vantel-cli", "show", prm, "--range", "changed", "--csv"});
        EXPECT_EQ(show.status, 0) << Describe(show);
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(show.out);
        std::string line;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> items = vantel::SplitCommaText(line);
            if (items.size() >= 6) rows.push_back({items[1], items[2], items[4], items[5]});
        }
        return rows;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(CliReport, EveryChangedCodeAlarmAndModelOfEachStationIsInThePdfWhole) {
    Sim sim({"--stations", "1,2", "--model", "mixed", "--alarm", "1:5", "--alarm", "1:37"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    for (const auto& [station, items] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"1", {"F07=10", "F08=25"}}, {"2", {"F03=500", "F07=7"}}}) {
        std::vector<std::string> args = {"--station", station};
        args.insert(args.end(), items.begin(), items.end());
        const RunResult set = Run("set", sim, args);
        ASSERT_EQ(set.status, 0) << Describe(set);
    }
    const std::vector<std::vector<std::string>> changed[2] = {ChangedRows(sim, 1), ChangedRows(sim, 2)};
    // What was set is among them (the rest: defaults that depend on the drive).
    for (const auto& [s, code] : std::vector<std::pair<int, std::string>>{{0, "F07"}, {0, "F08"}, {1, "F03"}, {1, "F07"}}) {
        bool found = false;
        for (const auto& r : changed[s]) found = found || r[0] == code;
        EXPECT_TRUE(found) << "station " << s + 1 << " " << code;
    }

    // The default size with the writes of set in the user's journal (the
    // test's data folder), and one at which the tables shrink and wrap with
    // a period before any write.
    for (const bool withPeriod : {false, true}) {
        const char* size = withPeriod ? "16" : "8";
        SCOPED_TRACE(std::string("--font-size ") + size);
        const fs::path pdf = dir_ / "report.pdf";
        std::vector<std::string> args = {"--stations", "1,2", "-o", pdf.string(), "--font-size", size, "--csv"};
        if (withPeriod) args.insert(args.end(), {"--since", "2000-01-01", "--until", "2000-12-31"});
        const RunResult r = Run("report", sim, args);
        ASSERT_EQ(r.status, 0) << Describe(r);
        const std::vector<std::string> record = vantel::SplitCommaText(r.out.substr(r.out.find('\n') + 1));
        ASSERT_GE(record.size(), 5u) << r.out;
        EXPECT_EQ(record[2], "2");
        EXPECT_EQ(record[3], "2");
        std::printf("report of 2 stations at %spt: %s s, %s pages\n", size, record[4].c_str(), record[1].c_str());
        const std::string text = FlatText(pdf);
        // Each station's page, in order, holds its own codes.
        const std::size_t page1 = text.find("Station01:"), page2 = text.find("Station02:");
        ASSERT_NE(page1, std::string::npos);
        ASSERT_NE(page2, std::string::npos);
        ASSERT_LT(page1, page2);
        for (int s = 0; s < 2; ++s) {
            const std::string part = s == 0 ? text.substr(page1, page2 - page1) : text.substr(page2);
            EXPECT_NE(part.find(Flat("Parameters changed from default (" + std::to_string(changed[s].size()) + ")")),
                      std::string::npos)
                << part;
            for (const auto& row : changed[s])
                for (const std::string& cell : row)
                    EXPECT_NE(part.find(Flat(cell)), std::string::npos)
                        << "station " << s + 1 << " " << row[0] << ": \"" << cell << "\" not found whole";
        }
        // Identification: the models as the simulator's "mixed" gives them.
        for (const char* model : {"MN21S-0.1-2EU", "VX21S-0.4-4"}) EXPECT_NE(text.find(model), std::string::npos) << model;
        EXPECT_NE(text.find("Maintenancedata"), std::string::npos);
        EXPECT_NE(text.find("Rateddata"), std::string::npos);
        // The alarm history of the tripped station, by name.
        EXPECT_NE(text.find("LatestalarmMMFMotormeasurementfailed"), std::string::npos);
        EXPECT_NE(text.find("PreviousalarmXFExternalfaultinput"), std::string::npos);
        // The journal: each station's writes by set, or none in a period
        // before them.
        const std::string part1 = text.substr(page1, page2 - page1), part2 = text.substr(page2);
        if (withPeriod) {
            EXPECT_NE(text.find("Period:since2000-01-01,until2000-12-31"), std::string::npos);
            for (const std::string& part : {part1, part2})
                EXPECT_NE(part.find("Noparameterwritesrecordedintheperiod."), std::string::npos);
        } else {
            EXPECT_NE(text.find("Period:everyentry"), std::string::npos);
            for (const auto& [part, codes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                     {part1, {"F07", "1.0Hzaccepted", "F08", "0.25saccepted"}},
                     {part2, {"F03", "50.0Hzaccepted", "F07", "0.7Hzaccepted"}}}) {
                EXPECT_NE(part.find("Changejournal(2)"), std::string::npos) << part;
                // Code, the value read before the write, the value written.
                for (std::size_t k = 0; k < codes.size(); k += 2) {
                    const std::size_t at = part.find(codes[k], part.find("Changejournal(2)"));
                    ASSERT_NE(at, std::string::npos) << codes[k] << part;
                    const std::size_t end = part.find(codes[k + 1], at);
                    ASSERT_NE(end, std::string::npos) << codes[k + 1] << part;
                    EXPECT_GT(end, at + codes[k].size()) << "no old value before " << codes[k + 1];
                }
            }
        }
        // Data recorded at an alarm only for the station that has one; the
        // wear parts say in words whether they are within their life.
        EXPECT_NE(part1.find("Recordedatthelatestalarm"), std::string::npos);
        EXPECT_EQ(part2.find("Recordedatthelatestalarm"), std::string::npos);
        for (const std::string& part : {part1, part2})
            EXPECT_TRUE(std::regex_search(
                part, std::regex("[0-9]+hof[0-9]+hexpectedlife:(withinitslife|pastitsexpectedlife)")))
                << part;
        // The signatures' lines.
        EXPECT_NE(text.find("Commissionedby"), std::string::npos);
        EXPECT_NE(text.find("Acceptedby"), std::string::npos);
        // The cover: the line and the stations found.
        EXPECT_NE(text.find("2of2stationsanswered."), std::string::npos);
        EXPECT_NE(text.find("Port" + Flat(sim.Path())), std::string::npos);
    }
}

TEST_F(CliReport, ASilentStationHasItsPageAndExitStatusThree) {
    Sim sim({"--stations", "1"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const fs::path pdf = dir_ / "silent.pdf";
    const RunResult r = Run("report", sim, {"--stations", "1,3", "-o", pdf.string(), "--json"});
    ASSERT_EQ(r.status, 3) << Describe(r);
    EXPECT_NE(r.err.find("station 03: did not answer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"found\":1"), std::string::npos) << r.out;
    const std::string text = FlatText(pdf);
    EXPECT_NE(text.find("1of2stationsanswered."), std::string::npos);
    EXPECT_NE(text.find("03didnotanswer"), std::string::npos);  // the cover's list
    EXPECT_NE(text.find("Station03didnotanswer"), std::string::npos);
    // The journal's default place is the user's data folder (here the test's).
    EXPECT_NE(text.find(Flat((dir_ / "data" / "vantel" / "journal.sqlite3").string())), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir_ / "data" / "vantel" / "journal.sqlite3"));  // read, never made
}

TEST_F(CliReport, NoStationListIsAUsageError) {
    Sim sim({"--stations", "1"});
    const fs::path pdf = dir_ / "never.pdf";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", pdf.string()}, {"--stations", "0", "-o", pdf.string()},
          {"--stations", "1", "-o", pdf.string(), "--since", "yesterday"}}) {
        const RunResult r = Run("report", sim, args);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_FALSE(fs::exists(pdf));
    }
}
