#pragma once
// A line of scripted stations behind the real station set, for the transfer
// jobs: values per station and code, refusals (a number of times), codes
// that get no answer, and a record of every frame in the order it went out.
// The system data module reads a small configuration from a scratch folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../link/FakeLink.h"
#include "jobs/Job.h"
#include "jobs/TransferLink.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"

namespace rig {

// "F03" for a frame's group and number ('#' stays '#').
inline std::string CodeOf(char group, int number) {
    char code[8];
    std::snprintf(code, sizeof code, "%c%.2d", group, number);
    return code;
}

struct TLine {
    // values[station address]["F03"]
    std::map<int, std::map<std::string, std::uint16_t>> values;
    // refuse["F07"] = {NAK code, times}: refused that many times, then answered.
    std::map<std::string, std::pair<int, int>> refuse;
    std::set<std::string> silent;
    std::vector<std::string> frames;  // "W2F03=600", "R9M23"

    std::string Answer(const std::string& w) {
        vantel::RequestFrame f;
        if (vantel::ParseRequestFrame(w, f) != vantel::RequestCheck::Ok) return "";
        const std::string code = CodeOf(f.Group, f.Number);
        std::string rec = std::string(1, f.Command) + std::to_string(f.Station) + code;
        if (f.Command != 'R') rec += "=" + std::to_string(f.Data);
        frames.push_back(rec);
        if (silent.count(code)) return "";
        if (auto it = refuse.find(code); it != refuse.end() && it->second.second > 0) {
            --it->second.second;
            return vantel::BuildNakFrame(f.Station, f.Command, f.Group, f.Number, it->second.first);
        }
        auto& station = values[f.Station];
        if (f.Command != 'R') {
            station[code] = static_cast<std::uint16_t>(f.Data);
            return vantel::BuildAckFrame(f.Station, f.Command, f.Group, f.Number, 0);
        }
        return vantel::BuildAckFrame(f.Station, f.Command, f.Group, f.Number, station[code]);
    }
    // The frames of one command kind ('R', 'W') to one station address.
    std::vector<std::string> Sent(char command, int address) const {
        std::vector<std::string> out;
        const std::string head = std::string(1, command) + std::to_string(address);
        for (const std::string& f : frames)
            if (f.rfind(head, 0) == 0 && !std::isdigit(static_cast<unsigned char>(f[head.size()])))
                out.push_back(f.substr(head.size()));
        return out;
    }
};

// A small definition of model 0x2113 with a manufacturer row in the middle.
inline const char* const kCfgText =
    "[Management]\r\nTitle=Test\r\nFileVer=7\r\nInvType=$2113\r\nCapacity=0\r\nRomVer=0\r\nParamNo=6\r\n"
    "[ParamDefine]\r\n"
    "0=F03,F03,\"Maximum output frequency\",1,Hz,250,5000,600,1,0,1,1,,0,500,1\r\n"
    "1=F07,F07,\"Stop frequency\",0,Hz,1,600,2,1,0,1,1,,1,500,1\r\n"
    "2=u01,#01,\"Model code\",0,-,0,65535,8467,1,2,5,1,,0,500,1\r\n"
    "3=E20,E20,\"Terminal Y1 function\",0,-,0,99,0,1,0,0,1,,1,500,1\r\n"
    "4=P02,P02,\"Motor capacity\",0,kW,0,65535,3000,1,0,0,1,,0,500,1\r\n"
    "5=n02,$02,\"Trim\",0,-,0,65535,0,1,0,0,1,,0,500,1\r\n"
    "[UnWrite]\r\n0=\r\n1=\r\n2=\r\n3=\r\n4=\r\n5=\r\n[UnAllWrite]\r\n0=\r\n";

struct TRig {
    TRig() : set(ui, clock) {
        namespace fs = std::filesystem;
        std::string t = (fs::temp_directory_path() / "vantel-jobs-XXXXXX").string();
        folder = mkdtemp(t.data());
        folder += "/";
        std::ofstream(folder + "VX21S4.cfg", std::ios::binary) << kCfgText;
        fs::copy_file(std::string(VANTEL_PROGRAM_DIR) + "/VX21S4.ser", folder + "VX21S4.ser");
        sys = std::make_unique<TSysData1>(folder, false);
        sys->SaveOnDestroy = false;
        auto p = std::make_unique<TFakePort>(&clock);
        port = p.get();
        port->Responder = [this](const std::string& w) { return line.Answer(w); };
        set.SetComm(std::move(p));
        set.KorvanTransmit1().Retry = 0;
    }
    ~TRig() { std::filesystem::remove_all(folder); }

    // A station of model 0x2113, capacity 3000, ROM 2300 at station index invNo.
    void Station(int invNo, std::uint16_t type = 0x2113, std::uint16_t capacity = 3000) {
        auto& v = line.values[invNo + 1];
        v["M23"] = type;
        v["M24"] = capacity;
        v["M25"] = 2300;
    }

    // Pumps the line until the job stops at a question, ends, or is idle
    // again; questions are answered from answers (mrOK once they run out)
    // and logged with the link's hold and release around them.
    void Run(TJob& job, std::vector<int> answers = {}) {
        for (;;) {
            ui.ProcessUntil(
                [&] { return job.NeedsDecision() || job.Finished() || job.Phase() == TJob::TPhase::Idle; },
                std::chrono::seconds(20));
            if (!job.NeedsDecision()) return;
            SettleDecisions(
                job,
                [&](bool hold) {
                    set.KorvanTransmit1().SetSuspend(hold);
                    log.push_back(hold ? "hold" : "release");
                },
                [&](const TDecision& q) {
                    log.push_back(q.Caption + ": " + q.Text);
                    buttons.push_back(q.Buttons);
                    if (answers.empty()) return static_cast<int>(mrOK);
                    const int a = answers.front();
                    answers.erase(answers.begin());
                    return a;
                });
        }
    }
    // Lets whatever is still under way arrive (late replies).
    void Drain() { ui.RunFor(std::chrono::milliseconds(100)); }

    std::string folder;
    TLine line;
    TLoopDispatcher ui;
    TFakeClock clock;
    TInverters1 set;
    TFakePort* port = nullptr;
    std::unique_ptr<TSysData1> sys;
    std::vector<std::string> log;
    std::vector<TMsgButtons> buttons;
};

}  // namespace rig
