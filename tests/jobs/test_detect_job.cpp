// The detection job over a scripted line: which stations count as found,
// how many attempts an absent address costs, and the engine's repetition
// count afterwards, also after a cancel.
#include "../link/FakeLink.h"
#include "jobs/DetectJob.h"
#include "link/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>

using namespace std::chrono_literals;
using namespace vantel;

namespace {

// Stations by address with their M23..M25; items a station leaves unanswered.
struct Line {
    // Values are in M23, M24, M25 order, because Answer picks one with Number - 23.
    std::map<int, std::array<std::uint16_t, 3>> stations;
    std::map<int, int> silentFrom;  // address -> first item it does not answer
    std::mutex m;
    // Every well-formed R/M request is logged here, even to an absent address, so Attempts counts
    // retries that got no answer.
    std::vector<std::pair<int, int>> probes;  // address, item

    // An empty string is the reply for every case the line does not answer.
    std::string Answer(const std::string& w) {
        RequestFrame f;
        if (ParseRequestFrame(w, f) != RequestCheck::Ok || f.Command != 'R' || f.Group != 'M') return "";
        {
            // probes is guarded by m, and Count and Attempts read it under the same lock; stations
            // and silentFrom are only filled in the Rig constructor and read here without it.
            std::lock_guard lk(m);
            probes.push_back({f.Station, f.Number});
        }
        auto it = stations.find(f.Station);
        if (it == stations.end() || f.Number < 23 || f.Number > 25) return "";
        // Station 5 has silentFrom 24, so it answers M23 and returns "" for M24 and M25.
        if (auto s = silentFrom.find(f.Station); s != silentFrom.end() && f.Number >= s->second) return "";
        // Station 3 asked for M24 gives index 1, so the reply carries 75.
        return BuildAckFrame(f.Station, 'R', 'M', f.Number, it->second[f.Number - 23]);
    }
    std::size_t Count() {
        std::lock_guard lk(m);
        return probes.size();
    }
    int Attempts(int address, int item) {
        std::lock_guard lk(m);
        return static_cast<int>(std::count(probes.begin(), probes.end(), std::make_pair(address, item)));
    }
};

struct Rig {
    // set is built from ui and clock, which are declared before it and so are constructed first.
    explicit Rig(int protocolChange = 0) : set(ui, clock) {
        auto p = std::make_unique<TFakePort>(&clock);
        p->Responder = [this](const std::string& w) { return line.Answer(w); };
        set.SetComm(std::move(p));
        // A Retry value that no run sets lets the tests tell that the job restored it after
        // lowering it.
        set.KorvanTransmit1().Retry = kSettingsRetry;
        set.KorvanTransmit1().ProtcolChange = protocolChange;
        // Addresses 1, 3 and 5 show up as InvNo 0, 2 and 4 in the job's results.
        line.stations[1] = {0x2113, 3000, 50000};
        line.stations[3] = {0x4122, 75, 1200};
        line.stations[5] = {0x2113, 370, 2300};
        line.silentFrom[5] = 24;  // answers M23 only
    }
    static constexpr int kSettingsRetry = 3;
    Line line;
    TLoopDispatcher ui;
    TFakeClock clock;
    TInverters1 set;
};

}  // namespace

