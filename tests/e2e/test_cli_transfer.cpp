// vantel-cli read, write, compare and backup against vantel-sim over a
// pseudo-terminal: whole sets both ways, the comparison with a station,
// and every fault that can stop a transfer, which must never leave a
// partial file behind.
#include "CliHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Link options that Do puts after the port on every run, a 150 time-out with one retry, so that a
// faulted exchange gives up quickly; the backup test passes its own values because it calls
// RunProgram directly.
const std::vector<std::string> kLink = {"--timeout", "150", "--retry", "1"};

// A scratch folder for the life of the object.
struct TempDir {
    TempDir() {
        // mkdtemp replaces the six X in place and makes the folder, so the template must be a
        // writable array, not a string literal.
        char tmpl[] = "/tmp/vantel-transfer-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    // Removes the folder and whatever the CLI wrote into it, including backups in subfolders.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Joins with a slash so that a test can write dir / "out.prm"; it returns a string because
    // argv items are strings.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::set<std::string> Files() const { return FilesIn(path); }
    // Names are returned sorted in a std::set, so tests can compare whole sets or take the first
    // and last name; names starting with a dot, "." and ".." among them, are left out.
    static std::set<std::string> FilesIn(const std::string& path) {
        std::set<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') names.insert(e->d_name);
            ::closedir(d);
        }
        // A folder that cannot be opened, such as one never made, gives an empty set rather than
        // an error.
        return names;
    }
    std::string path;
};

// Reads the whole file in binary mode, so CRLF line ends stay as written; a missing file gives an
// empty string.
std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// vantel-cli COMMAND ARGS... --port PATH with short time-outs.
RunResult Do(const std::string& command, const Sim& sim, std::vector<std::string> args,
              std::chrono::milliseconds interruptAfter = 0ms) {
    std::vector<std::string> argv = {kDir + "/vantel-cli", command, "--port", sim.Path()};
    argv.insert(argv.end(), kLink.begin(), kLink.end());
    // get and set print the values the tests compare, so only the other commands are made quiet.
    if (command != "get" && command != "set") argv.push_back("--quiet");
    argv.insert(argv.end(), args.begin(), args.end());
    // A non-zero interruptAfter is how InterruptedReadWritesNoFile stops a read part-way; every
    // other call passes the default of zero.
    return RunProgram(argv, 30s, interruptAfter);
}

const std::string kSample = kDir + "/Data/Sample.prm";  // 8467:3000:50000, the simulator's default model

}  // namespace

// Each case lacks or misuses one option, and the run must exit 1, name the problem on stderr and
// print nothing on stdout.
TEST(CliTransfer, UsageErrorsExitWithOneBeforeAnyTraffic) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"read", "--demo", "-o", "/tmp/x.prm"}, "--station N is required"},
        {{"read", "--demo", "--station", "1"}, "-o FILE.prm is required"},
        {{"write", "--demo", kSample}, "--station N[,M...] is required"},
        {{"write", "--demo", "--station", "1,40", kSample}, "bad station list"},
        {{"write", "--demo", "--station", "1", kSample, "--exclude", "motor"}, "--exclude applies to --mode select"},
        {{"write", "--demo", "--station", "1", kSample, "--mode", "select", "--exclude", "fan"}, "bad --exclude"},
        {{"write", "--demo", "--station", "1", kSample, "--range", "changed"}, "choose the codes of --mode list"},
        {{"write", "--demo", "--station", "1", kSample, "--on-refusal", "retry"}, "bad answer"},
        {{"compare", kSample}, "--station N is required"},
        {{"compare", kSample, kSample, kSample}, "give A.prm and B.prm"},
        {{"compare", kSample, kSample, "--demo"}, "without a LINK"},
        {{"backup", "--demo", "/tmp", "--stations", "0-3"}, "bad station list"},
        {{"backup", "--demo", "--stations", "1", "/dev/null/sets"}, "cannot make folder /dev/null/sets"},
        {{"backup", "--demo", "--port", "/dev/null", "/tmp"}, "exclude each other"},
    };
    // The case's words go to the CLI unchanged, without Do, so no --port or link option is added
    // that could satisfy or hide the error under test.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kDir + "/vantel-cli"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv);
        EXPECT_EQ(r.status, 1) << c.says << "\n" << Describe(r);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << Describe(r);
        EXPECT_EQ(r.out, "");
    }
}

