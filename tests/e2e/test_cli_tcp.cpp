// vantel-cli on a line behind a network serial server: vantel-sim listening
// on TCP, a server that drops its client, one that goes away for good, and
// socat putting vantel-sim's pseudo-terminal on a TCP port as a serial
// server in the field does.
#include "CliHarness.h"
#include "link/Frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace e2e;

namespace {

std::vector<std::string> Get(const std::string& port, std::vector<std::string> codes) {
    std::vector<std::string> argv = {kDir + "/vantel-cli", "get", "--port", port, "--station", "1",
                                     "--timeout", "300", "--retry", "1"};
    argv.insert(argv.end(), codes.begin(), codes.end());
    return argv;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A loopback port that was free a moment ago.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    ::close(s);
    return ntohs(a.sin_port);
}

// Whether something listens on 127.0.0.1:port, without connecting to it
// (socat without fork serves exactly one connection).
bool Listening(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char want[16];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string sl, local, remote, state;
        f >> sl >> local >> remote >> state;
        if (local == want && state == "0A") return true;
    }
    return false;
}

bool HaveSocat() {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((std::string(dir) + "socat").c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

TEST(CliTcp, ReadsThroughASimulatedSerialServer) {
    Sim sim({"--tcp", "0"});
    ASSERT_EQ(sim.Path().rfind("tcp://127.0.0.1:", 0), 0u) << sim.Path();
    const RunResult r = RunProgram(Get(sim.Path(), {"M23", "M09"}));
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out.substr(0, 9), "M23=8467\n") << Describe(r);
    EXPECT_EQ(CountOf(r.out, "\n"), 2) << Describe(r);
}

// The server closes the connection after every reply: each next request
// connects again, and every code is read.
TEST(CliTcp, DroppedConnectionIsMadeAgainByTheNextRequest) {
    Sim sim({"--tcp", "0", "--drop-after", "1", "--verbose"});
    ASSERT_FALSE(sim.Path().empty());
    const RunResult r = RunProgram(Get(sim.Path(), {"M23", "F03", "M23", "F07"}));
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(CountOf(r.out, "M23=8467\n"), 2) << Describe(r);
    EXPECT_EQ(CountOf(r.out, "\n"), 4) << Describe(r);
    // Seven exchanges: get asks the station for its model first (M23..M25,
    // the settings do not name it), then the four codes. The simulator logs
    // the last drop after the client has its reply.
    const std::string log =
        sim.ErrorsUntil([](const std::string& t) { return CountOf(t, "dropped after 1 replies") >= 7; });
    EXPECT_EQ(CountOf(log, "client connected"), 7) << log;
    EXPECT_EQ(CountOf(log, "dropped after 1 replies"), 7) << log;
}

// A server that answers once and then is gone for good: the next request
// cannot connect, and the run ends saying why instead of waiting.
TEST(CliTcp, ServerGoneForGoodEndsWithTheReason) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    std::thread server([listener] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 5000) > 0) {
            const int c = ::accept(listener, nullptr, nullptr);
            std::string got;
            char buf[64];
            while (got.size() < vantel::kFrameLength) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 3000) <= 0) break;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            const std::string reply = vantel::BuildAckFrame(1, 'R', 'M', 23, 8467);
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
        ::close(listener);  // and nobody listens there any more
    });
    const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
    const RunResult r = RunProgram(Get(url, {"M23", "M09"}));
    server.join();
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.out, "M23=8467\n") << Describe(r);
    EXPECT_NE(r.err.find("Do not open the communication port\nconnection refused: nothing listens on 127.0.0.1:" +
                         std::to_string(port)),
              std::string::npos)
        << Describe(r);
    EXPECT_LT(r.took, 5s);
}

// socat standing in for a serial server in front of vantel-sim's pty.
TEST(CliTcp, ReadsThroughSocatInFrontOfThePseudoTerminal) {
    if (!HaveSocat()) GTEST_SKIP() << "socat is not installed (scripts/setup.sh installs it)";
    Sim sim({});
    ASSERT_FALSE(sim.Path().empty());
    const int port = FreePort();
    int outFd, errFd;
    const pid_t socat =
        Spawn({"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
               "FILE:" + sim.Path() + ",raw,echo=0"},
              outFd, errFd);
    const auto end = Clock::now() + 5s;
    while (!Listening(port) && Clock::now() < end) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Listening(port)) << "socat does not listen on " << port;

    const RunResult r = RunProgram(Get("tcp://127.0.0.1:" + std::to_string(port), {"M23", "F03"}));
    ::kill(socat, SIGTERM);
    int ws;
    ::waitpid(socat, &ws, 0);
    ::close(outFd);
    ::close(errFd);
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out.substr(0, 9), "M23=8467\n") << Describe(r);
    EXPECT_EQ(CountOf(r.out, "\n"), 2) << Describe(r);
}
