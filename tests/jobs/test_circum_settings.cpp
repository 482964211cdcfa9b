// The environment settings without their window: how stored values select
// list items and how Apply stores them back, the failed-port path, the
// station list (comments, detection, clearing) and demo mode emptying the
// queues of a real station set.
#include "../link/FakeLink.h"
#include "jobs/CircumSettings.h"
#include "link/CommVantel.h"
#include "link/Inverters1.h"

#include <gtest/gtest.h>

namespace {

// Model text as the system data module would give it, without files.
std::string ModelText(std::uint16_t t, std::uint16_t c, std::uint16_t) {
    // A type of zero yields a single space, which the detection test later expects as the model
    // text of a cleared station; any other type gives MODEL, the type and the capacity in decimal,
    // so 0x2113 with 3000 becomes MODEL8467-3000.
    if (t == 0) return " ";
    return "MODEL" + std::to_string(t) + "-" + std::to_string(c);
}

// A link that records what Apply asks of it.
struct TScriptedLink : TCircumLink {
    // Setting this false makes every OpenPort fail with a fixed reason, which ApplySettings hands
    // back as its Reason.
    bool openOk = true;
    std::vector<std::string> appliedPorts;  // TransmitInfo.PortNo at each ApplyCommSettings
    // Counts checked after Apply: port open attempts, queue empties when demo mode switches, and
    // resumes after a successful apply.
    int opens = 0, emptied = 0, resumed = 0;
    // Records the port name each time the settings reach the link, so a test can see the port that
    // was tried and the port applied afterwards.
    void ApplyCommSettings(const TKorvanIniFile& ini) override { appliedPorts.push_back(ini.TransmitInfo.PortNo); }
    bool OpenPort(std::string& reason) override {
        ++opens;
        if (!openOk) reason = "No such file or directory";
        return openOk;
    }
    void EmptyQueues() override { ++emptied; }
    void Resume() override { ++resumed; }
};

// Builds the settings as the window would on opening, from the stored file and the model texts
// above.
TCircumSettings Loaded(const TKorvanIniFile& ini) {
    TCircumSettings w;
    w.LoadFromSettings(ini, ModelText);
    return w;
}

}  // namespace

TEST(CircumSettings, ListItemsAreTheDialogsTexts) {
    EXPECT_EQ(TCircumSettings::PortItems().front(), "Com1");
    EXPECT_EQ(TCircumSettings::PortItems().back(), "Com8");
    EXPECT_EQ(TCircumSettings::AnsIntervalItems().size(), 10u);
    EXPECT_EQ(TCircumSettings::AnsIntervalItems()[0], "0.1s");
    EXPECT_EQ(TCircumSettings::AnsIntervalItems()[9], "1.0s");
    // Fourteen retry items, not eleven: item 10 is "10 times", but item 13 is already "100 times".
    ASSERT_EQ(TCircumSettings::RetryItems().size(), 14u);
    EXPECT_EQ(TCircumSettings::RetryItems()[10], "10 times");
    EXPECT_EQ(TCircumSettings::RetryItems()[13], "100 times");
}

