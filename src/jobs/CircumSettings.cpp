/*
 * Implements the settings dialog's logic without its window: the station-set adapter of
 * TCircumLink, the list items with their index and text conversions, and loading a working copy
 * from the settings object. It also covers per-station edits, the merging of a detection, and the
 * Apply step. ApplySettings first tries the chosen port and its device, and puts the old ones back
 * if the port will not open. Only after a successful open does it write the rest of the working
 * copy into the settings and push them into the link again. LinkDiffersFrom loads the stored
 * settings into a fresh copy, so that both sides are compared as list indexes.
 */
#include "jobs/CircumSettings.h"

#include <algorithm>
#include <cstdio>

#include "link/CommVantel.h"
#include "link/Inverters1.h"

// --- the link through the station set ------------------------------------------

void TStationCircumLink::ApplyCommSettings(const TKorvanIniFile& ini) {
    // The port devices first: the port is reopened with the new line
    // settings at the next request, and it should reach the new device then.
    if (auto* comm = dynamic_cast<TCommVantel*>(inverters_.Comm1())) comm->SetPortDevices(ini.PortDevice);
    inverters_.ApplyCommSettings(ini);
}

// Fails at once with "no serial port" when the station set has no first port.
bool TStationCircumLink::OpenPort(std::string& reason) {
    TCommPortBase* comm = inverters_.Comm1();
    if (!comm) {
        reason = "no serial port";
        return false;
    }
    // Closed first so that the open tries the port now chosen, not the one
    // that happens to be open; through the engine, which makes it in turn
    // with the sender thread's own opening and writing.
    std::string error;
    // The reason prefers the serial port's own last open failure, and falls back to the engine's
    // error text when that is empty or the port is of another kind.
    if (!inverters_.KorvanTransmit1().ReopenPort(error)) {
        auto* vantel = dynamic_cast<TCommVantel*>(comm);
        reason = vantel ? vantel->LastOpenFailure() : error;
        if (reason.empty()) reason = error;
        return false;
    }
    // Cleared on success so that the caller never sees a reason left over from an earlier attempt.
    reason.clear();
    return true;
}

// Empty station slots are skipped. The engine's pending requests are cancelled after the station
// queues, with -1 as its argument.
void TStationCircumLink::EmptyQueues() {
    for (int i = 0; i < TInverters1::kStations; ++i)
        if (TKorvanInverter* s = inverters_.GetStation(i)) s->Queue().Clear();
    inverters_.KorvanTransmit1().CancelRequests(-1);
}

// Clears the engine's suspend flag so that sending goes on.
void TStationCircumLink::Resume() { inverters_.KorvanTransmit1().SetSuspend(false); }

// --- list items -------------------------------------------------------------------

const std::vector<std::string>& TCircumSettings::PortItems() {
    // Built once, on the first call. Index 0 is "Com1", so a port index maps to port number
    // index+1, as DeviceOf(PortNo + 1) uses it.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= kPorts; ++i) v.push_back("Com" + std::to_string(i));
        return v;
    }();
    return items;
}

const std::vector<std::string>& TCircumSettings::BaudrateItems() {
    // The order is the list index: index 0 is 19200 bps, index 4 is 1200 bps.
    static const std::vector<std::string> items{"19200bps", "9600bps", "4800bps", "2400bps", "1200bps"};
    return items;
}

const std::vector<std::string>& TCircumSettings::ByteSizeItems() {
    static const std::vector<std::string> items{"8bit", "7bit"};
    return items;
}

const std::vector<std::string>& TCircumSettings::StopBitItems() {
    static const std::vector<std::string> items{"2bit", "1bit"};
    return items;
}

const std::vector<std::string>& TCircumSettings::ParityItems() {
    static const std::vector<std::string> items{"None", "Odd", "Even"};
    return items;
}

