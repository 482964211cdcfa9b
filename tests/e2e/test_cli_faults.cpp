// Every transfer command of vantel-cli against vantel-sim with one fault
// each: a file that is not a parameter data file, a code one set lacks, a
// refused code, a silent station and a port that goes away mid-run. Each
// ends in its own message and exit status; none hangs.
#include "CliHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

const std::string kSample = kDir + "/Data/Sample.prm";  // the simulator's default model

struct Scratch {
    Scratch() {
        char tmpl[] = "/tmp/vantel-faults-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Sample.prm without the line of `code`, the lines after it renumbered (a
// gap would end the list).
std::string WithoutCode(const Scratch& dir, const std::string& code) {
    std::ifstream in(kSample, std::ios::binary);
    std::ofstream out(dir / "lacks.prm", std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Param", 0) == 0 && line.rfind("ParamNo", 0) != 0) {
            const std::string value = line.substr(line.find('=') + 1);
            if (value.rfind(code + ",", 0) == 0) continue;
            out << "Param" << n++ << "=" << value << "\n";
        } else {
            out << line << "\n";
        }
    }
    return dir / "lacks.prm";
}

std::string Junk(const Scratch& dir) {
    std::ofstream(dir / "notes.prm", std::ios::binary) << "shopping list\n\x01\x02\xff random bytes\n";
    return dir / "notes.prm";
}

// The command line of `command` against the simulator at `port`.
std::vector<std::string> Argv(const std::string& command, const std::string& port, const Scratch& dir,
                              const std::string& file, const char* retry = "1") {
    std::vector<std::string> a = {kDir + "/vantel-cli", command, "--port", port, "--timeout", "150", "--retry",
                                  retry, "--quiet"};
    if (command == "read") a.insert(a.end(), {"--station", "1", "-o", dir / "out.prm"});
    if (command == "write") a.insert(a.end(), {"--station", "1", file});
    if (command == "compare") a.insert(a.end(), {file, "--station", "1"});
    if (command == "backup") a.insert(a.end(), {"--stations", "1", dir / "backup"});
    if (command == "detect") a.insert(a.end(), {"--stations", "1-2"});
    if (command == "list") a.insert(a.end(), {"--stations", "1"});
    return a;
}

}  // namespace

