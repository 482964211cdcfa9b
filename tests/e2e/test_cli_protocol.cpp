// vantel-cli after the desktop program: stations left in Modbus RTU or the
// keypad protocol, as the settings file says, are switched back and left
// that way again; a time-out names its likely causes; a port another
// program holds names that program; monitor's first record is the truth.
#include "CliHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

namespace {

// A program folder of our own: the programs named, the shipped model files
// and a settings file; removed with the object.
struct ProgramFolder {
    std::string dir;
    explicit ProgramFolder(const std::vector<std::string>& programs) {
        char tmpl[] = "/tmp/vantel-protocol-XXXXXX";
        if (::mkdtemp(tmpl)) dir = tmpl;
        std::string cp = "cp";
        for (const std::string& p : programs) cp += " " + kDir + "/" + p;
        cp += " " + kDir + "/*.ser " + kDir + "/*.cfg " + dir + "/";
        ok = !dir.empty() && std::system(cp.c_str()) == 0;
    }
    ~ProgramFolder() {
        if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
    }
    void Ini(const std::string& text) const { std::ofstream(dir + "/Vantel.INI", std::ios::binary) << text; }
    std::string ReadIni() const {
        std::ifstream in(dir + "/Vantel.INI", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    RunResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), dir + "/vantel-cli");
        return RunProgram(args, 30s);
    }
    bool ok = false;
};

// The column of a CSV record (header line first).
std::string Column(const std::string& csv, int row, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::stringstream l(line);
        for (std::string c; std::getline(l, c, ',');) cells.push_back(c);
        rows.push_back(cells);
    }
    if (rows.empty() || row + 1 >= static_cast<int>(rows.size())) return "<no row>";
    for (std::size_t i = 0; i < rows[0].size(); ++i)
        if (rows[0][i] == name && i < rows[static_cast<std::size_t>(row) + 1].size())
            return rows[static_cast<std::size_t>(row) + 1][i];
    return "<no column>";
}

}  // namespace

