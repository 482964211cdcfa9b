/*
 * Turns command-line arguments into SimOptions, builds stations from the model configuration files
 * in the program folder, and runs the exchange. Run reads bytes from a descriptor and hands them
 * to Feed. Feed reassembles fixed-length request frames, answers each through Answer, and returns
 * the replies with the time each is due on the wire; Run sleeps until that time and writes them.
 * Answer parses the frame, applies any fault PickFault chooses, and asks the addressed SimStation.
 * Tick raises and clears the timed alarms, measuring from its first call.
 */
#include "sim/Simulator.h"

#include "link/Frames.h"
#include "model/DemoSet.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/ParamEditorCore.h"
#include "model/KorvanSerFile.h"
#include "model/MessageService.h"
#include "model/SysData1.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantel::sim {

const char* const kSimUsage =
    "usage: vantel-sim [--device PATH | --tcp [HOST:]PORT [--drop-after N]]\n"
    "                  [--stations 1,3-5] [--model TYPE:CAPACITY:ROM|mixed]\n"
    "                  [--model STATION=TYPE:CAPACITY:ROM] [--alarm STATION:CODE[@SECONDS[+HOLD]]]\n"
    "                  [--fault KIND[=ARG][:code=F03][:station=N][:share=0.2][:count=N][:after=N]]\n"
    "                  [--write-protect] [--latency MS] [--wire-speed BAUD] [--line 8N2]\n"
    "                  [--baud BAUD] [--tuning-time SECONDS] [--seed N] [--program-dir DIR]\n"
    "                  [--verbose]\n"
    "       vantel-sim --help|-h\n"
    "  Without --device a pseudo-terminal is opened and the path of its far end is\n"
    "  printed as the first line. --tcp listens instead as a network serial server\n"
    "  on HOST (default 127.0.0.1), one client at a time, and prints tcp://HOST:PORT\n"
    "  as the first line (PORT 0: a free port); --drop-after N closes each client's\n"
    "  connection after N replies. Fault kinds: silence, nak=CODE, bcc, other[=STATION],\n"
    "  extra[=BYTES], missing[=BYTES], forget. Default model 8467:3000:50000, station 1.\n"
    "  forget acknowledges a write and keeps the old value.\n"
    "  --model mixed gives the stations the shipped models in turn; after=N lets the\n"
    "  first N matching requests pass (silence:station=3:after=40: station 3 falls\n"
    "  silent after 40 exchanges); --write-protect refuses writes of the codes a\n"
    "  model's configuration never downloads (UnAllWrite) with 79. Written values\n"
    "  are kept: a read after a write shows them. An alarm with +HOLD is cleared\n"
    "  HOLD seconds after it was raised, as a reset at the keypad would.\n";