TEST(CliFaults, EachFaultEndsInItsOwnMessageAndStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::string command;
        int status;
        std::vector<std::string> says;     // on standard error
        std::vector<std::string> records;  // on standard output
    };
    const std::string silent = "silence:station=1";
    const Case cases[] = {
        // A code the station refuses.
        {"read, refused", {"--fault", "nak=78:code=F05"}, "read", 2, {"codes left out", "F05"}},
        {"write, refused", {"--fault", "nak=79:code=F05"}, "write", 2, {"station 01: F05 refused: Writing prohibited error"}},
        {"compare, refused read", {"--fault", "nak=78:code=F05"}, "compare", 4, {"1 code missing on one side: F05"},
         {"F05\t", "\t(missing)\n"}},
        {"backup, refused", {"--fault", "nak=78:code=F05"}, "backup", 2, {"station 01: 1 codes left out", "F05"}},
        // A station that never answers.
        {"read, silent", {"--fault", silent}, "read", 3, {"station 01: Communication timeout error", "Likely causes"}},
        {"write, silent", {"--fault", silent}, "write", 3,
         {"station 01: Communication timeout error", "station 01: nothing written", "Likely causes"}},
        {"compare, silent", {"--fault", silent}, "compare", 3, {"station 01: Communication timeout error", "Likely causes"}},
        {"backup, silent", {"--fault", silent}, "backup", 3, {"Likely causes"},
         {"01\t\t\t\t\t\t0\tCommunication timeout error"}},
        {"detect, silent", {"--fault", silent}, "detect", 3, {"no station answered", "Likely causes", "Modbus RTU"}},
        {"list, silent", {"--fault", silent}, "list", 3, {"station 01: Communication timeout error", "Likely causes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim(c.sim);
        ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
        Scratch dir;
        const RunResult r = RunProgram(Argv(c.command, sim.Path(), dir, kSample), 30s);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, c.status) << Describe(r);
        for (const std::string& text : c.says) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
        for (const std::string& text : c.records)
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
}

TEST(CliFaults, FilesThatAreNoSetOrLackACode) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    Scratch dir;
    const std::string junk = Junk(dir);
    const std::string lacks = WithoutCode(dir, "F05");
    std::ofstream(dir / "empty.prm", std::ios::binary) << "";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int status;
        std::vector<std::string> says;
    } cases[] = {
        // A file that is no set is a local problem: status 1.
        {"compare with random bytes", {kDir + "/vantel-cli", "compare", kSample, junk}, 1,
         {junk + " is not a parameter data file"}},
        {"compare with an empty file", {kDir + "/vantel-cli", "compare", kSample, dir / "empty.prm"}, 1,
         {"empty.prm is not a parameter data file"}},
        {"compare random bytes with a set", {kDir + "/vantel-cli", "compare", junk, kSample}, 1,
         {junk + ": is not a parameter data file"}},
        {"a code the second set lacks", {kDir + "/vantel-cli", "compare", kSample, lacks}, 4,
         {"1 code missing on one side: F05"}},
        {"a code the first set lacks", {kDir + "/vantel-cli", "compare", lacks, kSample}, 4,
         {"1 code missing on one side: F05"}},
        {"write random bytes", Argv("write", sim.Path(), dir, junk), 1, {"not a parameter data file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunProgram(c.argv, 30s);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, c.status) << Describe(r);
        for (const std::string& text : c.says) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    }
    // The missing code is a record of its own, with its side marked.
    const RunResult r = RunProgram({kDir + "/vantel-cli", "compare", lacks, kSample, "--csv"}, 30s);
    EXPECT_NE(r.out.find("F05,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(missing)"), std::string::npos) << r.out;
}

TEST(CliFaults, APortThatGoesAwayEndsEveryCommand) {
    for (const std::string command : {"read", "write", "compare", "backup", "detect", "list"}) {
        SCOPED_TRACE(command);
        // Slow answers, so the run is still under way when the server goes.
        // A network serial server rather than a pseudo-terminal: a terminal's
        // number is given to the next one opened, which may be another
        // test's, and the command would open that instead.
        Sim sim({"--tcp", "0", "--latency", "20", "--stations", "1-2", "--verbose"});
        ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
        Scratch dir;
        // The repetitions find the device gone: the write that fails marks
        // it, and the next repetition cannot open it again.
        std::vector<std::string> argv = Argv(command, sim.Path(), dir, kSample, "3");
        if (command == "list") argv.push_back("--watch");
        // Detection makes one attempt per address: a few more addresses
        // after the first give the engine its next write and open.
        if (command == "detect") argv.back() = "1-8";
        RunResult r;
        std::thread run([&] { r = RunProgram(argv, 60s); });
        // A few exchanges in, the simulator goes, and its connection with it.
        std::string seen;
        const auto until = Clock::now() + 30s;
        std::size_t answered = 0;
        while (answered < 3 && Clock::now() < until) {
            seen += sim.Errors();
            answered = 0;
            for (std::size_t at = 0; (at = seen.find("answered", at)) != std::string::npos; ++at) ++answered;
            std::this_thread::sleep_for(5ms);
        }
        sim.Kill();
        run.join();
        EXPECT_GE(answered, 3u) << seen;
        EXPECT_FALSE(r.hung) << Describe(r);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_NE(r.err.find("Do not open the communication port"), std::string::npos) << r.err;
    }
}

TEST(CliFaults, AModelWithoutItsConfigurationFileIsALocalError) {
    // vantel-cli from a folder with the series files but no configuration file.
    Scratch dir;
    ASSERT_EQ(std::system(("cp '" + kDir + "/vantel-cli' '" + kDir + "'/*.ser '" + dir.path + "/'").c_str()), 0);
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    for (const std::string command : {"read", "backup"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> argv = Argv(command, sim.Path(), dir, kSample);
        argv[0] = dir / "vantel-cli";
        const RunResult r = RunProgram(argv, 30s);
        EXPECT_EQ(r.status, 1) << Describe(r);
        EXPECT_NE((r.out + r.err).find("No setting of parameter configuration file: VX21S4a_50000.cfg"),
                  std::string::npos)
            << Describe(r);
    }
}
