// vantel-cli alarm against vantel-sim with an injected alarm: the latest
// alarm and the data recorded at it as the alarm window shows them, in text,
// JSON and with actual data; RESET through vantel-cli set clearing it; a
// station that does not answer. Every program run has a hard time limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kDir = VANTEL_PROGRAM_DIR;

struct RunResult {
    int status = -1;
    std::string out, err;
    bool hung = false;
    std::chrono::milliseconds took{0};
};

pid_t Spawn(const std::vector<std::string>& argv, int& outFd, int& errFd) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outFd = out[0];
    errFd = err[0];
    return pid;
}

RunResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 10s) {
    RunResult r;
    int outFd, errFd;
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(argv, outFd, errFd);
    const auto end = t0 + limit;
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && Clock::now() < end) {
        pollfd p[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        ::poll(p, 2, 20);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            else (i == 0 ? outOpen : errOpen) = false;
        }
    }
    int ws = 0;
    while (::waitpid(pid, &ws, WNOHANG) == 0) {
        if (Clock::now() >= end) {
            r.hung = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    ::close(outFd);
    ::close(errFd);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    return r;
}

// vantel-sim for the life of the object.
class Sim {
public:
    explicit Sim(std::vector<std::string> args) {
        args.insert(args.begin(), kDir + "/vantel-sim");
        pid_ = Spawn(args, outFd_, errFd_);
        std::string line;
        const auto end = Clock::now() + 5s;
        while (line.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd p{outFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char c[256];
                const ssize_t n = ::read(outFd_, c, sizeof c);
                if (n <= 0) break;
                line.append(c, static_cast<std::size_t>(n));
            }
        }
        if (line.find('\n') != std::string::npos) path_ = line.substr(0, line.find('\n'));
    }
    ~Sim() {
        ::kill(pid_, SIGTERM);
        int ws;
        const auto end = Clock::now() + 2s;
        while (::waitpid(pid_, &ws, WNOHANG) == 0) {
            if (Clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &ws, 0);
                break;
            }
            std::this_thread::sleep_for(2ms);
        }
        ::close(outFd_);
        ::close(errFd_);
    }
    const std::string& Path() const { return path_; }
    std::string Errors() const {
        std::string s;
        char buf[4096];
        pollfd p{errFd_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(errFd_, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<std::size_t>(n));
        }
        return s;
    }

private:
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string path_;
};

// vantel-cli COMMAND --port PATH --station 1 ARGS... with short time-outs.
RunResult Cli(const std::string& command, const Sim& sim, std::vector<std::string> args,
              std::vector<std::string> link = {"--timeout", "150", "--retry", "1"}) {
    std::vector<std::string> argv = {kDir + "/vantel-cli", command, "--port", sim.Path(), "--station", "1"};
    argv.insert(argv.end(), link.begin(), link.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

std::string Describe(const RunResult& r) {
    return "status " + std::to_string(r.status) + (r.hung ? " (hung)" : "") + "\nout: " + r.out + "\nerr: " + r.err;
}

// The item -> value records of a JSON output.
std::map<std::string, std::string> Items(const std::string& json) {
    std::map<std::string, std::string> out;
    for (const auto& r : nlohmann::json::parse(json)) out[r.at("item").get<std::string>()] = r.at("value").get<std::string>();
    return out;
}

// VX21S4 (ROM 2300) tripped with alarm 37 from the start.
const std::vector<std::string> kTripped = {"--stations", "1", "--model", "8467:3000:2300", "--alarm", "1:37"};

}  // namespace

TEST(CliAlarm, LatestAlarmAndTheDataRecordedAtIt) {
    Sim sim(kTripped);
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = Cli("alarm", sim, {});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "item\tvalue");
    for (const char* line : {"\nAlarm\tMMF:Motor measurement failed\n", "\nPrevious alarm\tMMF:Motor measurement failed\n",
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

TEST(CliAlarm, ResetClearsTheAlarmAndTheHistoryKeepsIt) {
    Sim sim(kTripped);
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    // The RESET bit of the operation command, as the drive window's RESET
    // button sends it: set, then taken back.
    RunResult s = Cli("set", sim, {"S06=32768"});
    ASSERT_EQ(s.status, 0) << Describe(s);
    s = Cli("set", sim, {"S06=0"});
    ASSERT_EQ(s.status, 0) << Describe(s);
    const RunResult r = Cli("alarm", sim, {"--json"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto items = Items(r.out);
    EXPECT_EQ(items.at("Alarm"), "----:No fault");
    EXPECT_EQ(items.at("Previous alarm"), "MMF:Motor measurement failed");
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
