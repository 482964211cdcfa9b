#pragma once
// The station set: 31 stations, the request engine and the serial port.
// Created once at start-up; every window takes its station from here.
#include "link/CommPort.h"
#include "link/KorvanInverter.h"
#include "link/KorvanTransmit.h"
#include "link/WindowRegistry.h"
#include "model/KorvanIniFile.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantel {
// The settings texts ("Com1", "9600bps", "8bit", "2bit", "None") as port
// settings. The port number is read by TKorvanIniFile::PortNumber ("Com12"
// is 12, "COM3" is 3). Texts that cannot be read keep the port's defaults.
TCommLineSettings LineSettingsFromTexts(const TTransmitInfo& info);
// caption with any earlier "[..." tail removed and, in demo mode,
// "[========== Demo Mode ==========]" appended.
std::string DemoCaption(const std::string& caption, bool demo);
}  // namespace vantel

class TInverters1 {
public:
    static constexpr int kStations = 31;

    explicit TInverters1(TDispatcher& dispatcher, TLinkClock& clock = DefaultLinkClock());
    ~TInverters1();
    TInverters1(const TInverters1&) = delete;
    TInverters1& operator=(const TInverters1&) = delete;

    // Installs the serial port (the real one in the programs, a fake in
    // tests), best before the first request. A port replaced later is closed
    // but stays alive until the station set goes, since the sender thread
    // may still hold it.
    void SetComm(std::unique_ptr<TCommPortBase> port);
    TCommPortBase* Comm1() const { return comm_.get(); }

    TKorvanTransmit& KorvanTransmit1() { return *transmit_; }
    TWindowRegistry& Windows() { return windows_; }
    // nullptr outside 0..30.
    TKorvanInverter* GetStation(int InvNo);

    void ApplyCommSettings(bool demoMode, const TTransmitInfo& info);
    void ApplyCommSettings(const TKorvanIniFile& ini) { ApplyCommSettings(ini.DemoMode, ini.TransmitInfo); }
    void ResetMonitorStates();
    void DropUnaddressedCommands();

    // Frames for the communication monitor (UI thread), while one exists.
    TMonitorFunc OnMonitor;
    // Called by ApplyCommSettings so the GUI can retitle its four windows
    // with vantel::DemoCaption.
    std::function<void(bool demo)> OnDemoCaptions;
    // Warnings of the engine and stations ("Do not open the communication
    // port", "null command!"); the GUI shows them in a message box.
    std::function<void(const std::string& text)> OnMessage;

    // A port that cannot be opened holds sending with the requests still
    // queued; whoever waits for them would wait for good. A window that
    // registers its handle here gets WM_INV_RESPONSE with WParam 0 and
    // LParam vantel::TLineResult::PortFailed (-2) each time that happens,
    // and ends its work. UI thread.
    void WatchPort(TWindowHandle handle);
    void UnwatchPort(TWindowHandle handle);
    // Sending is held because the port failed (and not released since).
    bool PortHeld();
    // Why the port failed last ("device missing: ..."); empty when unknown.
    std::string PortFailure() const;
    // A new command of the user tries the port again: releases the hold
    // that a failed port left. Nothing happens otherwise.
    void RetryPort();

private:
    TWindowRegistry windows_;
    std::vector<TWindowHandle> portWatchers_;
    bool portHeld_ = false;
    std::vector<std::unique_ptr<TCommPortBase>> retiredPorts_;
    std::unique_ptr<TCommPortBase> comm_;
    std::unique_ptr<TKorvanTransmit> transmit_;  // after the ports: it uses them until it ends
    std::array<std::unique_ptr<TKorvanInverter>, kStations> stations_;
};
