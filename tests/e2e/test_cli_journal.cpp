// The change journal end to end: vantel-cli set and write against vantel-sim
// leave their entries, which vantel-cli journal lists with the old and new
// values; a journal that cannot be kept never stops a write.
#include "CliHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const std::vector<std::string> kLink = {"--timeout", "150", "--retry", "1"};
const std::string kSample = kDir + "/Data/Sample.prm";  // 8467:3000:50000, the simulator's default model

// A scratch folder that is the run's XDG data folder while the object lives.
struct DataHome {
    DataHome() {
        char tmpl[] = "/tmp/vantel-journal-XXXXXX";
        path = ::mkdtemp(tmpl);
        const char* old = std::getenv("XDG_DATA_HOME");
        saved = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
    }
    ~DataHome() {
        if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
    std::optional<std::string> saved;
};

RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), kDir + "/vantel-cli");
    return RunProgram(args, 30s);
}

RunResult Link(const std::string& command, const Sim& sim, std::vector<std::string> args) {
    std::vector<std::string> argv = {command, "--port", sim.Path()};
    argv.insert(argv.end(), kLink.begin(), kLink.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return Cli(argv);
}

nlohmann::json Journal(std::vector<std::string> filters) {
    filters.insert(filters.begin(), {"journal", "--json"});
    const RunResult r = Cli(filters);
    EXPECT_EQ(r.status, 0) << Describe(r);
    return nlohmann::json::parse(r.out, nullptr, false);
}

}  // namespace

