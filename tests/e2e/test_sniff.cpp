// vantel-cli sniff on a pseudo-terminal fed with a recorded line (with
// noise, a refusal, a silent station and its repetition, a garbled reply):
// the monitor's lines, the decoded exchanges, the statistics, a clean end on
// Ctrl+C, and not one byte sent back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kDir = VANTEL_PROGRAM_DIR;
// The fixture is a hexadecimal dump of a recorded line, kept with the test sources rather than
// next to the program.
const std::string kFixture = std::string(VANTEL_SOURCE_DIR) + "/tests/e2e/data/sniff_line.hex";

// The fixture's bytes: hexadecimal pairs, "#" comments.
std::string FixtureBytes() {
    // If the fixture cannot be opened, the loop never runs and an empty string comes back. The
    // tests' size assertion catches that.
    std::ifstream in(kFixture);
    std::string line, bytes;
    while (std::getline(in, line)) {
        // Only a line whose first character is "#" counts as a comment. Each remaining token is
        // read as one base-16 byte.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream pairs(line);
        std::string hex;
        while (pairs >> hex) bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
    }
    return bytes;
}

// A pseudo-terminal whose listening end is raw (so that ETX and NAK are not
// taken as control keys) and held open, so the bytes written wait for the
// listener.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // On any failure `path` stays empty, which every test asserts against before using the
        // terminal.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        path = ::ptsname(master);
        // The test never reads this end. The CLI opens the same device by `path`, and the raw
        // settings made here hold for that open too.
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios t;
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // What the listener wrote to the line, if anything.
    std::string SentBack() const {
        // Non-blocking, the read returns at once with nothing when the listener wrote nothing,
        // instead of waiting forever. Up to 256 bytes are enough to prove the reply is non-empty.
        const int flags = ::fcntl(master, F_GETFL);
        ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
};

// `status` stays -1 unless the child exited normally. `hung` marks a kill at the 10 s deadline,
// and `interrupted` marks that SIGINT was sent.
struct RunResult {
    int status = -1;
    std::string out, err;
    bool hung = false;
    bool interrupted = false;
};