TEST(DetectJob, FindsOnlyStationsThatAnswerAllThreeItemsWithOneAttemptEach) {
    for (int protocolChange : {0, 1}) {
        SCOPED_TRACE(protocolChange);
        Rig rig(protocolChange);
        TDetectJob job(rig.set, Rig::kSettingsRetry, 100);
        std::vector<int> positions;
        // A position is pushed only when it changes, so positions.back() is the last position
        // reported.
        job.OnChanged = [&] {
            if (positions.empty() || positions.back() != job.Position()) positions.push_back(job.Position());
        };
        job.Start();
        EXPECT_EQ(rig.set.KorvanTransmit1().Retry, protocolChange ? 1 : 0);
        ASSERT_TRUE(rig.ui.ProcessUntil([&] { return job.Finished(); }, 20s));
        EXPECT_EQ(job.Phase(), TJob::TPhase::Done);
        // All 31 addresses are probed when no list is given.
        EXPECT_EQ(job.Total(), 31);
        EXPECT_EQ(positions.back(), 31);
        EXPECT_EQ(rig.set.KorvanTransmit1().Retry, Rig::kSettingsRetry);

        const auto found = job.Result();
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].InvNo, 0);
        EXPECT_EQ(found[0].InvType, 0x2113);
        EXPECT_EQ(found[0].RomVer, 50000);
        EXPECT_EQ(found[1].InvNo, 2);
        EXPECT_EQ(found[1].Capacity, 75);
        // Index 4 is address 5, which answers M23 but not M24, so it does not count as found.
        EXPECT_FALSE(job.Found()[4]);  // M23 answered, M24 not
        EXPECT_FALSE(job.Found()[1]);

        const int attempts = protocolChange ? 2 : 1;
        // Address 2 fails on M23 and is not asked for M24 or M25.
        EXPECT_EQ(rig.line.Attempts(2, 23), attempts);   // absent
        EXPECT_EQ(rig.line.Attempts(2, 24), 0);          // never asked further
        EXPECT_EQ(rig.line.Attempts(5, 23), 1);
        EXPECT_EQ(rig.line.Attempts(5, 24), attempts);
        EXPECT_EQ(rig.line.Attempts(5, 25), 0);
        // Station 3 answers at the first try, so M25 costs a single request.
        EXPECT_EQ(rig.line.Attempts(3, 25), 1);
        EXPECT_EQ(rig.line.Attempts(31, 23), attempts);
    }
}

TEST(DetectJob, ProbesOnlyTheGivenAddresses) {
    Rig rig;
    // The indices {2, 3, 0} stand for addresses 3, 4 and 1, and Total equals the number of indices
    // given.
    TDetectJob job(rig.set, Rig::kSettingsRetry, 100, {2, 3, 0});
    job.Start();
    ASSERT_TRUE(rig.ui.ProcessUntil([&] { return job.Finished(); }, 5s));
    // Indices 2, 3, 0 are addresses 3, 4, 1: found in the order probed.
    const auto found = job.Result();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].InvNo, 2);
    EXPECT_EQ(found[1].InvNo, 0);
    EXPECT_EQ(job.Total(), 3);
    // Address 2 is index 1, which is not in the list.
    EXPECT_EQ(rig.line.Attempts(2, 23), 0);
    EXPECT_EQ(rig.line.Attempts(4, 23), 1);
}

TEST(DetectJob, CancelStopsTheProbingAndRestoresTheRepetitions) {
    Rig rig(1);
    TDetectJob job(rig.set, Rig::kSettingsRetry, 100);
    job.Start();
    // protocolChange is 1 here, so Retry stays lowered until the cancel.
    ASSERT_TRUE(rig.ui.ProcessUntil([&] { return job.Position() >= 3; }, 5s));
    job.Cancel();
    EXPECT_EQ(job.Phase(), TJob::TPhase::Cancelled);
    EXPECT_EQ(rig.set.KorvanTransmit1().Retry, Rig::kSettingsRetry);
    // The cancel leaves no queued request at any station.
    for (int i = 0; i < TInverters1::kStations; ++i) EXPECT_TRUE(rig.set.GetStation(i)->Queue().IsEmpty()) << i;
    // The exchange in flight may finish; after that the engine has nothing
    // left to send.
    ASSERT_TRUE(Settle(rig.ui, rig.set.KorvanTransmit1()));
    // Once the line has settled, handling pending events and settling again must add no probe.
    const std::size_t after = rig.line.Count();
    rig.ui.ProcessPending();
    ASSERT_TRUE(Settle(rig.ui, rig.set.KorvanTransmit1()));
    EXPECT_EQ(rig.line.Count(), after);
    // Address 10 comes well after position 3, so it is never reached.
    EXPECT_EQ(rig.line.Attempts(10, 23), 0);
    EXPECT_EQ(job.Position(), 3);  // late replies move nothing
}

TEST(DetectJob, DestroyedWhileRunningRestoresTheRepetitions) {
    Rig rig;
    {
        TDetectJob job(rig.set, Rig::kSettingsRetry, 100);
        job.Start();
        // Leaving the scope destroys the running job, which must put back the Retry it lowered.
        EXPECT_EQ(rig.set.KorvanTransmit1().Retry, 0);
    }
    EXPECT_EQ(rig.set.KorvanTransmit1().Retry, Rig::kSettingsRetry);
}
