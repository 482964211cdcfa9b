#pragma once
// The environment settings dialog without its window: the list items of the
// communication page, the working copy of every control, how it is filled
// from the settings object and how Apply writes it back and pushes it into
// the link. The dialog (TCircumForm1) mirrors this and the tests drive it
// headless.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/CommPort.h"
#include "model/KorvanIniFile.h"

class TInverters1;

// What Apply needs of the link and of the other windows. The desktop program
// uses the station set (TStationCircumLink); tests may script it.
class TCircumLink {
public:
    virtual ~TCircumLink() = default;
    // Pushes the settings' port, line settings, port devices, response time,
    // repetitions and demo mode into the link.
    virtual void ApplyCommSettings(const TKorvanIniFile& ini) = 0;
    // Opens the port now with the settings in force; false with the reason
    // when it cannot be opened.
    virtual bool OpenPort(std::string& reason) = 0;
    // Empties the command queue of every station and drops every request
    // the engine holds.
    virtual void EmptyQueues() = 0;
    // Sending may go on (it stops when the port could not be opened).
    virtual void Resume() = 0;
};

// The link through the station set and its serial port.
class TStationCircumLink : public TCircumLink {
public:
    explicit TStationCircumLink(TInverters1& inverters) : inverters_(inverters) {}
    void ApplyCommSettings(const TKorvanIniFile& ini) override;
    bool OpenPort(std::string& reason) override;
    void EmptyQueues() override;
    void Resume() override;

private:
    TInverters1& inverters_;
};

// The display text of a model (FormatInvTypeName of the system data module).
using TModelTextFunc = std::function<std::string(std::uint16_t invType, std::uint16_t capacity, std::uint16_t romVer)>;

class TCircumSettings {
public:
    static constexpr int kStations = TConnectInfo::kStations;
    static constexpr int kPorts = 8;
    static constexpr const char* kOpenFailed = kOpenPortFailed;

    // The items of the drop-down lists, exactly as shown.
    static const std::vector<std::string>& PortItems();        // "Com1".."Com8"
    static const std::vector<std::string>& BaudrateItems();    // "19200bps".."1200bps"
    static const std::vector<std::string>& ByteSizeItems();    // "8bit", "7bit"
    static const std::vector<std::string>& StopBitItems();     // "2bit", "1bit"
    static const std::vector<std::string>& ParityItems();      // "None", "Odd", "Even"
    static const std::vector<std::string>& AnsIntervalItems(); // "0.1s".."1.0s"
    static const std::vector<std::string>& RetryItems();       // "0 times".."100 times"
    // Index of text in items; -1 when it is not one of them.
    static int IndexOf(const std::vector<std::string>& items, const std::string& text);
    // Text of an index; "" for no selection.
    static std::string ItemAt(const std::vector<std::string>& items, int index);
    // Response interval in milliseconds <-> list index (100 ms is index 0);
    // a stored value off the list selects nothing.
    static int AnsIntervalIndex(int ms);
    static int AnsIntervalMs(int index) { return (index + 1) * 100; }
    // Repetitions <-> the list's "N times".
    static int RetryIndex(int retry);
    static int RetryValue(const std::string& text);

    struct TStation {
        std::uint16_t InvType = 0;
        std::uint16_t Capacity = 0;
        std::uint16_t RomVer = 0;
        std::string ModelText = " ";  // a single space: no model known
        std::string Comment;
        bool Active = false;
        bool HasModel() const { return !ModelText.empty() && ModelText != " "; }
    };

    // Selected index of each list (-1: none).
    int PortNo = -1, Baudrate = -1, ByteSize = -1, StopBit = -1, Parity = -1, AnsInterval = -1, Retry = -1;
    bool Hi = true;  // RS-485 receiver control on
    bool All = false;
    std::array<TStation, kStations> Stations;
    std::string DataFolder, ProgramFolder, LogFolder;
    bool Demo = false;
    bool RealData = false;
    bool LogFg = false;
    std::string LogFileName;
    // Device of each port number that the user set ([PortDevice]).
    std::map<int, std::string> PortDevice;

    void LoadFromSettings(const TKorvanIniFile& ini, const TModelTextFunc& modelText);

    // "05:" + model text + " " + comment; only "05:" without a model.
    static std::string Prefix(int invNo);
    std::string ItemText(int invNo) const;

    // Ctrl+Shift+Delete: no address is active any more.
    void ClearChecks();
    // What detection leaves at an address where it found nothing (model
    // type 0, capacity code 65535), and what a new settings file holds
    // (0, 0): no model, the item shows only its prefix.
    static bool IsNoModel(std::uint16_t invType, std::uint16_t capacity) {
        return invType == 0 && (capacity == 0 || capacity == 0xFFFF);
    }
    // The comment can be edited only where a model is known.
    bool CanEditComment(int invNo) const;
    // Why "Input comment" does nothing at an address without a model.
    static std::string CommentRefusal(int invNo);
    // False (nothing changed) where no model is known.
    bool SetComment(int invNo, const std::string& comment);
    // Takes over a detection: found stations get their model from their
    // monitor items 23..25 (monitor(invNo, item)), the others lose theirs;
    // the check mark becomes "found".
    void MergeDetection(const std::array<bool, kStations>& found,
                        const std::function<std::uint16_t(int invNo, int item)>& monitor,
                        const TModelTextFunc& modelText);

    // The device a port number leads to with the working copy of the port
    // devices (as the serial port resolves it), and whether that is a
    // network serial server whose line settings are not ours to set.
    std::string DeviceOf(int port) const;
    bool IsNetworkPort(int port) const;
    // Sets (or, with an empty path, removes) the device of a port number.
    void SetPortDevice(int port, const std::string& path);

    // Whether the line the working copy describes (port and its device,
    // line settings, response time, repetitions, demo mode) is another than
    // the one the settings put in force: a detection would then ask a line
    // other than the one the page shows.
    bool LinkDiffersFrom(const TKorvanIniFile& ini) const;
    // The port device a detection asks, as its notice names it.
    std::string DetectedDevice() const { return PortNo >= 0 ? DeviceOf(PortNo + 1) : std::string(); }
    static constexpr const char* kApplyBeforeDetection =
        "The communication settings on this page are not applied yet.\n\rApply them and detect the inverters?";
    // What a detection that found no station says; the list stays as it was.
    static std::string NothingAnswered(const std::string& device, bool demo);

    struct TApplyResult {
        bool Opened = true;          // false: nothing but the port was touched, and it was put back
        std::string Reason;          // why the port could not be opened
        bool DemoChanged = false;    // queues were emptied
        bool AnyConnected = false;   // the monitor windows may be opened
    };
    // The "&Apply" button. rebuildLists runs once the settings are stored,
    // before the link settings are applied again.
    TApplyResult ApplySettings(TKorvanIniFile& ini, TCircumLink& link,
                               const std::function<void()>& rebuildLists = {}) const;

    // The monitor windows may be opened: all addresses, or at least one active.
    static bool AnyConnected(const TConnectInfo& ci);
};
