// vantel-cli record against vantel-sim with alarms at chosen times: two
// trips give two incidents with the trip sample after pre / period complete,
// evenly spaced samples; the alarm data as the alarm window shows it;
// incidents lists them; Ctrl+C in the window after a trip writes a cut
// incident and ends cleanly; a folder that cannot be written is refused
// before anything is recorded. Every program run has a hard time limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "jobs/Incident.h"
#include "jobs/TraceJob.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("vantel_record_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// Runs vantel-cli record until stop(out, err) holds, then Ctrl+C; the
// limits are only against a hang.
RunResult RecordUntil(const std::vector<std::string>& argv,
                      const std::function<bool(const std::string&, const std::string&)>& stop) {
    RunResult r;
    int outFd, errFd;
    const auto t0 = Clock::now();
    const pid_t pid = Spawn(argv, outFd, errFd);
    const auto end = t0 + 60s;
    bool outOpen = true, errOpen = true, interrupted = false;
    while ((outOpen || errOpen) && Clock::now() < end) {
        if (!interrupted && stop(r.out, r.err)) {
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
    return r;
}

std::vector<std::string> RecordArgs(const Sim& sim, const fs::path& dir, const std::string& pre,
                                    const std::string& post) {
    return {kDir + "/vantel-cli", "record", "--port", sim.Path(), "--station", "1", "--timeout", "600", "--retry", "1",
            "--channels", "0,10", "--period", "100", "--pre", pre, "--post", post, "-o", dir.string()};
}

std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l))
        if (!l.empty()) out.push_back(l);
    return out;
}

int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// The pre-trip samples: all there, no gaps, one period apart. A sample's
// time is when its tick ran, a few ms after its slot on the schedule: a
// step may be a little shorter or longer than the period, never a missed
// or doubled slot, and the window spans the pre-trip seconds.
void ExpectPreTripComplete(const TIncident& in) {
    ASSERT_EQ(in.TripIndex, 1000 / 100);
    ASSERT_GT(in.Samples.size(), static_cast<std::size_t>(in.TripIndex));
    for (int i = 0; i <= in.TripIndex; ++i) {
        SCOPED_TRACE(i);
        for (int v : in.Samples[static_cast<std::size_t>(i)].Raw) EXPECT_LT(v, TTraceJob::kGap);
        if (i > 0) {
            const auto step = in.Samples[static_cast<std::size_t>(i)].WallMs - in.Samples[static_cast<std::size_t>(i - 1)].WallMs;
            EXPECT_GT(step, 50);
            EXPECT_LT(step, 150);
        }
    }
    EXPECT_EQ(in.Samples[static_cast<std::size_t>(in.TripIndex)].OffsetMs, 0);
    EXPECT_NEAR(static_cast<double>(in.Samples.front().OffsetMs), -1000.0, 50.0);
}

}  // namespace