// Runs vantel-cli with args; after `interrupt` sends SIGINT (0: never), or
// as soon as `until` holds for what standard output has shown so far.
RunResult RunCli(const std::vector<std::string>& args, std::chrono::milliseconds interrupt,
                 const std::function<bool(const std::string& out)>& until = {}) {
    int out[2], err[2];
    // With O_CLOEXEC the pipe ends close at exec, while the dup2 copies on descriptors 1 and 2
    // survive. Once the parent closes its write ends, end-of-file shows only when the child is
    // gone.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    std::vector<std::string> argv = {kDir + "/vantel-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        // Reached only if execv fails, giving status 127. _exit skips the exit handlers and
        // buffers the child shares with the test process.
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult r;
    const auto t0 = Clock::now();
    // With neither a delay nor a predicate, `interrupted` starts true and SIGINT is never sent, so
    // the program must end by itself, as the refusal cases do with 0ms.
    bool interrupted = interrupt.count() == 0 && !until;
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && Clock::now() < t0 + 10s) {
        // A predicate replaces the delay and is checked before each poll against the output
        // gathered so far. With 800ms, SIGINT goes out on the first pass at or after 800 ms.
        if (!interrupted && (until ? until(r.out) : Clock::now() >= t0 + interrupt)) {
            ::kill(pid, SIGINT);
            interrupted = true;
            r.interrupted = true;
        }
        // A descriptor of -1 makes poll ignore that entry, so a pipe already at end-of-file is not
        // polled again.
        pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        ::poll(p, 2, 20);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP alone still leads to a read, which returns 0 at end-of-file and marks that
            // pipe closed. A read error closes it as well.
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            else (i == 0 ? outOpen : errOpen) = false;
        }
    }
    int ws = 0;
    // The child may still be exiting after its pipes close. If the 10 s deadline passes first, it
    // is killed and reaped, and the run counts as hung.
    while (::waitpid(pid, &ws, WNOHANG) == 0) {
        if (Clock::now() >= t0 + 10s) {
            r.hung = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    ::close(out[0]);
    ::close(err[0]);
    // A death by signal leaves -1. Status 0 after Ctrl+C therefore means the program handled
    // SIGINT and returned normally.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return r;
}

// Splits on newlines. A trailing newline adds no empty last element.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST(Sniff, ShowsTheMonitorLinesAndWhatItSkipped) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string bytes = FixtureBytes();
    ASSERT_GT(bytes.size(), 300u);
    // The bytes are written before the CLI starts and wait in the terminal until it reads them.
    ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    const RunResult r = RunCli({"sniff", "--port", pty.path, "--baud", "19200"}, 800ms);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "time\tkind\tline");
    // Rows: time, kind, line. The time is the listener's clock.
    std::vector<std::string> kinds, texts;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // `a` is the first tab and `b` the second. The line text is everything after `b`, so tabs
        // inside it stay in the text.
        const std::size_t a = lines[i].find('\t'), b = lines[i].find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << lines[i];
        kinds.push_back(lines[i].substr(a + 1, b - a - 1));
        texts.push_back(lines[i].substr(b + 1));
    }
    // 22 rows for the recorded line, one per request, reply or skipped stretch.
    ASSERT_EQ(kinds.size(), 22u) << r.out;
    const std::string request = " SH 0 1 EQ R F 0 3   0 0 0 0 EX 4 4_";
    EXPECT_EQ(kinds[0], "request");
    EXPECT_EQ(texts[0], request);
    EXPECT_EQ(kinds[1], "reply");
    // The reply's text begins with one blank per character of the request's text, so on screen it
    // lines up after the request.
    EXPECT_EQ(texts[1], std::string(request.size(), ' ') + " SH 0 1 AK R F 0 3   0 2 5 8 EX 5 4_");
    EXPECT_EQ(kinds[2], "skipped");
    EXPECT_EQ(texts[2], "skipped 3 bytes: FF 00 7E");
    EXPECT_EQ(kinds[14], "switch-back");
    EXPECT_EQ(texts[14], " 00 18 00 00 00 00   19_");  // 0x20 is a printable blank
    EXPECT_EQ(kinds[18], "reply");                      // the garbled one is still shown
    EXPECT_EQ(kinds[19], "skipped");
    EXPECT_EQ(texts[19], "skipped 6 bytes: 01 30 31 05 52 46");
    // The listener must not have written a single byte to the line.
    EXPECT_EQ(pty.SentBack(), "");
}

TEST(Sniff, DecodesExchangesWithNamesAndStatistics) {
    const std::string bytes = FixtureBytes();
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "--model" : "identification from the line");
        Pty pty;
        ASSERT_FALSE(pty.path.empty());
        ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::vector<std::string> args = {"sniff", "--port", pty.path, "--decode", "--json"};
        // Without --model, a code gets a name only where the table below shows one. With it, every
        // code record is named.
        if (forced) args.insert(args.end(), {"--model", "$2113:0:2300"});
        const RunResult r = RunCli(args, 800ms);
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.status, 0) << r.err;
        // Parsing without exceptions turns bad output into a discarded value, which the is_array
        // check rejects while printing the output.
        const nlohmann::json records = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(records.is_array()) << r.out;
        // 13 records here against 22 rows in plain mode: decoding merges a request and its reply
        // into one record.
        ASSERT_EQ(records.size(), 13u) << r.out;
        struct Expect {
            std::string code, name, result;
            bool repetition;
        };
        const std::vector<Expect> expected = {
            {"F03", forced ? "Maximum output frequency" : "", "ACK", false},
            {"", "", "skipped 3 bytes: FF 00 7E", false},
            {"M23", "", "ACK", false},
            {"M24", "", "ACK", false},
            {"M25", "", "ACK", false},
            {"F03", "Maximum output frequency", "ACK", false},
            {"F07", forced ? "Stop frequency" : "", "79:Writing prohibited error", false},
            {"F05", forced ? "Lower frequency limit" : "", "Communication timeout error", false},
            {"", "", "back from Modbus RTU", false},
            {"F05", forced ? "Lower frequency limit" : "", "ACK", true},
            {"F07", "Stop frequency", "invalid reply", false},
            {"", "", "skipped 6 bytes: 01 30 31 05 52 46", false},
            {"F08", "Start frequency dwell", "ACK", false},
        };
        // A field without a value is null in JSON.
        const auto text = [](const std::string& s) { return s.empty() ? nlohmann::json() : nlohmann::json(s); };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i) + ": " + records[i].dump());
            EXPECT_EQ(records[i]["code"], text(expected[i].code));
            EXPECT_EQ(records[i]["name"], text(expected[i].name));
            EXPECT_EQ(records[i]["result"], expected[i].result);
            // Repetition is "yes" or null, never false.
            EXPECT_EQ(records[i]["repetition"], text(expected[i].repetition ? "yes" : ""));
        }
        // The raw 600 is shown with one decimal as 60.0Hz.
        EXPECT_EQ(records[5]["raw"], 600);
        EXPECT_EQ(records[5]["text"], "60.0Hz");
        EXPECT_EQ(records[6]["station"], 2);
        EXPECT_EQ(records[6]["raw"], 5);  // the value the master tried to write
        // The ten exchanges are the ten records that carry a code, the repetition included.
        EXPECT_NE(r.err.find("exchanges 10, repetitions 1, time-outs 1, invalid 1, refusals 79:1,"), std::string::npos)
            << r.err;
        EXPECT_EQ(pty.SentBack(), "");
    }
}