namespace {

// Only a whole string parses. Empty text, trailing characters ("12x") or an out-of-range value
// that strtol reports through errno all give false. v is written even on failure.
bool ToInt(const std::string& s, long& v, int base = 10) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtol(s.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

// Whole string only, like ToInt; v is written even when false is returned.
bool ToDouble(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Always returns at least one piece: "" gives {""} and "a,,b" gives {"a", "", "b"}, so callers see
// empty fields and must reject them.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

double NowMs() {
    using namespace std::chrono;
    // steady_clock does not jump with wall-clock changes, so the time differences that stations
    // and alarms use never run backwards.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps most of the way and spins the last half millisecond: a wake-up
// from a long sleep comes late by a scheduling delay that would otherwise
// be billed to the emulated wire.
void SleepUntilMs(double dueMs) {
    // Example: a reply due in 10 ms sleeps 9.5 ms and spins the rest, and one due in 0.3 ms only
    // spins. An interrupted nanosleep resumes with the remaining time it wrote back into ts.
    constexpr double kSpinMs = 0.5;
    double left = dueMs - NowMs();
    if (left > kSpinMs) {
        const double sleepMs = left - kSpinMs;
        timespec ts;
        ts.tv_sec = static_cast<time_t>(sleepMs / 1000);
        ts.tv_nsec = static_cast<long>((sleepMs - ts.tv_sec * 1000.0) * 1e6);
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    while (NowMs() < dueMs) {
    }
}

std::string CodeOf(char group, int number) {
    char buf[8];
    // Builds names in the same form as the station's code table, e.g. F03, so a code= fault
    // selector can match them.
    std::snprintf(buf, sizeof buf, "%c%02d", group, number % 100);
    return buf;
}

}  // namespace

// TYPE:CAPACITY:ROM takes exactly three fields, each parsed as a 16-bit word, and out stays
// untouched on any failure.
bool ParseModelId(const std::string& text, ModelId& out) {
    auto parts = Split(text, ':');
    ModelId m;
    if (parts.size() != 3 || !vantel::ParseWord16(parts[0], true, m.invType) ||
        !vantel::ParseWord16(parts[1], false, m.capacity) || !vantel::ParseWord16(parts[2], false, m.romVer))
        return false;
    out = m;
    return true;
}

// Example: "5,1,3-5" gives {1, 3, 4, 5}, with duplicates dropped and the list sorted. Addresses
// must lie in 1..31 and ranges must not run backwards ("5-3" fails). An empty item, as in "1,,2",
// fails to parse.
bool ParseStationList(const std::string& text, std::vector<int>& out) {
    std::vector<int> list;
    for (const std::string& item : Split(text, ',')) {
        auto range = Split(item, '-');
        long a, b;
        if (range.size() == 1 && ToInt(range[0], a)) b = a;
        else if (range.size() == 2 && ToInt(range[0], a) && ToInt(range[1], b)) {
        } else
            return false;
        if (a < 1 || b > 31 || a > b) return false;
        for (long s = a; s <= b; ++s)
            if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(static_cast<int>(s));
    }
    if (list.empty()) return false;
    std::sort(list.begin(), list.end());
    out = list;
    return true;
}

bool ParseFault(const std::string& text, FaultSpec& out, std::string& error) {
    FaultSpec f;
    auto parts = Split(text, ':');
    // parts[0] always exists because Split returns at least one piece. "nak=5=6" splits into three
    // pieces and is refused.
    auto kindArg = Split(parts[0], '=');
    const std::string kind = kindArg[0];
    long arg = -1;
    if (kindArg.size() > 2 || (kindArg.size() == 2 && !ToInt(kindArg[1], arg))) {
        error = "bad fault argument in \"" + text + "\"";
        return false;
    }
    // Defaults: nak answers 73, other 0 (which Answer reads as the next address), extra and
    // missing one byte. An argument given to silence, bcc or forget parses but is not used.
    if (kind == "silence") f.kind = FaultSpec::Kind::Silence;
    else if (kind == "nak") {
        f.kind = FaultSpec::Kind::Nak;
        f.arg = arg < 0 ? 73 : static_cast<int>(arg);
        if (f.arg < 1 || f.arg > 255) {
            error = "NAK code out of range in \"" + text + "\"";
            return false;
        }
    } else if (kind == "bcc") f.kind = FaultSpec::Kind::Bcc;
    else if (kind == "other") {
        f.kind = FaultSpec::Kind::OtherStation;
        f.arg = arg < 0 ? 0 : static_cast<int>(arg);
    } else if (kind == "forget") {
        f.kind = FaultSpec::Kind::Forget;
    } else if (kind == "extra" || kind == "missing") {
        f.kind = kind == "extra" ? FaultSpec::Kind::Extra : FaultSpec::Kind::Missing;
        f.arg = arg < 0 ? 1 : static_cast<int>(arg);
        // missing may remove up to 16 bytes of a reply; extra may append up to 64.
        if (f.arg < 1 || f.arg > (kind == "missing" ? 16 : 64)) {
            error = "byte count out of range in \"" + text + "\"";
            return false;
        }
    } else {
        error = "unknown fault kind \"" + kind + "\"";
        return false;
    }
    // Selectors narrow where the fault applies: code needs exactly three characters, station
    // 1..31, share 0..1, and count and after 0 or more. A repeated selector overrides the earlier
    // one.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        auto kv = Split(parts[i], '=');
        long n;
        double d;
        if (kv.size() != 2) {
            error = "bad fault selector \"" + parts[i] + "\"";
            return false;
        }
        if (kv[0] == "code" && kv[1].size() == 3) f.code = kv[1];
        else if (kv[0] == "station" && ToInt(kv[1], n) && n >= 1 && n <= 31) f.station = static_cast<int>(n);
        else if (kv[0] == "share" && ToDouble(kv[1], d) && d >= 0 && d <= 1) f.share = d;
        else if (kv[0] == "count" && ToInt(kv[1], n) && n >= 0) f.count = static_cast<int>(n);
        else if (kv[0] == "after" && ToInt(kv[1], n) && n >= 0) f.after = static_cast<int>(n);
        else {
            error = "bad fault selector \"" + parts[i] + "\"";
            return false;
        }
    }
    out = f;
    return true;
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        const std::size_t eq = a.find('=');
        bool inlineValue = false;
        // Only options starting with -- may carry their value after "=", as in --latency=5;
        // otherwise need takes the next argument. A flag given as --verbose=1 is accepted and its
        // value ignored.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        // need consumes the next argument by advancing the loop index i, so that argument is never
        // parsed as an option itself.
        auto need = [&](std::string& v) {
            if (inlineValue) {
                v = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        long n;
        double d;
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--write-protect") {
            o.writeProtect = true;
        } else if (a == "--device") {
            if (!need(v)) return false;
            o.device = v;
        } else if (a == "--stations") {
            if (!need(v)) return false;
            if (!ParseStationList(v, o.stations)) {
                error = "bad station list \"" + v + "\" (stations 1..31, e.g. 1,3-5)";
                return false;
            }
        } else if (a == "--model") {
            if (!need(v)) return false;
            ModelId m;
            const std::size_t p = v.find('=');
            // Order matters: a later TYPE:CAPACITY:ROM undoes an earlier --model mixed.
            // STATION=... entries are kept either way and take precedence in StationModels.
            if (v == "mixed") {
                o.mixedModels = true;
            } else if (p != std::string::npos) {
                if (!ToInt(v.substr(0, p), n) || n < 1 || n > 31 || !ParseModelId(v.substr(p + 1), m)) {
                    error = "bad model \"" + v + "\" (STATION=TYPE:CAPACITY:ROM)";
                    return false;
                }
                o.stationModels[static_cast<int>(n)] = m;
            } else {
                if (!ParseModelId(v, m)) {
                    error = "bad model \"" + v + "\" (TYPE:CAPACITY:ROM)";
                    return false;
                }
                o.model = m;
                o.mixedModels = false;
            }
        } else if (a == "--alarm") {
            if (!need(v)) return false;
            AlarmSpec al;
            std::string rest = v;
            const std::size_t at = rest.find('@');
            if (at != std::string::npos) {
                std::string when = rest.substr(at + 1);
                const std::size_t plus = when.find('+');
                if (plus != std::string::npos) {
                    if (!ToDouble(when.substr(plus + 1), al.holdSeconds) || al.holdSeconds <= 0) {
                        error = "bad alarm hold time in \"" + v + "\"";
                        return false;
                    }
                    when = when.substr(0, plus);
                }
                if (!ToDouble(when, al.atSeconds) || al.atSeconds < 0) {
                    error = "bad alarm time in \"" + v + "\"";
                    return false;
                }
                rest = rest.substr(0, at);
            }
            auto sc = Split(rest, ':');
            long st, code;
            if (sc.size() != 2 || !ToInt(sc[0], st) || !ToInt(sc[1], code) || st < 1 || st > 31 ||
                code < 1 || code > 255) {
                error = "bad alarm \"" + v + "\" (STATION:CODE[@SECONDS[+HOLD]])";
                return false;
            }
            al.station = static_cast<int>(st);
            al.code = static_cast<int>(code);
            o.alarms.push_back(al);
        } else if (a == "--fault") {
            if (!need(v)) return false;
            FaultSpec f;
            if (!ParseFault(v, f, error)) return false;
            o.faults.push_back(f);
        } else if (a == "--latency") {
            if (!need(v)) return false;
            if (!ToDouble(v, d) || d < 0 || d > 60000) {
                error = "bad latency \"" + v + "\" (milliseconds)";
                return false;
            }
            o.latencyMs = d;
        } else if (a == "--wire-speed" || a == "--baud") {
            if (!need(v)) return false;
            if (!ToInt(v, n) || n < 50 || n > 4000000) {
                error = "bad speed \"" + v + "\" (bit/s)";
                return false;
            }
            (a == "--baud" ? o.baud : o.wireSpeed) = static_cast<int>(n);
        } else if (a == "--line") {
            if (!need(v)) return false;
            if (v.size() != 3 || v[0] < '5' || v[0] > '8' || std::string("NOE").find(v[1]) == std::string::npos ||
                (v[2] != '1' && v[2] != '2')) {
                error = "bad line format \"" + v + "\" (e.g. 8N2, 7E1)";
                return false;
            }
            o.dataBits = v[0] - '0';
            o.parity = v[1];
            o.stopBits = v[2] - '0';
        } else if (a == "--tuning-time") {
            if (!need(v)) return false;
            if (!ToDouble(v, d) || d < 0 || d > 3600) {
                error = "bad tuning time \"" + v + "\" (seconds)";
                return false;
            }
            o.tuningSeconds = d;
        } else if (a == "--seed") {
            if (!need(v)) return false;
            if (!ToInt(v, n) || n < 0) {
                error = "bad seed \"" + v + "\"";
                return false;
            }
            o.seed = static_cast<unsigned>(n);
        } else if (a == "--program-dir") {
            if (!need(v)) return false;
            o.programDir = v;
        } else if (a == "--tcp") {
            if (!need(v)) return false;
            // [HOST:]PORT, an IPv6 host in brackets: [::1]:4001
            std::string host = o.tcpHost, port = v;
            // The last colon splits host from port, so "[::1]:4001" gives host ::1 once the
            // brackets are removed. A bare port keeps the current host, and ":4001" leaves the
            // host empty and is refused.
            const std::size_t colon = v.rfind(':');
            if (colon != std::string::npos) {
                host = v.substr(0, colon);
                port = v.substr(colon + 1);
                if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            }
            if (host.empty() || !ToInt(port, n) || n < 0 || n > 65535) {
                error = "bad listening address \"" + v + "\" ([HOST:]PORT, PORT 0..65535)";
                return false;
            }
            o.tcpHost = host;
            o.tcpPort = static_cast<int>(n);
        } else if (a == "--drop-after") {
            if (!need(v)) return false;
            if (!ToInt(v, n) || n < 1) {
                error = "bad reply count \"" + v + "\" (1 or more)";
                return false;
            }
            o.dropAfter = static_cast<int>(n);
        } else {
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
    }
    // The cross checks run after all arguments, so option order does not matter. A negative
    // o.tcpPort is taken as no --tcp.
    if (o.tcpPort >= 0 && !o.device.empty()) {
        error = "--tcp and --device exclude each other";
        return false;
    }
    if (o.dropAfter > 0 && o.tcpPort < 0) {
        error = "--drop-after needs --tcp";
        return false;
    }
    // Per-station models and alarms must name stations in the final list, whether --stations came
    // before or after them.
    for (const auto& [station, model] : o.stationModels) {
        if (std::find(o.stations.begin(), o.stations.end(), station) == o.stations.end()) {
            error = "model for station " + std::to_string(station) + ", which is not simulated";
            return false;
        }
    }
    for (const AlarmSpec& al : o.alarms) {
        if (std::find(o.stations.begin(), o.stations.end(), al.station) == o.stations.end()) {
            error = "alarm for station " + std::to_string(al.station) + ", which is not simulated";
            return false;
        }
    }
    return true;
}

bool MakeModelStation(int address, const ModelId& model, const std::string& programDir,
                      double tuningSeconds, std::unique_ptr<SimStation>& out, std::string& error,
                      bool refuseUnAllWrite) {
    TSysData1 sys(programDir, false);
    sys.SaveOnDestroy = false;
    ShowUserMessage(nullptr, sys.StartupMessage);
    const std::string name = sys.BuildModelName(model.invType, model.capacity, model.romVer);
    TKorvanCfgFile cfg;
    cfg.FileName = sys.ProgramFolder() + name + ".cfg";
    const std::string asked = cfg.FileName;
    // LoadCfg is given the capacity. On failure the message quotes the file name as it was set
    // before loading.
    if (!cfg.LoadCfg(model.capacity, TSerFileLookup())) {
        char id[64];
        std::snprintf(id, sizeof id, "%u:%u:%u", model.invType, model.capacity, model.romVer);
        error = std::string("no parameter configuration file for model ") + id + " (looked for " + asked +
                " and its fallbacks)";
        return false;
    }
    // UnAllWrite names display codes ("u01") or whole display groups ("o").
    std::vector<std::string> protectedEntries;
    // Without refuseUnAllWrite the list stays empty and no code is write-prohibited.
    if (refuseUnAllWrite)
        for (const std::string& line : cfg.UnAllWrite)
            for (const std::string& entry : Split(line, ','))
                if (!entry.empty()) protectedEntries.push_back(entry);
    auto prohibited = [&](const std::string& displayCode) {
        for (const std::string& e : protectedEntries)
            if (e == displayCode || (e.size() == 1 && !displayCode.empty() && displayCode[0] == e[0])) return true;
        return false;
    };
    std::vector<CodeDef> codes;
    for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
        const auto items = cfg.RowItems(i);
        // Rows with fewer than nine fields are skipped. The line code is the second field when it
        // has three characters, else the first three characters of the display code. A row still
        // without a three-character code is dropped.
        if (items.size() < 9) continue;
        CodeDef d;
        d.code = items[1].size() == 3 ? items[1] : items[0].substr(0, 3);
        if (d.code.size() != 3) continue;
        d.writeProhibited = prohibited(items[0].substr(0, 3));
        long n;
        // Unparsable limits fall back to 0..65535 and step 1, so such a code accepts any word.
        d.min = ToInt(items[5], n) ? static_cast<int>(n) : 0;
        d.max = ToInt(items[6], n) ? static_cast<int>(n) : 65535;
        d.step = ToInt(items[8], n) ? static_cast<int>(n) : 1;
        // Data type and special values are optional trailing fields. Without them the code is
        // compared as a plain integer and has no specials.
        if (items.size() > TKorvanCfgFile::riDataType && ToInt(items[TKorvanCfgFile::riDataType], n))
            d.type = static_cast<int>(n);
        if (items.size() > TKorvanCfgFile::riSpecialValues) {
            const auto sv = vantel::SplitSpecialValues(items[TKorvanCfgFile::riSpecialValues]);
            if (!sv.first.empty()) d.specials.push_back(sv.first);
            if (!sv.second.empty()) d.specials.push_back(sv.second);
        }
        // As delivered, by the rule the demo station follows too.
        d.value = vantel::DeliveredValue(cfg.Row(i));
        codes.push_back(d);
    }
    auto station = std::make_unique<SimStation>(address, model, codes);
    // Series data with a nonzero type supplies the default tuning time and the code that decides
    // remote operation. That is the terminal-link code when the link type is set and the code is
    // named, else the frequency-link code.
    const auto ser = sys.GetSerFile(model.invType, model.capacity, model.romVer);
    double seconds = tuningSeconds;
    if (ser && ser->InvType != 0) {
        if (seconds < 0) seconds = ser->TuningTime;
        if (ser->LinkType && !ser->LinkParaTml.empty())
            station->SetLinkOperationCode(ser->LinkParaTml);
        else if (!ser->LinkParaFrq.empty())
            station->SetLinkOperationCode(ser->LinkParaFrq);
    }
    // A tuningSeconds of 0 or more wins. Otherwise the series time is used, and 5 s when there is
    // no series time or it is negative.
    station->SetTuningSeconds(seconds < 0 ? 5 : seconds);
    out = std::move(station);
    return true;
}

std::vector<ModelId> ShippedModels(const std::string& programDir) {
    TSysData1 sys(programDir, false);
    sys.SaveOnDestroy = false;
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be read sets ec and yields no entries, so no models. Names are sorted
    // so that --model mixed assigns the same models on every run.
    for (const auto& e : std::filesystem::directory_iterator(sys.ProgramFolder(), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && vantel::EqualsNoCase(n.substr(n.size() - 4), ".cfg")) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::vector<ModelId> models;
    for (const std::string& n : names) {
        TIniFile ini;
        if (!ini.Load(sys.ProgramFolder() + n)) continue;
        std::uint16_t type = 0, rom = 0;
        // A file without a parsable nonzero InvType is skipped; a missing RomVer reads as 0.
        if (!vantel::ParseWord16(ini.ReadString("Management", "InvType", ""), true, type) || type == 0) continue;
        if (!vantel::ParseWord16(ini.ReadString("Management", "RomVer", "0"), false, rom)) continue;
        ModelId m;
        m.invType = type;
        m.romVer = rom;
        m.capacity = 0;
        const auto ser = sys.GetSerFile(type, 0, rom);
        // The capacity is the series' first capacity code strictly between 0 and 65535. With no
        // series data or no such code, 370 is used.
        for (int i = 0; i < TKorvanSerFile::kCapacityCount && ser; ++i) {
            const int code = ser->CapacityCode(i);
            if (code > 0 && code < 65535) {
                m.capacity = static_cast<std::uint16_t>(code);
                break;
            }
        }
        if (m.capacity == 0) m.capacity = 370;
        models.push_back(m);
    }
    return models;
}

bool StationModels(const SimOptions& o, std::map<int, ModelId>& out, std::string& error) {
    out.clear();
    std::vector<ModelId> shipped;
    std::shared_ptr<TSysData1> sys;
    if (o.mixedModels) {
        shipped = ShippedModels(o.programDir);
        if (shipped.empty()) {
            error = "--model mixed: no parameter configuration file in the program folder";
            return false;
        }
        sys = std::make_shared<TSysData1>(o.programDir, false);
        sys->SaveOnDestroy = false;
    }
    std::size_t turn = 0;
    // Precedence for each station: its own --model STATION=..., then the single --model unless
    // mixed, then the shipped list in turn.
    for (int address : o.stations) {
        auto own = o.stationModels.find(address);
        if (own != o.stationModels.end()) {
            out[address] = own->second;
            continue;
        }
        if (!o.mixedModels) {
            out[address] = o.model;
            continue;
        }
        // Round n of the shipped list takes the series' n-th capacity, so two
        // stations of one model still differ in their capacity.
        ModelId m = shipped[turn % shipped.size()];
        const std::size_t round = turn / shipped.size();
        ++turn;
        const auto ser = sys->GetSerFile(m.invType, m.capacity, m.romVer);
        std::vector<std::uint16_t> capacities;
        for (int i = 0; i < TKorvanSerFile::kCapacityCount && ser; ++i) {
            const int code = ser->CapacityCode(i);
            if (code > 0 && code < 65535) capacities.push_back(static_cast<std::uint16_t>(code));
        }
        // With no capacity list, the model keeps the capacity ShippedModels chose.
        if (!capacities.empty()) m.capacity = capacities[round % capacities.size()];
        out[address] = m;
    }
    return true;
}

Simulator::Simulator(SimOptions options, std::vector<std::unique_ptr<SimStation>> stations)
    : options_(std::move(options)), rng_(options_.seed) {
    // Stations are keyed by address; a later station with the same address replaces the earlier
    // one.
    for (auto& s : stations) {
        const int a = s->Address();
        stations_[a] = std::move(s);
    }
}

SimStation* Simulator::Station(int address) {
    auto it = stations_.find(address);
    return it == stations_.end() ? nullptr : it->second.get();
}

double Simulator::WireMs(std::size_t chars) const {
    if (options_.wireSpeed <= 0) return 0;
    // Example: 16 characters at 10 bits each over 9600 bit/s take 1000 × 16 × 10 / 9600 ≈ 16.7 ms.
    // A speed of 0 or less turns wire timing off.
    return 1000.0 * static_cast<double>(chars) * options_.BitsPerChar() / options_.wireSpeed;
}

void Simulator::Tick(double nowMs) {
    // Alarm times count from the first Tick, which comes with Run's first poll or Feed's first
    // call.
    if (startMs_ < 0) startMs_ = nowMs;
    for (AlarmSpec& al : options_.alarms) {
        // Each alarm fires once and clears at most once. An alarm whose address has no station is
        // still marked done. The flags live in this object's copy of the options, so the
        // SimOptions the caller passed stay unchanged.
        if (!al.done && nowMs - startMs_ >= al.atSeconds * 1000.0) {
            if (SimStation* s = Station(al.station)) s->RaiseAlarm(al.code, nowMs);
            al.done = true;
        }
        if (al.done && !al.cleared && al.holdSeconds > 0 &&
            nowMs - startMs_ >= (al.atSeconds + al.holdSeconds) * 1000.0) {
            if (SimStation* s = Station(al.station)) s->ClearAlarm();
            al.cleared = true;
        }
    }
}

// The first matching fault in command-line order wins. seen counts every request that reaches a
// fault and matches its code and station, including ones then passed over for count or share, so
// after=N lets through the first N such requests. A negative count or share means no limit.
const FaultSpec* Simulator::PickFault(int station, const std::string& code) {
    for (FaultSpec& f : options_.faults) {
        if (!f.code.empty() && f.code != code) continue;
        if (f.station != 0 && f.station != station) continue;
        if (f.seen++ < f.after) continue;
        if (f.count >= 0 && f.used >= f.count) continue;
        if (f.share >= 0 && std::uniform_real_distribution<double>(0, 1)(rng_) >= f.share) continue;
        ++f.used;
        return &f;
    }
    return nullptr;
}

std::string Simulator::Answer(const std::string& frame, double nowMs, bool& silent) {
    silent = true;
    RequestFrame rq;
    const RequestCheck check = ParseRequestFrame(frame, rq);
    if (rq.Station == kBroadcastStation) {
        // The switch messages carry blanks where a number would be: a format
        // error for any other command, but their checksum must hold.
        if (check == RequestCheck::NotAFrame || check == RequestCheck::BadChecksum) return {};
        // '!' and '_' switch protocol_ away from frames, and Feed then skips everything until the
        // matching back message. A broadcast write reaches the stations only when its frame
        // checked Ok.
        if (rq.Command == '!') protocol_ = Protocol::Rtu;
        else if (rq.Command == '_') protocol_ = Protocol::Keypad;
        else if (check == RequestCheck::Ok && (rq.Command == 'W' || rq.Command == 'A')) {
            for (auto& [addr, s] : stations_) s->HandleBroadcast({rq.Command, rq.Group, rq.Number, rq.Data}, nowMs);
        }
        return {};
    }
    SimStation* station = Station(rq.Station);
    if (!station) return {};  // another station's frame: not ours to answer

    // The fault is picked before the checksum and format checks. Silence therefore also swallows
    // damaged frames, and a nak, forget or other fault picked for such a frame is used up while
    // the frame still answers 71 or 74.
    const FaultSpec* fault = PickFault(rq.Station, CodeOf(rq.Group, rq.Number));
    if (fault && fault->kind == FaultSpec::Kind::Silence) return {};
    silent = false;
    if (check == RequestCheck::BadChecksum) return BuildNakFrame(rq.Station, rq.Command, rq.Group, rq.Number, 71);
    if (check == RequestCheck::BadFormat) return BuildNakFrame(rq.Station, rq.Command, rq.Group, rq.Number, 74);
    if (fault && fault->kind == FaultSpec::Kind::Nak)
        return BuildNakFrame(rq.Station, rq.Command, rq.Group, rq.Number, fault->arg);
    // A write acknowledged as done that the station does not keep.
    if (fault && fault->kind == FaultSpec::Kind::Forget && (rq.Command == 'W' || rq.Command == 'A'))
        return BuildAckFrame(rq.Station, rq.Command, rq.Group, rq.Number, rq.Data);

    // Only here does the station see the request; every earlier return leaves its state untouched.
    const StationAnswer a = station->Handle({rq.Command, rq.Group, rq.Number, rq.Data}, nowMs);
    int from = rq.Station;
    if (fault && fault->kind == FaultSpec::Kind::OtherStation)
        from = fault->arg > 0 && fault->arg != rq.Station ? fault->arg : rq.Station % 31 + 1;
    std::string reply = a.nak ? BuildNakFrame(from, rq.Command, rq.Group, rq.Number, a.nak)
                              : BuildAckFrame(from, rq.Command, rq.Group, rq.Number, a.value, a.negative);
    if (fault) {
        switch (fault->kind) {
            case FaultSpec::Kind::Bcc: {
                // Bytes 14 and 15 of the reply are replaced with the hex of a block check that
                // always differs from the right one, keeping the length.
                const std::uint8_t wrong = static_cast<std::uint8_t>(BlockCheck(reply) + 0x5A);
                reply.replace(14, 2, HexByte(wrong));
                break;
            }
            // extra appends DEL bytes (0x7F); missing cuts the reply short by arg bytes.
            case FaultSpec::Kind::Extra: reply.append(static_cast<std::size_t>(fault->arg), '\x7F'); break;
            case FaultSpec::Kind::Missing: reply.resize(reply.size() - static_cast<std::size_t>(fault->arg)); break;
            default: break;
        }
    }
    return reply;
}

std::vector<Simulator::Output> Simulator::Feed(std::string_view bytes, double nowMs) {
    std::vector<Output> out;
    // A frame's bytes follow each other closely; a fragment left over from
    // long ago is line noise and must not swallow the next request.
    if (!buffer_.empty() && protocol_ == Protocol::Xpb && nowMs - lastRxMs_ > 100 + WireMs(kFrameLength))
        buffer_.clear();
    lastRxMs_ = nowMs;
    buffer_.append(bytes.data(), bytes.size());
    // Tick runs before the frames are answered, so a timed alarm due by now already shows in these
    // replies.
    Tick(nowMs);

    for (;;) {
        if (protocol_ != Protocol::Xpb) {
            const std::string& back = protocol_ == Protocol::Rtu ? kBackFromRtuMessage : kBackFromKeypadMessage;
            const std::size_t p = buffer_.find(back);
            if (p == std::string::npos) {
                // Keeps the last back.size() - 1 bytes so that a back message split across reads
                // is still found; with an 8-byte message, 7 bytes stay.
                if (buffer_.size() >= back.size()) buffer_.erase(0, buffer_.size() - (back.size() - 1));
                return out;
            }
            buffer_.erase(0, p + back.size());
            protocol_ = Protocol::Xpb;
            continue;
        }
        // Bytes before the next SOH are noise and are dropped. A partial frame waits in buffer_
        // for the next Feed call.
        const std::size_t soh = buffer_.find(kSOH);
        if (soh == std::string::npos) {
            buffer_.clear();
            return out;
        }
        buffer_.erase(0, soh);
        if (buffer_.size() < kFrameLength) return out;
        const std::string frame = buffer_.substr(0, kFrameLength);
        RequestFrame probe;
        // Only NotAFrame counts as a false start. Frames with a bad checksum or format are
        // consumed whole, and Answer refuses them.
        if (ParseRequestFrame(frame, probe) == RequestCheck::NotAFrame) {
            buffer_.erase(0, 1);  // not a frame start after all: look for the next SOH
            continue;
        }
        buffer_.erase(0, kFrameLength);
        bool silent = true;
        std::string reply = Answer(frame, nowMs, silent);
        // A silent or empty reply produces no output, but the frame is consumed either way.
        if (silent || reply.empty()) continue;
        // The request takes its wire time to arrive, the station its latency,
        // the reply its wire time to leave.
        const double due = nowMs + WireMs(kFrameLength) + options_.latencyMs + WireMs(reply.size());
        out.push_back({std::move(reply), due});
    }
}

// Returns when stop is set, on a hang-up if endAtHangUp is set, or after replyLimit replies if it
// is positive. Replies go out in the order Feed returned them. Nothing is read while a reply waits
// for its due time.
Simulator::RunEnd Simulator::Run(int fd, const std::atomic<bool>& stop, bool endAtHangUp, int replyLimit) {
    // Replies are timed to the wire: sleep with the finest slack available.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    char buf[4096];
    int replies = 0;
    while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        // The 10 ms timeout keeps stop and Tick serviced while the line is idle.
        const int r = ::poll(&p, 1, 10);
        const double now = NowMs();
        Tick(now);
        if (r <= 0) continue;
        // An event without POLLIN, such as a hang-up, either ends the run or backs off 10 ms so
        // the loop does not spin.
        if (!(p.revents & POLLIN)) {
            if (endAtHangUp) return RunEnd::HungUp;
            ::usleep(10000);  // hang-up with nobody on the far end: wait for one
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            // With endAtHangUp, end of file or a real read error ends the run, while EAGAIN and
            // EINTR only retry. Without it, a real error backs off 10 ms.
            if (endAtHangUp && (n == 0 || (errno != EAGAIN && errno != EINTR))) return RunEnd::HungUp;
            if (n < 0 && errno != EAGAIN && errno != EINTR) ::usleep(10000);
            continue;
        }
        for (Output& o : Feed(std::string_view(buf, static_cast<std::size_t>(n)), now)) {
            SleepUntilMs(o.dueMs);
            const double late = NowMs() - o.dueMs;
            // These two sum how late each reply went out past its due time; an early reply counts
            // as 0.
            lateMsTotal_.store(lateMsTotal_.load() + std::max(0.0, late));
            lateCount_.fetch_add(1);
            // The far end's queue full for 20 ms (a master that went away
            // and nobody reads): the reply is lost on the line, we go on
            // listening.
            const double giveUp = NowMs() + 20;
            std::size_t done = 0;
            // Partial writes continue from done, and EAGAIN or EINTR retry after 1 ms. Another
            // error drops the rest of this reply, and stop or the 20 ms limit also end the
            // attempt.
            while (done < o.bytes.size() && !stop.load() && NowMs() < giveUp) {
                const ssize_t w = ::write(fd, o.bytes.data() + done, o.bytes.size() - done);
                if (w > 0) done += static_cast<std::size_t>(w);
                else if (w < 0 && errno != EAGAIN && errno != EINTR) break;
                else ::usleep(1000);
            }
            if (options_.verbose) std::fprintf(stderr, "vantel-sim: answered %zu bytes\n", o.bytes.size());
            // A reply counts toward replyLimit even if only part of it was written.
            if (replyLimit > 0 && ++replies >= replyLimit) return RunEnd::ReplyLimit;
        }
    }
    return RunEnd::Stopped;
}

}  // namespace vantel::sim