TEST(CliRecord, TwoTripsGiveTwoIncidentsWithTheTripAfterTheirPreTripWindow) {
    TempDir dir;
    // XF at 3.5 s, cleared a second later; MMF at 6 s: the recording has
    // run longer than its pre-trip window by then, also on a slow start.
    Sim sim({"--stations", "1", "--alarm", "1:5@3.5+1", "--alarm", "1:37@6"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RecordUntil(RecordArgs(sim, dir.path, "1", "0.5"),
                                    [](const std::string& out, const std::string&) { return Lines(out).size() >= 2; });
    ASSERT_FALSE(r.hung) << Describe(r);
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto paths = Lines(r.out);
    ASSERT_EQ(paths.size(), 2u) << Describe(r);
    EXPECT_EQ(Count(r.err, "tripped"), 2) << r.err;

    const char* const latest[] = {"XF", "MMF"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        TIncident in;
        std::string error;
        ASSERT_TRUE(vantel::ReadIncidentFile(paths[i], in, &error)) << error;
        EXPECT_EQ(fs::path(paths[i]).parent_path(), dir.path);
        EXPECT_EQ(in.Station, 1);
        EXPECT_EQ(in.Channels, (std::vector<int>{0, 10}));
        EXPECT_EQ(in.PeriodMs, 100);
        EXPECT_FALSE(in.Cut);
        EXPECT_EQ(in.Samples.size(), static_cast<std::size_t>(10 + 1 + 5));
        ExpectPreTripComplete(in);
        EXPECT_EQ(in.Alarm.Latest.Code, latest[i]);
        EXPECT_FALSE(in.Alarm.Items.empty());
        const fs::path png = fs::path(paths[i]).replace_extension(".png");
        if (r.err.find("draws no plots") == std::string::npos) {
            std::ifstream f(png, std::ios::binary);
            std::string head(4, '\0');
            f.read(head.data(), 4);
            EXPECT_EQ(head, "\x89PNG") << png;
        } else {
            EXPECT_FALSE(fs::exists(png));
        }
    }
    // The second trip knows the first as the previous alarm.
    TIncident second;
    ASSERT_TRUE(vantel::ReadIncidentFile(paths[1], second, nullptr));
    EXPECT_EQ(second.Alarm.History[0].Code, "XF");

    const RunResult list = RunProgram({kDir + "/vantel-cli", "incidents", dir.path.string(), "--json"});
    ASSERT_EQ(list.status, 0) << Describe(list);
    const auto json = nlohmann::json::parse(list.out);
    ASSERT_EQ(json.size(), 2u) << list.out;
    EXPECT_EQ(json[0].at("station").get<int>(), 1);
    EXPECT_EQ(json[0].at("alarm").get<std::string>(), "XF");
    EXPECT_EQ(json[1].at("alarm").get<std::string>(), "MMF");
    EXPECT_EQ(json[1].at("alarm_name").get<std::string>(), "Motor measurement failed");
    EXPECT_EQ(json[1].at("file").get<std::string>(), paths[1]);
}

TEST(CliRecord, CtrlCAfterATripWritesTheCutIncidentAndEndsCleanly) {
    TempDir dir;
    Sim sim({"--stations", "1", "--alarm", "1:5@3"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    const RunResult r = RecordUntil(RecordArgs(sim, dir.path, "1", "30"),
                                    [](const std::string&, const std::string& err) {
                                        return err.find("tripped") != std::string::npos;
                                    });
    ASSERT_FALSE(r.hung) << Describe(r);
    ASSERT_EQ(r.status, 0) << Describe(r);
    const auto paths = Lines(r.out);
    ASSERT_EQ(paths.size(), 1u) << Describe(r);
    TIncident in;
    std::string error;
    ASSERT_TRUE(vantel::ReadIncidentFile(paths[0], in, &error)) << error;
    EXPECT_TRUE(in.Cut);
    EXPECT_LT(in.Samples.size(), static_cast<std::size_t>(10 + 1 + 300));
    ExpectPreTripComplete(in);
    // Nothing half-written is left behind.
    for (const auto& e : fs::directory_iterator(dir.path)) {
        const std::string ext = e.path().extension().string();
        EXPECT_TRUE(ext == ".incident" || ext == ".png") << e.path();
    }
}

TEST(CliRecord, AFolderThatCannotBeWrittenIsRefusedBeforeRecording) {
    TempDir dir;
    Sim sim({"--stations", "1"});
    ASSERT_FALSE(sim.Path().empty()) << sim.Errors();
    std::ofstream(dir.path / "plain") << "x";
    const RunResult r = RunProgram(RecordArgs(sim, dir.path / "plain" / "sub", "1", "1"));
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("vantel-cli record: cannot make the folder"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    if (::geteuid() != 0) {
        const fs::path locked = dir.path / "locked";
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const RunResult l = RunProgram(RecordArgs(sim, locked, "1", "1"));
        EXPECT_EQ(l.status, 1) << Describe(l);
        EXPECT_NE(l.err.find("vantel-cli record: cannot write into"), std::string::npos) << l.err;
        fs::permissions(locked, fs::perms::owner_all);
    }
}
