#pragma once
// Running vantel-cli and vantel-sim from the end-to-end tests: every program
// run has a hard time limit, so a hang fails the test instead of stalling
// it; the simulator is killed with its object.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline const std::string kDir = VANTEL_PROGRAM_DIR;

struct RunResult {
    int status = -1;
    std::string out, err;
    bool hung = false;
    std::chrono::milliseconds took{0};
};

inline pid_t Spawn(const std::vector<std::string>& argv, int& outFd, int& errFd) {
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

// interruptAfter: SIGINT to the program once this much time has passed (0: never).
inline RunResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 10s,
                            std::chrono::milliseconds interruptAfter = 0ms) {
    RunResult r;
    int outFd, errFd;
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(argv, outFd, errFd);
    const auto end = t0 + limit;
    bool outOpen = true, errOpen = true, interrupted = false;
    while ((outOpen || errOpen) && Clock::now() < end) {
        if (interruptAfter.count() > 0 && !interrupted && Clock::now() >= t0 + interruptAfter) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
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
        if (pid_ > 0) Stop();
        ::close(outFd_);
        ::close(errFd_);
    }
    void Stop() {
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
        pid_ = -1;
    }
    const std::string& Path() const { return path_; }
    // Ends the simulator at once, as a pulled adapter would: its
    // pseudo-terminal goes with it.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int ws;
        ::waitpid(pid_, &ws, 0);
        pid_ = -1;
    }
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
    // What the simulator writes to standard error from now on, read until
    // done(text) holds; `within` is only against a hang.
    std::string ErrorsUntil(const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds within = 20s) const {
        std::string s;
        char buf[4096];
        const auto end = Clock::now() + within;
        while (!done(s) && Clock::now() < end) {
            pollfd p{errFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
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

// vantel-cli COMMAND --port PATH --station 1 ARGS.... The reply time-out
// costs time only where a reply is withheld, and is long enough that no
// answer misses it on a busy machine or under a sanitizer.
inline RunResult Cli(const std::string& command, const Sim& sim, std::vector<std::string> args,
              std::vector<std::string> link = {"--timeout", "600", "--retry", "1"}) {
    std::vector<std::string> argv = {kDir + "/vantel-cli", command, "--port", sim.Path(), "--station", "1"};
    argv.insert(argv.end(), link.begin(), link.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

inline std::string Describe(const RunResult& r) {
    return "status " + std::to_string(r.status) + (r.hung ? " (hung)" : "") + "\nout: " + r.out + "\nerr: " + r.err;
}

}  // namespace e2e