// Each stored number or text must match an item exactly, or the index stays unselected and ItemAt
// gives "". In the cases, 250 ms and 1100 ms fall between or past the 0.1 s steps, 15 retries are
// not offered, and an empty or 38400 baud rate selects nothing.
TEST(CircumSettings, StoredValuesSelectTheirItems) {
    struct Case {
        int ansMs;
        int retry;
        std::string baud;
        std::string wantAns, wantRetry, wantBaud;  // "" = no selection
    } cases[] = {
        {1000, 3, "9600bps", "1.0s", "3 times", "9600bps"},
        {100, 100, "19200bps", "0.1s", "100 times", "19200bps"},
        {200, 0, "38400bps", "0.2s", "0 times", ""},
        {250, 15, "1200bps", "", "", "1200bps"},  // not on the lists
        {0, 10, "", "", "10 times", ""},
        {1100, 20, "4800bps", "", "20 times", "4800bps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansMs);
        TKorvanIniFile ini;
        ini.TransmitInfo.AnsInterval = c.ansMs;
        ini.TransmitInfo.Retry = c.retry;
        ini.TransmitInfo.Baudrate = c.baud;
        const TCircumSettings w = Loaded(ini);
        EXPECT_EQ(TCircumSettings::ItemAt(TCircumSettings::AnsIntervalItems(), w.AnsInterval), c.wantAns);
        EXPECT_EQ(TCircumSettings::ItemAt(TCircumSettings::RetryItems(), w.Retry), c.wantRetry);
        EXPECT_EQ(TCircumSettings::ItemAt(TCircumSettings::BaudrateItems(), w.Baudrate), c.wantBaud);
    }
}

// Unlike the response time and retries, a baud rate with no selection is stored as an empty text.
TEST(CircumSettings, ApplyStoresTheChosenItems) {
    TKorvanIniFile ini;
    ini.TransmitInfo.Baudrate = "38400bps";  // off the list: nothing selected
    ini.TransmitInfo.AnsInterval = 1000;
    ini.TransmitInfo.Retry = 3;
    TCircumSettings w = Loaded(ini);
    ASSERT_EQ(w.Baudrate, -1);
    // Items are chosen by their texts; the chosen "0.1s" is stored as 100 ms.
    w.AnsInterval = TCircumSettings::IndexOf(TCircumSettings::AnsIntervalItems(), "0.1s");
    w.Retry = TCircumSettings::IndexOf(TCircumSettings::RetryItems(), "100 times");
    w.PortNo = TCircumSettings::IndexOf(TCircumSettings::PortItems(), "Com3");
    w.Parity = TCircumSettings::IndexOf(TCircumSettings::ParityItems(), "Even");
    w.Hi = false;
    w.DataFolder = "/srv/prm";
    w.LogFg = true;
    TScriptedLink link;
    int rebuilt = 0;
    // The callback runs once, after a successful apply.
    const auto r = w.ApplySettings(ini, link, [&] { ++rebuilt; });
    EXPECT_TRUE(r.Opened);
    EXPECT_EQ(ini.TransmitInfo.AnsInterval, 100);
    EXPECT_EQ(ini.TransmitInfo.Retry, 100);
    EXPECT_EQ(ini.TransmitInfo.Baudrate, "");
    EXPECT_EQ(ini.TransmitInfo.PortNo, "Com3");
    EXPECT_EQ(ini.TransmitInfo.Parity, "Even");
    EXPECT_FALSE(ini.TransmitInfo.RS485);
    EXPECT_EQ(ini.FolderInfo.DataFolder, "/srv/prm");
    EXPECT_TRUE(ini.LogFg);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(link.opens, 1);
    EXPECT_EQ(link.resumed, 1);
    EXPECT_EQ(link.emptied, 0);  // demo mode unchanged
    // Port tried first, then the whole set applied again.
    EXPECT_EQ(link.appliedPorts, (std::vector<std::string>{"Com3", "Com3"}));
}

// With no selection (-1), the response time and retries keep their stored values, unlike the baud
// rate, which is cleared.
TEST(CircumSettings, ResponseTimeAndRetriesWithoutSelectionKeepTheirStoredValues) {
    TKorvanIniFile ini;
    ini.TransmitInfo.AnsInterval = 250;
    ini.TransmitInfo.Retry = 15;
    TCircumSettings w = Loaded(ini);
    ASSERT_EQ(w.AnsInterval, -1);
    ASSERT_EQ(w.Retry, -1);
    TScriptedLink link;
    w.ApplySettings(ini, link);
    EXPECT_EQ(ini.TransmitInfo.AnsInterval, 250);
    EXPECT_EQ(ini.TransmitInfo.Retry, 15);
}

// When the chosen port fails to open, the stored port is applied to the link again, and nothing is
// written to the settings: not the devices, the baud rate, the comments, the checks or the folder.
// There is no rebuild and no resume.
TEST(CircumSettings, PortThatCannotBeOpenedIsPutBackAndNothingElseStored) {
    TKorvanIniFile ini;
    ini.TransmitInfo.PortNo = "Com1";
    ini.PortDevice[1] = "/dev/ttyUSB7";
    ini.ConnectInfo.Comment[0] = "old";
    const TKorvanIniFile before = ini;
    TCircumSettings w = Loaded(ini);
    // PortNo is a list index counted from zero, while SetPortDevice takes the port number, so
    // index 4 and device key 5 both mean Com5.
    w.PortNo = 4;  // Com5
    w.SetPortDevice(5, "/dev/does-not-exist");
    w.Baudrate = 4;
    w.Stations[0].Comment = "new";
    w.Stations[2].Active = true;
    w.DataFolder = "/elsewhere";
    w.Demo = false;
    TScriptedLink link;
    link.openOk = false;
    int rebuilt = 0;
    const auto r = w.ApplySettings(ini, link, [&] { ++rebuilt; });
    EXPECT_FALSE(r.Opened);
    EXPECT_EQ(r.Reason, "No such file or directory");
    // First the chosen Com5 is tried, then the stored Com1 is put back.
    EXPECT_EQ(link.appliedPorts, (std::vector<std::string>{"Com5", "Com1"}));
    EXPECT_EQ(ini.TransmitInfo.PortNo, "Com1");
    EXPECT_EQ(ini.PortDevice, before.PortDevice);
    EXPECT_EQ(ini.TransmitInfo.Baudrate, before.TransmitInfo.Baudrate);
    EXPECT_EQ(ini.ConnectInfo.Comment[0], "old");
    EXPECT_FALSE(ini.ConnectInfo.Chk[2]);
    EXPECT_EQ(ini.FolderInfo.DataFolder, before.FolderInfo.DataFolder);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(link.resumed, 0);
}

// Switching to demo mode skips OpenPort entirely, so even a failing link reports Opened, and its
// queues are emptied once.
TEST(CircumSettings, DemoModeNeedsNoPort) {
    TKorvanIniFile ini;
    TCircumSettings w = Loaded(ini);
    w.Demo = true;
    w.DataFolder = "/demo";
    TScriptedLink link;
    link.openOk = false;
    const auto r = w.ApplySettings(ini, link);
    EXPECT_TRUE(r.Opened);
    EXPECT_EQ(link.opens, 0);
    EXPECT_TRUE(r.DemoChanged);
    EXPECT_EQ(link.emptied, 1);
    EXPECT_TRUE(ini.DemoMode);
    EXPECT_EQ(ini.FolderInfo.DataFolder, "/demo");
}

// An item is the address, counted from one and two digits wide, followed by the model and comment
// when a model is known. A stored comment or check without a model shows only the address.
TEST(CircumSettings, StationItemsCommentsAndClearing) {
    TKorvanIniFile ini;
    ini.ConnectInfo.InvType[1] = 0x2113;
    ini.ConnectInfo.Capacity[1] = 3000;
    ini.ConnectInfo.Comment[1] = "pump";
    ini.ConnectInfo.Chk[1] = true;
    ini.ConnectInfo.Chk[30] = true;
    ini.ConnectInfo.Comment[4] = "orphan";  // no model known
    TCircumSettings w = Loaded(ini);
    // 0x2113 is 8467 in decimal, which is the number ModelText prints.
    EXPECT_EQ(w.ItemText(1), "02:MODEL8467-3000 pump");
    EXPECT_EQ(w.ItemText(4), "05:");
    EXPECT_EQ(w.ItemText(30), "31:");
    EXPECT_TRUE(w.Stations[30].Active);

    // A comment only where a model is known.
    EXPECT_FALSE(w.SetComment(4, "x"));
    EXPECT_EQ(w.Stations[4].Comment, "orphan");
    EXPECT_EQ(w.ItemText(4), "05:");
    EXPECT_TRUE(w.SetComment(1, "fan"));
    EXPECT_EQ(w.ItemText(1), "02:MODEL8467-3000 fan");
    EXPECT_TRUE(w.Stations[1].Active);

    w.ClearChecks();
    for (const auto& s : w.Stations) EXPECT_FALSE(s.Active);
}

// The detection result overrides what was stored before, station by station. Stations not found
// lose their type, capacity and version, their check and their editable comment.
TEST(CircumSettings, DetectionResultReplacesEveryStation) {
    TKorvanIniFile ini;
    ini.ConnectInfo.InvType[4] = 0x2113;  // known before, missing now
    ini.ConnectInfo.Capacity[4] = 370;
    ini.ConnectInfo.Chk[4] = true;
    ini.ConnectInfo.Comment[4] = "kept";
    ini.ConnectInfo.Comment[2] = "conveyor";
    TCircumSettings w = Loaded(ini);
    std::array<bool, 31> found{};
    found[0] = found[2] = true;
    // Keyed by station and item: 23 gives the type, 24 the capacity and 25 the ROM version, as the
    // asserts below show. at() throws for any other key, so the merge must only read stations that
    // were found.
    const std::map<std::pair<int, int>, std::uint16_t> values{
        {{0, 23}, 0x2113}, {{0, 24}, 3000}, {{0, 25}, 50000}, {{2, 23}, 0x4122}, {{2, 24}, 75}, {{2, 25}, 1200}};
    w.MergeDetection(found, [&](int invNo, int item) { return values.at({invNo, item}); }, ModelText);

    EXPECT_TRUE(w.Stations[0].Active);
    EXPECT_EQ(w.Stations[0].RomVer, 50000);
    // The type 0x4122 prints as 16674, and the comment stored for this station survives the merge.
    EXPECT_EQ(w.ItemText(2), "03:MODEL16674-75 conveyor");
    EXPECT_TRUE(w.Stations[2].Active);
    const auto& five = w.Stations[4];
    EXPECT_FALSE(five.Active);
    EXPECT_EQ(w.ItemText(4), "05:");
    EXPECT_EQ(five.ModelText, " ");
    EXPECT_EQ(five.InvType, 0);
    // A station that was not found gets 65535 as its capacity, with zero type and version; Apply
    // later writes that capacity back to the settings.
    EXPECT_EQ(five.Capacity, 65535);
    EXPECT_EQ(five.RomVer, 0);
    EXPECT_FALSE(w.CanEditComment(4));

    TScriptedLink link;
    const auto r = w.ApplySettings(ini, link);
    EXPECT_TRUE(r.AnyConnected);
    EXPECT_EQ(ini.ConnectInfo.Capacity[4], 65535);
    EXPECT_FALSE(ini.ConnectInfo.Chk[4]);
    EXPECT_EQ(ini.ConnectInfo.InvType[2], 0x4122);
}

// A link counts as connected if any station is checked or the All flag is set.
TEST(CircumSettings, ConnectionRule) {
    TConnectInfo ci;
    ci.Chk.fill(false);  // address 1 is in use by default
    EXPECT_FALSE(TCircumSettings::AnyConnected(ci));
    ci.Chk[17] = true;
    EXPECT_TRUE(TCircumSettings::AnyConnected(ci));
    ci.Chk[17] = false;
    ci.All = true;
    EXPECT_TRUE(TCircumSettings::AnyConnected(ci));
}

// A port with no device entry falls back to the path TCommVantel derives for that number. Setting
// an empty device removes the entry rather than storing "".
TEST(CircumSettings, PortDevicesShowWhereEachPortLeads) {
    TCircumSettings w;
    w.SetPortDevice(2, "/dev/pts/7");
    w.SetPortDevice(3, "tcp://10.0.0.5:4001");
    EXPECT_EQ(w.DeviceOf(2), "/dev/pts/7");
    EXPECT_FALSE(w.IsNetworkPort(2));
    EXPECT_TRUE(w.IsNetworkPort(3));
    // Port 4 was never given a device, so it uses the derived path.
    EXPECT_EQ(w.DeviceOf(4), TCommVantel::DevicePathFor(4, {}));
    w.SetPortDevice(2, "");
    EXPECT_EQ(w.PortDevice.count(2), 0u);
}

// Uses a real station set over a fake port and clock. Three stations each queue two monitor reads.
TEST(CircumSettings, SwitchingDemoOnEmptiesEveryQueueOfTheStationSet) {
    TLoopDispatcher ui;
    TFakeClock clock;
    TInverters1 set(ui, clock);
    set.SetComm(std::make_unique<TFakePort>(&clock));
    // Held, so every request stays queued.
    set.KorvanTransmit1().SetSuspend(true);
    for (int i : {0, 4, 30}) {
        set.GetStation(i)->ReadMonitor(0, 23, 100);
        set.GetStation(i)->ReadMonitor(0, 24, 100);
    }
    int queued = 0;
    for (int i = 0; i < 31; ++i) queued += set.GetStation(i)->Queue().Count();
    // Requests may sit in the station queues or in the transmitter, so both are counted.
    ASSERT_GT(queued + set.KorvanTransmit1().DataCount(), 0);

    TKorvanIniFile ini;
    TStationCircumLink link(set);
    TCircumSettings w = Loaded(ini);
    w.Demo = true;
    const auto r = w.ApplySettings(ini, link);
    EXPECT_TRUE(r.DemoChanged);
    queued = 0;
    for (int i = 0; i < 31; ++i) queued += set.GetStation(i)->Queue().Count();
    EXPECT_EQ(queued, 0);
    // Demo mode also releases the hold that kept the requests queued.
    EXPECT_EQ(set.KorvanTransmit1().DataCount(), 0);
    EXPECT_TRUE(set.KorvanTransmit1().Demo);
    EXPECT_FALSE(set.KorvanTransmit1().Suspended());
}