TEST(Sniff, RefusesWhatItCannotUse) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // A two-field model, unlike the three-field form used above, must be refused before the port
    // is touched.
    const RunResult badModel = RunCli({"sniff", "--port", pty.path, "--model", "1:2"}, 0ms);
    EXPECT_EQ(badModel.status, 1);
    EXPECT_NE(badModel.err.find("bad model"), std::string::npos) << badModel.err;
    const RunResult noPort = RunCli({"sniff", "--port", "/nonexistent/tty"}, 0ms);
    EXPECT_EQ(noPort.status, 1);
    EXPECT_NE(noPort.err.find("Do not open the communication port"), std::string::npos) << noPort.err;
    EXPECT_NE(noPort.err.find("device missing: /nonexistent/tty does not exist"), std::string::npos) << noPort.err;
    // A serial server gives its line to one client: there is nothing to listen beside.
    const RunResult network = RunCli({"sniff", "--port", "tcp://127.0.0.1:4001"}, 0ms);
    EXPECT_EQ(network.status, 1);
    EXPECT_NE(network.err.find("network serial server; listening needs a local serial port"), std::string::npos)
        << network.err;
}

// A line at the wrong speed is noise from end to end. What is skipped shows
// while the line carries it, in pieces of bounded size, before any Ctrl+C.
TEST(Sniff, ShowsNoiseWhileItComes) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    std::string noise;
    // The bytes run from 0x80 to 0xEF and never 0x01. i = 0..3 give 80 A5 CA EF, the start checked
    // below.
    for (int i = 0; i < 600; ++i) noise += static_cast<char>(0x80 + (i * 37) % 0x70);  // no SOH
    ASSERT_EQ(::write(pty.master, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));

    // The skipped counts of the records shown so far.
    auto counts = [](const std::string& out) {
        std::vector<std::size_t> n;
        for (const std::string& line : Lines(out)) {
            const std::size_t at = line.find("\tskipped\tskipped ");
            // 17 is the length of "\tskipped\tskipped ". stoul then stops at " bytes".
            if (at != std::string::npos) n.push_back(std::stoul(line.substr(at + 17)));
        }
        return n;
    };
    auto total = [&](const std::string& out) {
        std::size_t sum = 0;
        for (std::size_t n : counts(out)) sum += n;
        return sum;
    };
    const RunResult r = RunCli({"sniff", "--port", pty.path, "--baud", "19200"}, 0ms,
                               [&](const std::string& out) { return total(out) >= noise.size(); });
    ASSERT_FALSE(r.hung);
    // If the predicate never held, no SIGINT was sent and the output shows how far the report got.
    ASSERT_TRUE(r.interrupted) << "nothing shown before Ctrl+C:\n" << r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(total(r.out), noise.size()) << r.out;
    const std::vector<std::size_t> n = counts(r.out);
    // 600 bytes in pieces of at most 256 need at least three, for example 256 + 256 + 88.
    ASSERT_GE(n.size(), 3u) << r.out;
    for (std::size_t k : n) EXPECT_LE(k, 256u);
    // The first piece is a full 256 bytes, beginning with the first four noise bytes.
    EXPECT_NE(r.out.find("skipped 256 bytes: 80 A5 CA EF"), std::string::npos) << r.out;
    EXPECT_EQ(pty.SentBack(), "");
}