TEST(CliJournal, SetAndWriteAreListedWithTheirOldAndNewValues) {
    DataHome home;
    Sim sim({"--stations", "1-2"});

    // set: the value read just before the write is the old one; the
    // station's model, which the settings do not name here, was asked of it.
    RunResult r = Link("get", sim, {"--station", "2", "F07"});
    ASSERT_EQ(r.out.rfind("F07=", 0), 0u) << Describe(r);
    const int before = std::stoi(r.out.substr(4));
    ASSERT_NE(before, 25);
    r = Link("set", sim, {"--station", "2", "F07=25"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    nlohmann::json j = Journal({"--code", "f07"});
    ASSERT_TRUE(j.is_array() && j.size() == 1) << j.dump();
    EXPECT_EQ(j[0]["station"], 2);
    EXPECT_EQ(j[0]["code"], "F07");
    EXPECT_EQ(j[0]["old_raw"], before);
    EXPECT_NE(j[0]["type"], 0);
    EXPECT_NE(j[0]["old"], std::to_string(before));  // formatted with the model's unit and decimals
    EXPECT_EQ(j[0]["new_raw"], 25);
    EXPECT_EQ(j[0]["new"], "2.5Hz");
    EXPECT_EQ(j[0]["result"], "accepted");
    EXPECT_EQ(j[0]["program"], "vantel-cli");
    EXPECT_EQ(j[0]["source"], "vantel-cli set --port " + sim.Path() + " --timeout 150 --retry 1 --station 2 F07=25");

    // write with --backup: the backup's values are the old values.
    r = Link("write", sim, {"--station", "1", kSample, "--backup", home.path + "/backup", "--quiet"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    j = Journal({"--station", "1", "--code", "F03"});
    ASSERT_TRUE(j.is_array() && j.size() == 1) << j.dump();
    EXPECT_EQ(j[0]["old_raw"], 600);
    EXPECT_EQ(j[0]["old"], "60.0Hz");
    EXPECT_EQ(j[0]["new_raw"], 700);
    EXPECT_EQ(j[0]["new"], "70.0Hz");  // as the editor shows it ("show" of the set)
    EXPECT_EQ(j[0]["type"], 8467);
    EXPECT_EQ(j[0]["capacity"], 3000);
    EXPECT_EQ(j[0]["rom"], 50000);
    EXPECT_EQ(j[0]["result"], "accepted");
    EXPECT_NE(j[0]["source"].get<std::string>().find("vantel-cli write --port"), std::string::npos);

    // Every code written to station 1 is there, each once; station 2 has its one set.
    const nlohmann::json all = Journal({"--station", "1"});
    const std::size_t at = r.out.rfind("station 01: ");  // after the backup's line
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(all.size(), std::stoul(r.out.substr(at + 12))) << r.out;
    EXPECT_EQ(Journal({"--station", "2"}).size(), 1u);

    // The time filters: nothing is from before 2000 or after 2999, all is since 2000.
    EXPECT_EQ(Journal({"--until", "2000-01-01"}).size(), 0u);
    EXPECT_EQ(Journal({"--since", "2999-01-01T00:00"}).size(), 0u);
    EXPECT_EQ(Journal({"--since", "2000-01-01"}).size(), all.size() + 1);
}

TEST(CliJournal, RefusalsAndStopsAreKeptWithTheirResult) {
    DataHome home;
    // F03 refused: the codes before it are written, the refusal stops the
    // write, and the codes after it were not sent.
    Sim sim({"--stations", "1", "--fault", "nak=76:code=F03"});
    RunResult r = Link("write", sim, {"--station", "1", kSample, "--quiet"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    const nlohmann::json j = Journal({});
    std::size_t at = j.size();
    for (std::size_t i = 0; i < j.size(); ++i)
        if (j[i]["code"] == "F03") at = i;
    ASSERT_LT(at, j.size()) << j.dump();
    ASSERT_GT(j.size(), at + 10) << j.dump();
    EXPECT_EQ(j[at]["result"], "refused 76");
    for (std::size_t i = 0; i < at; ++i) EXPECT_EQ(j[i]["result"], "accepted") << i;
    for (std::size_t i = at + 1; i < j.size(); ++i) EXPECT_EQ(j[i]["result"], "not sent") << i;
    r = Link("set", sim, {"--station", "1", "F03=700"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_EQ(Journal({"--code", "F03"}).back()["result"], "refused 76");
}

TEST(CliJournal, AJournalThatCannotBeKeptWarnsOnceAndTheWriteGoesOn) {
    DataHome home;
    std::ofstream(home.path + "/plain") << "not a folder";
    ::setenv("XDG_DATA_HOME", (home.path + "/plain/data").c_str(), 1);
    Sim sim({"--stations", "1"});
    const RunResult r = Link("set", sim, {"--station", "1", "F07=25", "F08=30"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out, "F07=25 (2.5Hz)\nF08=30 (0.30s)\n");
    // One line for the two codes.
    EXPECT_EQ(r.err.find("warning: the change journal could not be kept"), r.err.rfind("warning")) << r.err;
    EXPECT_NE(r.err.find("could not be kept"), std::string::npos) << r.err;
    EXPECT_EQ(Link("get", sim, {"--station", "1", "F07"}).out, "F07=25 (2.5Hz)\n");
}

TEST(CliJournal, BadDatesAndAnotherJournalFile) {
    DataHome home;
    for (const char* bad : {"2026-02-30", "13/12/2026", "2026-12-13T7:00"}) {
        const RunResult r = Cli({"journal", "--since", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find(std::string("bad --since \"") + bad + "\""), std::string::npos) << r.err;
    }
    // --journal reads the file named; a folder there is no journal.
    const RunResult r = Cli({"journal", "--journal", home.path});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("vantel-cli journal: "), std::string::npos) << r.err;
    // A journal named that is not there is a mistyped path, not an empty list.
    const RunResult missing = Cli({"journal", "--csv", "--journal", home.path + "/other.sqlite3"});
    EXPECT_EQ(missing.status, 1) << Describe(missing);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("other.sqlite3: the change journal does not exist"), std::string::npos) << missing.err;
    EXPECT_NE(::access((home.path + "/other.sqlite3").c_str(), F_OK), 0);  // listing made no journal
}
