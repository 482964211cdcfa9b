#include "link/Inverters1.h"

#include <algorithm>
#include <cctype>

#include "link/CommVantel.h"
#include "link/LineResults.h"

namespace vantel {

namespace {
bool ReadInt(const std::string& s, int& value) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}
std::string DropTail(const std::string& s, std::size_t n) {
    return s.size() >= n ? s.substr(0, s.size() - n) : std::string();
}
}  // namespace

TCommLineSettings LineSettingsFromTexts(const TTransmitInfo& info) {
    TCommLineSettings s;
    int v = 0;
    // The same reading as the settings' port-device list and vantel-cli, so
    // "Com12" is port 12 everywhere.
    if (const int port = TKorvanIniFile::PortNumber(info.PortNo)) s.Port = port;
    if (ReadInt(DropTail(info.Baudrate, 3), v) && v > 0) s.BaudRate = v;
    if (!info.ByteSize.empty() && info.ByteSize[0] >= '4' && info.ByteSize[0] <= '8')
        s.ByteSize = info.ByteSize[0] - '4';
    const std::string stop = DropTail(info.StopBit, 3);
    if (stop == "1") s.StopBits = 0;
    else if (stop == "1.5") s.StopBits = 1;
    else if (stop == "2") s.StopBits = 2;
    if (info.Parity == "None") s.Parity = 0;
    else if (info.Parity == "Odd") s.Parity = 1;
    else if (info.Parity == "Even") s.Parity = 2;
    s.RS485 = info.RS485;
    s.RtsSendHi = info.RtsSendHi;
    return s;
}

std::string DemoCaption(const std::string& caption, bool demo) {
    std::string c = caption.substr(0, caption.find('['));
    if (demo) c += "[========== Demo Mode ==========]";
    return c;
}

}  // namespace vantel

TInverters1::TInverters1(TDispatcher& dispatcher, TLinkClock& clock)
    : windows_(dispatcher), transmit_(std::make_unique<TKorvanTransmit>(dispatcher, clock)) {
    for (int i = 0; i < kStations; ++i) {
        stations_[i] = std::make_unique<TKorvanInverter>(&windows_, i);
        stations_[i]->Trans = transmit_.get();
        stations_[i]->Log = transmit_->Debug;
        stations_[i]->OnMessage = [this](const std::string& text) {
            if (OnMessage) OnMessage(text);
        };
    }
    transmit_->OnKorvanTransmitReceive = [this](TKorvanTransmit& sender, int invNo, bool, bool) {
        if (TKorvanInverter* station = GetStation(invNo)) station->TransmitReceive(sender);
    };
    transmit_->OnMonitor = [this](int tr, const std::string& msg) {
        if (OnMonitor) OnMonitor(tr, msg);
    };
    transmit_->OnWarning = [this](const std::string& text) {
        if (text == kOpenPortFailed) {
            portHeld_ = true;
            for (const TWindowHandle h : portWatchers_)
                windows_.PostMessage(h, WM_INV_RESPONSE, 0, static_cast<std::int32_t>(vantel::TLineResult::PortFailed));
        }
        if (OnMessage) OnMessage(text);
    };
}

void TInverters1::WatchPort(TWindowHandle handle) {
    if (std::find(portWatchers_.begin(), portWatchers_.end(), handle) == portWatchers_.end())
        portWatchers_.push_back(handle);
}

void TInverters1::UnwatchPort(TWindowHandle handle) { std::erase(portWatchers_, handle); }

bool TInverters1::PortHeld() {
    // Released since (the settings applied, or a question's hold ended).
    if (portHeld_ && !transmit_->Suspended()) portHeld_ = false;
    return portHeld_;
}

std::string TInverters1::PortFailure() const {
    const std::string text = WithOpenReason(kOpenPortFailed, comm_.get(), "\n");
    const std::size_t cut = text.find('\n');
    return cut == std::string::npos ? std::string() : text.substr(cut + 1);
}

void TInverters1::RetryPort() {
    if (!PortHeld()) return;
    portHeld_ = false;
    transmit_->SetSuspend(false);
}

TInverters1::~TInverters1() {
    // The engine stops first (it may switch the stations' protocol on the
    // port); closing the ports then ends their watch threads, so no receive
    // callback can reach the engine once it is gone.
    transmit_->Shutdown();
    if (comm_) comm_->Close();
    for (auto& p : retiredPorts_) p->Close();
    transmit_.reset();
}

void TInverters1::SetComm(std::unique_ptr<TCommPortBase> port) {
    if (comm_) {
        transmit_->ClosePort();  // in turn with the sender thread's writes
        retiredPorts_.push_back(std::move(comm_));
    }
    comm_ = std::move(port);
    if (comm_) {
        TKorvanTransmit* engine = transmit_.get();
        comm_->OnCommReceive = [engine](TCommPortBase&, std::uint16_t size) {
            engine->CommReceive(size);
        };
    }
    transmit_->Comm = comm_.get();
    transmit_->RequestPortClose();
}

TKorvanInverter* TInverters1::GetStation(int invNo) {
    return invNo >= 0 && invNo < kStations ? stations_[invNo].get() : nullptr;
}

void TInverters1::ApplyCommSettings(bool demoMode, const TTransmitInfo& info) {
    // The engine's sender thread reads Demo, TimeOut and Retry only in its
    // steps on this (the UI) thread, so it sees all of them old or all new.
    // The port keeps its line settings under its own lock and opens with one
    // whole set; RequestPortClose makes the next request reopen it with this one.
    transmit_->Demo = demoMode;
    if (OnDemoCaptions) OnDemoCaptions(demoMode);
    transmit_->TimeOut = info.AnsInterval;
    transmit_->Retry = info.Retry;
    if (comm_) comm_->SetLineSettings(vantel::LineSettingsFromTexts(info));
    transmit_->RequestPortClose();
}

void TInverters1::ResetMonitorStates() {
    for (auto& s : stations_) s->ResetMonitorStates();
}

void TInverters1::DropUnaddressedCommands() {
    for (auto& s : stations_) s->Queue().RemovePrefixed("0,");
}