// The README's walk-through, run as written after the desktop program was
// used and closed: it left the stations in Modbus RTU (its default) or the
// keypad protocol and said so in the settings file.
TEST(CliProtocol, WalkThroughRunsAfterTheDesktopProgramLeftTheStations) {
    struct Case {
        const char* word;    // as the desktop program writes it
        const char* option;  // the same for one run
        const char* other;   // the switch-back that does not wake them
    } cases[] = {{"RTU", "rtu", "keypad"}, {"Keypad", "keypad", "rtu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ProgramFolder program({"vantel-cli"});
        ASSERT_TRUE(program.ok);
        Sim sim({"--stations", "1,2", "--alarm", "2:7"});
        const std::string port = sim.Path();
        // The desktop program's exit: the switch frame on the line. The
        // engine's shutdown sends it, for vantel and vantel-cli alike.
        RunResult r = program.Cli({"get", "--port", port, "--station", "1", "--protocol-at-exit", c.option, "M24"});
        ASSERT_EQ(r.status, 0) << Describe(r);

        // Without the setting every command times out, and says why.
        program.Ini("[TransmitInfo]\r\nAnsInterval=300\r\nRetry=1\r\n");
        r = program.Cli({"get", "--port", port, "--station", "1", "F03"});
        EXPECT_EQ(r.status, 3) << Describe(r);
        EXPECT_NE(r.err.find("vantel-cli get: no answer. Likely causes:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--protocol-at-exit rtu (or keypad)"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("AtExit of section [Protocol] in Vantel.INI"), std::string::npos) << r.err;

        // With it, as the desktop program leaves it, the walk-through runs.
        const std::string ini =
            std::string("[TransmitInfo]\r\nAnsInterval=300\r\nRetry=1\r\n[Protocol]\r\nAtExit=") + c.word + "\r\n";
        program.Ini(ini);
        const std::string prm = program.dir + "/station1.prm";
        const std::vector<std::vector<std::string>> walk = {
            {"detect", "--port", port, "--stations", "1,2"},
            {"read", "--port", port, "--station", "1", "-o", prm},
            {"show", prm, "--range", "changed"},
            {"set", "--port", port, "--station", "1", "S05=3000"},
            {"monitor", "--port", port, "--station", "1", "--count", "3"},
            {"alarm", "--port", port, "--station", "2"},
            {"list", "--port", port, "--stations", "1,2"},
        };
        for (const auto& args : walk) {
            r = program.Cli(args);
            EXPECT_EQ(r.status, 0) << args[0] << ": " << Describe(r);
        }
        // ...and leaves the stations as it found them: silent to XPB-BUS
        // and to the other protocol's switch-back, where the settings'
        // protocol finds them again.
        const auto get = [&](const char* protocol) {
            return program.Cli({"get", "--port", port, "--station", "1", "--retry", "1", "--protocol-at-exit", protocol,
                                "M24"});
        };
        EXPECT_EQ(get("keep").status, 3);
        r = get(c.other);
        EXPECT_EQ(r.status, 3) << Describe(r);
        // Advice for the protocol in effect: try the other one.
        EXPECT_NE(r.err.find(std::string("--protocol-at-exit ") + c.option + " sends that switch-back"),
                  std::string::npos)
            << r.err;
        r = get(c.option);
        EXPECT_EQ(r.status, 0) << Describe(r);
        EXPECT_EQ(r.out, "M24=3000\n");
        EXPECT_EQ(program.ReadIni(), ini);  // only read
    }
}

// The desktop program writes where it leaves the stations: its default
// Modbus RTU, or what its command line chose.
TEST(CliProtocol, TheDesktopProgramWritesTheProtocolItLeavesTheStationsIn) {
    if (::access((kDir + "/vantel").c_str(), X_OK) != 0) GTEST_SKIP() << "no desktop program in this build";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    struct Case {
        std::vector<std::string> args;
        const char* written;
    } cases[] = {{{}, "RTU"}, {{"/K"}, "Keypad"}, {{"-f"}, "XPB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ProgramFolder program({"vantel"});
        ASSERT_TRUE(program.ok);
        // Its file history and the like stay in the folder too.
        ::setenv("XDG_CONFIG_HOME", (program.dir + "/config").c_str(), 1);
        std::vector<std::string> argv = {program.dir + "/vantel", "--screenshot", program.dir + "/shot.png"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv, 60s);
        ASSERT_EQ(r.status, 0) << Describe(r);
        EXPECT_NE(program.ReadIni().find(std::string("[Protocol]\r\nAtExit=") + c.written + "\r\n"), std::string::npos)
            << program.ReadIni();
    }
}

// A port held by another program names it.
TEST(CliProtocol, BusyPortNamesTheProgramThatHoldsIt) {
    Sim sim({});
    int outFd, errFd;
    const pid_t holder = Spawn({kDir + "/vantel-cli", "monitor", "--port", sim.Path(), "--station", "1", "--timeout",
                                "600", "--retry", "1"},
                               outFd, errFd);
    // The monitor holds the port from its first record on.
    std::string out;
    const auto end = Clock::now() + 20s;
    while (out.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd p{outFd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(outFd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    const RunResult r = Cli("get", sim, {"F03"});
    ::kill(holder, SIGTERM);
    int ws;
    ::waitpid(holder, &ws, 0);
    ::close(outFd);
    ::close(errFd);
    ASSERT_NE(out.find('\n'), std::string::npos) << "the monitor printed no record";
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("busy: " + sim.Path() + " is in use by vantel-cli (pid " + std::to_string(holder) + ")"),
              std::string::npos)
        << r.err;
}

// monitor's records: the first only once every value of a poll is in (it
// once showed "STOP LU" and 0.00 Hz in 4 runs of 20), and each true.
TEST(CliProtocol, MonitorsFirstRecordsAreTheTruth) {
    Sim sim({"--stations", "1"});
    ASSERT_EQ(Cli("set", sim, {"S05=3000"}).status, 0);
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        const RunResult r = Cli("monitor", sim, {"--count", "2", "--csv"});
        ASSERT_EQ(r.status, 0) << Describe(r);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(Column(r.out, row, "status"), "STOP") << r.out;
            EXPECT_EQ(Column(r.out, row, "operation_status"), "STOP") << r.out;  // the DC link is up: no LU
            EXPECT_EQ(Column(r.out, row, "frequency_command"), "30.00Hz") << r.out;
        }
    }
}

// Every command that ends in a time-out names the likely causes, once.
TEST(CliProtocol, EveryTimeOutNamesTheLikelyCauses) {
    Sim sim({"--fault", "silence:station=1"});
    const std::string csv = ::testing::TempDir() + "vantel_protocol_trace.csv";
    const std::vector<std::vector<std::string>> commands = {
        {"get", "F03"},          {"set", "S05=100"},
        {"monitor", "--count", "1"}, {"alarm"},
        {"trace", "--channels", "0", "--period", "100", "--duration", "2", "-o", csv},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c[0]);
        const RunResult r = Cli(c[0], sim, std::vector<std::string>(c.begin() + 1, c.end()),
                                {"--timeout", "200", "--retry", "0"});
        EXPECT_EQ(r.status, 3) << Describe(r);
        const std::size_t at = r.err.find("Likely causes:");
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Likely causes:", at + 1), std::string::npos) << "said twice:\n" << r.err;
        // The reply time in effect, and the way back from another protocol.
        EXPECT_NE(r.err.find("reply time of 200 ms: a longer --timeout"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--protocol-at-exit rtu (or keypad)"), std::string::npos) << r.err;
    }
    std::remove(csv.c_str());
}