// A read file first matches its station; after set F03=700 the compare reports exactly that code;
// an existing file is then kept unless --force is given.
TEST(CliTransfer, ReadThenCompareWithTheStationThenAChangedCode) {
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    TempDir dir;
    const std::string file = dir / "station1.prm";
    RunResult r = Do("read", sim, {"--station", "1", "-o", file});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_NE(r.out.find(file + ": "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(Slurp(file).find("InvType=$2113"), std::string::npos);
    // Comparing the whole listing proves the file was written in place, with nothing else beside
    // it.
    EXPECT_EQ(dir.Files(), std::set<std::string>{"station1.prm"});  // no temporary left beside it

    r = Do("compare", sim, {file, "--station", "1"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    // A header with no rows and status 0 means no code differs.
    EXPECT_EQ(r.out, "Code\tName\tVerify source\tVerify destination\n");

    r = Do("set", sim, {"--station", "1", "F03=700"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    r = Do("compare", sim, {file, "--station", "1", "--csv"});
    EXPECT_EQ(r.status, 4) << Describe(r);
    // The CSV form quotes items that hold blanks and ends lines with CRLF; 60.0Hz comes from the
    // file and 70.0Hz from the station after the set.
    EXPECT_EQ(r.out, "Code,Name,\"Verify source\",\"Verify destination\"\r\n"
                     "F03,\"Maximum output frequency\",60.0Hz,70.0Hz\r\n");

    // The file stays unless --force; with it the station's new value is read.
    const std::string before = Slurp(file);
    r = Do("read", sim, {"--station", "1", "-o", file});
    // Without --force the read fails with status 1 and the file stays byte for byte as before.
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
    EXPECT_EQ(Slurp(file), before);
    r = Do("read", sim, {"--station", "1", "-o", file, "--force"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    // The file holds the raw value 700 that was set, not the shown 70.0Hz.
    EXPECT_NE(Slurp(file).find("F03,700"), std::string::npos);

    // Two files: no link needed.
    r = RunProgram({kDir + "/vantel-cli", "compare", file, file});
    // A file compared with itself differs nowhere, so status is 0 and no link is opened.
    EXPECT_EQ(r.status, 0) << Describe(r);
    r = RunProgram({kDir + "/vantel-cli", "compare", file, kSample, "--json"});
    EXPECT_EQ(r.status, 4) << Describe(r);
    // The JSON output is an array, and its first record is for F01.
    EXPECT_EQ(r.out.rfind("[\n{\"code\":\"F01\",", 0), 0u) << r.out;
}

// A write to two stations with --verify and --backup, where the backup folder and its parent do
// not exist yet.
TEST(CliTransfer, WriteVerifiedToTwoStationsAfterABackupOfEach) {
    Sim sim({"--stations", "1-2"});
    TempDir dir;
    // The backup folder is made when it is missing, with the one above it.
    const std::string backups = dir / "backups/today";
    RunResult r = Do("write", sim, {"--station", "1,2", kSample, "--verify", "--backup", backups});
    EXPECT_EQ(r.status, 0) << Describe(r);
    // There is one backup per station, each file name starting with the two-digit station number.
    EXPECT_EQ(TempDir::FilesIn(backups), (std::set<std::string>{"01_VX21S4a_50000.prm", "02_VX21S4a_50000.prm"}))
        << r.out;
    EXPECT_NE(r.out.find("station 01: verified"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("station 02: verified"), std::string::npos) << r.out;
    // The backup holds the values from before the write.
    EXPECT_NE(Slurp(backups + "/02_VX21S4a_50000.prm").find("F03,600"), std::string::npos);
    // Both stations now hold the sample's values; get prints the raw value and then the value with
    // its unit.
    for (const char* station : {"1", "2"}) {
        r = Do("get", sim, {"--station", station, "F03", "F10"});
        EXPECT_EQ(r.out, "F03=700 (70.0Hz)\nF10=1174 (15.0s)\n") << station;
    }

    // The listed codes only: "show --range changed" of the set, fewer than all.
    r = Do("write", sim, {"--station", "1", kSample, "--mode", "list", "--range", "changed"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    const std::size_t at = r.out.find("station 01: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The number right after "station 01: " (12 characters) is how many codes were written; a
    // count between 10 and 200 shows that a subset went, not the whole set.
    const int listed = std::stoi(r.out.substr(at + 12));
    EXPECT_GT(listed, 10) << r.out;
    EXPECT_LT(listed, 200) << r.out;

    // A set of another model: refused without --yes, and nothing written.
    r = Do("write", sim, {"--station", "1", kDir + "/Data/Conveyor2.prm"});
    // Status 2 with "no station written" means the model check stops the run before any write.
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_NE(r.err.find("Type/capacity is different"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no station written"), std::string::npos) << r.err;
}

// Each case starts a fresh simulator with its fault options and a fresh folder, runs one command
// against station 1, and checks the status, every expected message and which files remain.
TEST(CliTransfer, EveryFaultEndsWithItsMessageAndNoPartialFile) {
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::string command;
        int status;
        std::vector<std::string> says;
        // Only the read case with a refused code keeps out.prm, with the refused code left out.
        bool file;  // read: whether the file is written
    } cases[] = {
        {"read time-out", {"--fault", "silence:code=F05"}, "read", 3, {"Communication timeout error"}, false},
        {"read, station gone", {"--fault", "silence:station=1:after=40"}, "read", 3, {"timeout"}, false},
        {"read, code refused", {"--fault", "nak=78:code=F05"}, "read", 2, {"1 codes left out", "F05"}, true},
        {"write refused, abort", {"--fault", "nak=79:code=F05"}, "write", 2,
         {"Writing prohibited error", "station 01: 5 of", "codes written before the stop: F00, F01, F02, F03, F04"},
         false},
        {"write refused, ignore", {"--fault", "nak=79:code=F05", "--fault", "silence:station=9"}, "write-ignore", 2,
         {"Writing prohibited error", "incomplete, 1 codes refused and skipped: F05"}, false},
        {"write, station gone", {"--fault", "silence:station=1:after=20"}, "write", 3,
         {"Communication timeout error", "codes written before the stop"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim(c.sim);
        ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
        TempDir dir;
        RunResult r;
        // write-ignore is a label of this table, not a CLI command; it selects write with
        // --on-refusal ignore.
        if (c.command == "read")
            r = Do("read", sim, {"--station", "1", "-o", dir / "out.prm"});
        else
            r = Do("write", sim, c.command == "write" ? std::vector<std::string>{"--station", "1", kSample}
                                                     : std::vector<std::string>{"--station", "1", kSample,
                                                                                "--on-refusal", "ignore"});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, c.status) << Describe(r);
        for (const std::string& text : c.says) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
        // Comparing the whole set checks both that the file is there and that nothing else is.
        EXPECT_EQ(dir.Files(), c.file ? std::set<std::string>{"out.prm"} : std::set<std::string>{});
    }
}

// The simulator's station 2 does not keep F03, so only its verify fails and the run ends with
// status 2.
TEST(CliTransfer, VerifyReportsACodeTheStationDidNotKeep) {
    Sim sim({"--stations", "1-2", "--fault", "forget:station=2:code=F03"});
    const RunResult r = Do("write", sim, {"--station", "1,2", kSample, "--verify"});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_NE(r.out.find("station 01: verified"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("station 02: verified"), std::string::npos) << r.out;
    // The codes the model never writes are named before, and nothing else.
    EXPECT_EQ(r.err, "13 codes of " + kSample + " not written (not writable): P04, H01, H02, H69, H80, H81, H82, H83, "
                     "H84, H85, A13, A40, A41\nstation 02: F03 differs: written 70.0Hz, reads 60.0Hz\n");

    // The same as records: what each station got, the codes left out, the
    // verify results; 314 written + 13 left out = the 327 codes of the set.
    const RunResult j = Do("write", sim, {"--station", "1,2", kSample, "--verify", "--json"});
    EXPECT_EQ(j.status, 2) << Describe(j);
    std::map<std::string, int> results;
    std::vector<std::string> seen;
    // Each record has station and code, either of which may be null, and a result; results are
    // counted by kind.
    for (const auto& rec : nlohmann::json::parse(j.out)) {
        const std::string station = rec["station"].is_null() ? "-" : std::to_string(rec["station"].get<int>());
        const std::string code = rec["code"].is_null() ? "" : rec["code"].get<std::string>();
        ++results[rec["result"].get<std::string>()];
        // The records other than "not writable" are kept in order as station:code:result, so both
        // writes must come before the verify results.
        if (rec["result"] != "not writable") seen.push_back(station + ":" + code + ":" + rec["result"].get<std::string>());
        // Each written record counts 314 codes, the 327 of the set less the 13 that are not
        // writable.
        if (rec["result"] == "written") EXPECT_EQ(rec["codes"], 314);
    }
    // The 13 codes named on stderr in the plain run also appear here, each as its own record.
    EXPECT_EQ(results["not writable"], 13);
    EXPECT_EQ(seen, (std::vector<std::string>{"1::written", "2::written", "1::verified", "2:F03:differs"}));
}

// The simulator's latency makes a whole read take about two seconds, so an interrupt at 400 ms
// lands mid-read; the run must end with status 1 well before a full read and leave the folder
// empty.
TEST(CliTransfer, InterruptedReadWritesNoFile) {
    Sim sim({"--latency", "5"});  // about two seconds for the whole set
    TempDir dir;
    const RunResult r = Do("read", sim, {"--station", "1", "-o", dir / "out.prm"}, 400ms);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_LT(r.took, 2000ms);
    EXPECT_TRUE(dir.Files().empty());
}

TEST(CliTransfer, BackupFindsTheStationsAndKeepsTheFilesOfThoseThatAnswer) {
    // Three stations of different models; station 2 answers the detection
    // and then disappears in the middle of its read.
    Sim sim({"--stations", "1-3", "--model", "mixed", "--fault", "silence:station=2:after=30"});
    TempDir dir;
    // backup takes no --station because it finds the stations itself, so it is run directly with
    // its own time-out.
    const RunResult r = RunProgram({kDir + "/vantel-cli", "backup", "--port", sim.Path(), "--timeout", "100",
                                    "--retry", "1", dir.path},
                                   30s);
    EXPECT_EQ(r.status, 3) << Describe(r);
    std::istringstream lines(r.out);
    std::string header, one, two, three;
    std::getline(lines, header);
    std::getline(lines, one);
    std::getline(lines, two);
    std::getline(lines, three);
    // The tab-separated table has one row per station in station order, read back line by line.
    EXPECT_EQ(header, "station\tmodel\ttype\tcapacity\trom\tfile\tcodes\tfailure");
    EXPECT_EQ(one.rfind("01\t", 0), 0u) << r.out;
    // The station that went silent keeps its row, with the model through file fields empty, 0
    // codes and the failure text.
    EXPECT_EQ(two.rfind("02\t\t\t\t\t\t0\tCommunication timeout error", 0), 0u) << r.out;
    EXPECT_EQ(three.rfind("03\t", 0), 0u) << r.out;
    const auto files = dir.Files();
    // Only the stations that answered to the end get a file, two of the three.
    ASSERT_EQ(files.size(), 2u) << r.out;
    EXPECT_EQ(files.begin()->substr(0, 3), "01_");
    EXPECT_EQ(files.rbegin()->substr(0, 3), "03_");
    // With the mixed models, the names of the 01 and 03 files differ after the station prefix.
    EXPECT_NE(*files.begin(), "01_" + files.rbegin()->substr(3));  // another model
}