const std::vector<std::string>& TCircumSettings::AnsIntervalItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 10; ++i) {
            char buf[8];
            // i/10 and i%10 give "0.1s".."0.9s" and then "1.0s" for i = 10, so index k stands for
            // (k+1)*100 ms, matching AnsIntervalMs.
            std::snprintf(buf, sizeof buf, "%d.%ds", i / 10, i % 10);
            v.push_back(buf);
        }
        return v;
    }();
    return items;
}

const std::vector<std::string>& TCircumSettings::RetryItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        // Fourteen items: 0..10 and then 20, 50 and 100, so from index 11 on the index is not the
        // count (index 11 is "20 times").
        for (int i = 0; i <= 10; ++i) v.push_back(std::to_string(i) + " times");
        for (int i : {20, 50, 100}) v.push_back(std::to_string(i) + " times");
        return v;
    }();
    return items;
}

// Exact, case-sensitive match; the first equal item wins.
int TCircumSettings::IndexOf(const std::vector<std::string>& items, const std::string& text) {
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// An index out of range, including -1, gives "", and ApplySettings stores that text as it is for
// the port and line settings.
std::string TCircumSettings::ItemAt(const std::vector<std::string>& items, int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                 : std::string();
}

int TCircumSettings::AnsIntervalIndex(int ms) {
    // Only whole tenths of a second are on the list; anything else would
    // select a neighbour that Apply then stores as if the user had chosen it.
    if (ms % 100 != 0) return -1;
    // 300 ms gives index 2; 0 ms gives -1, and 1100 ms gives 10, which is past the ten items; both
    // select nothing.
    const int index = ms / 100 - 1;
    return index >= 0 && index < static_cast<int>(AnsIntervalItems().size()) ? index : -1;
}

// Goes through the text, so 20 gives "20 times" and index 11, while a stored 15 selects nothing.
int TCircumSettings::RetryIndex(int retry) { return IndexOf(RetryItems(), std::to_string(retry) + " times"); }

int TCircumSettings::RetryValue(const std::string& text) {
    static const std::string suffix = " times";
    // Drops the last six characters, the length of " times", and reads the rest as decimal digits.
    // A text no longer than that, or any non-digit left over, yields 0; "20 times" yields 20.
    if (text.size() <= suffix.size()) return 0;
    const std::string number = text.substr(0, text.size() - suffix.size());
    int v = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// --- working copy -------------------------------------------------------------------

bool TCircumSettings::AnyConnected(const TConnectInfo& ci) {
    // True when every address is in use or at least one station is checked.
    return ci.All || std::find(ci.Chk.begin(), ci.Chk.end(), true) != ci.Chk.end();
}

// Every list index comes from the stored text; a text that is not on its list leaves that list
// with no selection (-1).
void TCircumSettings::LoadFromSettings(const TKorvanIniFile& ini, const TModelTextFunc& modelText) {
    const TTransmitInfo& t = ini.TransmitInfo;
    PortNo = IndexOf(PortItems(), t.PortNo);
    Baudrate = IndexOf(BaudrateItems(), t.Baudrate);
    ByteSize = IndexOf(ByteSizeItems(), t.ByteSize);
    StopBit = IndexOf(StopBitItems(), t.StopBit);
    Parity = IndexOf(ParityItems(), t.Parity);
    AnsInterval = AnsIntervalIndex(t.AnsInterval);
    Retry = RetryIndex(t.Retry);
    Hi = t.RS485;
    const TConnectInfo& ci = ini.ConnectInfo;
    All = ci.All;
    for (int i = 0; i < kStations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        TStation& s = Stations[k];
        s.InvType = ci.InvType[k];
        s.Capacity = ci.Capacity[k];
        s.RomVer = ci.RomVer[k];
        // Without a text function, as LinkDiffersFrom calls it, or for a no-model pair, the model
        // text is " ", so HasModel is false.
        s.ModelText = modelText && !IsNoModel(s.InvType, s.Capacity) ? modelText(s.InvType, s.Capacity, s.RomVer)
                                                                     : std::string(" ");
        s.Comment = ci.Comment[k];
        s.Active = ci.Chk[k];
    }
    DataFolder = ini.FolderInfo.DataFolder;
    ProgramFolder = ini.FolderInfo.ProgramFolder;
    LogFolder = ini.FolderInfo.LogFolder;
    Demo = ini.DemoMode;
    RealData = ini.RealData;
    LogFg = ini.LogFg;
    LogFileName = ini.LogFileName;
    PortDevice = ini.PortDevice;
}

std::string TCircumSettings::Prefix(int invNo) {
    char buf[16];
    // invNo counts from 0; "%.2d" pads to two digits, so invNo 4 gives "05:".
    std::snprintf(buf, sizeof buf, "%.2d:", invNo + 1);
    return buf;
}

// Out of range gives "". A station without a model shows only its prefix, with no trailing space
// or comment.
std::string TCircumSettings::ItemText(int invNo) const {
    if (invNo < 0 || invNo >= kStations) return {};
    const TStation& s = Stations[static_cast<std::size_t>(invNo)];
    if (!s.HasModel()) return Prefix(invNo);
    return Prefix(invNo) + s.ModelText + " " + s.Comment;
}

void TCircumSettings::ClearChecks() {
    for (TStation& s : Stations) s.Active = false;
}

bool TCircumSettings::CanEditComment(int invNo) const {
    return invNo >= 0 && invNo < kStations && Stations[static_cast<std::size_t>(invNo)].HasModel();
}

std::string TCircumSettings::CommentRefusal(int invNo) {
    return Prefix(invNo) + " no inverter is known at this address." + "\n\r" +
           "A comment is input for an inverter that \"Auto detection of connected inverter\" has found.";
}

bool TCircumSettings::SetComment(int invNo, const std::string& comment) {
    if (!CanEditComment(invNo)) return false;
    Stations[static_cast<std::size_t>(invNo)].Comment = comment;
    return true;
}

void TCircumSettings::MergeDetection(const std::array<bool, kStations>& found,
                                     const std::function<std::uint16_t(int invNo, int item)>& monitor,
                                     const TModelTextFunc& modelText) {
    for (int i = 0; i < kStations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        TStation& s = Stations[k];
        // A station that was found but has no text function still gets " " and so counts as having
        // no model.
        if (found[k]) {
            s.InvType = monitor(i, 23);
            s.Capacity = monitor(i, 24);
            s.RomVer = monitor(i, 25);
            s.ModelText = modelText ? modelText(s.InvType, s.Capacity, s.RomVer) : std::string(" ");
        } else {
            // These are the values that IsNoModel recognises as "no model".
            s.InvType = 0;
            s.Capacity = 65535;
            s.RomVer = 0;
            s.ModelText = " ";
        }
        s.Active = found[k];
    }
}

std::string TCircumSettings::DeviceOf(int port) const { return TCommVantel::DevicePathFor(port, PortDevice); }

bool TCircumSettings::IsNetworkPort(int port) const { return TCommVantel::IsNetworkDevice(DeviceOf(port)); }

void TCircumSettings::SetPortDevice(int port, const std::string& path) {
    // Port numbers below 1 are ignored. An empty path removes the entry, so DeviceOf resolves that
    // port without a user-set device.
    if (port < 1) return;
    if (path.empty()) PortDevice.erase(port);
    else PortDevice[port] = path;
}

bool TCircumSettings::LinkDiffersFrom(const TKorvanIniFile& ini) const {
    // Only the line settings and demo mode are compared; folders, stations and log settings are
    // not. The device is compared only when a port is selected.
    TCircumSettings applied;
    applied.LoadFromSettings(ini, {});
    return PortNo != applied.PortNo || Baudrate != applied.Baudrate || ByteSize != applied.ByteSize ||
           StopBit != applied.StopBit || Parity != applied.Parity || AnsInterval != applied.AnsInterval ||
           Retry != applied.Retry || Hi != applied.Hi || Demo != applied.Demo ||
           (PortNo >= 0 && DeviceOf(PortNo + 1) != applied.DeviceOf(PortNo + 1));
}

std::string TCircumSettings::NothingAnswered(const std::string& device, bool demo) {
    // The device is named only outside demo mode and when it is not empty.
    return std::string("No inverter answered") + (demo || device.empty() ? "" : " on " + device) +
           "\n\rThe list of connected inverters is left as it was.";
}

// --- Apply --------------------------------------------------------------------------

TCircumSettings::TApplyResult TCircumSettings::ApplySettings(TKorvanIniFile& ini, TCircumLink& link,
                                                             const std::function<void()>& rebuildLists) const {
    TApplyResult r;
    TTransmitInfo& t = ini.TransmitInfo;

    // 1. the port chosen (and the device it leads to) is tried first.
    const std::string oldPort = t.PortNo;
    // Kept so that a failed open can restore both the port text and the device map exactly.
    const std::map<int, std::string> oldDevices = ini.PortDevice;
    t.PortNo = ItemAt(PortItems(), PortNo);
    ini.PortDevice = PortDevice;
    // The link must hold the new port and devices before OpenPort, which opens with the settings
    // in force.
    link.ApplyCommSettings(ini);
    // In demo mode nothing goes to the port, so a machine without one can
    // still set up everything else.
    if (!Demo && !link.OpenPort(r.Reason)) {
        // 2. put back what was there; nothing else is stored.
        t.PortNo = oldPort;
        ini.PortDevice = oldDevices;
        link.ApplyCommSettings(ini);
        r.Opened = false;
        // Computed from the stored connect info, which a failed open leaves unchanged.
        r.AnyConnected = AnyConnected(ini.ConnectInfo);
        return r;
    }

    // 3..6. the communication page
    t.PortNo = ItemAt(PortItems(), PortNo);
    t.Baudrate = ItemAt(BaudrateItems(), Baudrate);
    t.ByteSize = ItemAt(ByteSizeItems(), ByteSize);
    t.StopBit = ItemAt(StopBitItems(), StopBit);
    t.Parity = ItemAt(ParityItems(), Parity);
    // Without a selection the stored values stay: an index of -1 would
    // store a response time of 0 ms.
    if (AnsInterval >= 0) t.AnsInterval = AnsIntervalMs(AnsInterval);
    // The same holds for Retry: without a selection RetryValue("") would store 0 repetitions.
    if (Retry >= 0) t.Retry = RetryValue(ItemAt(RetryItems(), Retry));
    t.RS485 = Hi;

    // 7. stations
    TConnectInfo& ci = ini.ConnectInfo;
    ci.All = All;
    for (int i = 0; i < kStations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const TStation& s = Stations[k];
        // Every station is written, including those with no model, whose check mark comes from the
        // working copy.
        ci.Chk[k] = s.Active;
        ci.InvType[k] = s.InvType;
        ci.Capacity[k] = s.Capacity;
        ci.RomVer[k] = s.RomVer;
        ci.Comment[k] = s.Comment;
    }

    // 8. folders
    ini.FolderInfo.DataFolder = DataFolder;
    ini.FolderInfo.ProgramFolder = ProgramFolder;
    ini.FolderInfo.LogFolder = LogFolder;
    ini.RealData = RealData;

    // 9. demo mode: what was queued for the other side is dropped at once.
    if (Demo != ini.DemoMode) {
        link.EmptyQueues();
        r.DemoChanged = true;
    }
    ini.DemoMode = Demo;

    // 10. log
    ini.LogFg = LogFg;
    ini.LogFileName = LogFileName;

    // 11. station lists; 12. the link again (demo captions too)
    if (rebuildLists) rebuildLists();
    link.ApplyCommSettings(ini);
    link.Resume();

    // 13.
    r.AnyConnected = AnyConnected(ci);
    return r;
}
