// vantel-cli get / set: read or write single codes of one station over the
// line (or the engine's demo mode), one request at a time through the
// request engine.
#include "Command.h"

#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "model/IniFile.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitRefused = 2;
constexpr int kExitTimeOut = 3;

const char* const kLinkUsage =
    "LINK: --demo | --port DEVICE|ComN [--baud N] [--bits 7|8] [--parity none|odd|even]\n"
    "      [--stop 1|2] [--timeout MS] [--retry N] [--protocol-at-exit keep|rtu|keypad]";

struct LinkOptions {
    std::optional<bool> demo;
    std::optional<std::string> port;
    std::optional<int> baud, bits, stop, timeout, retry, protocol;
    std::optional<int> parity;
    int station = 0;
    std::vector<std::string> items;  // codes, or CODE=VALUE
};

struct CodeRef {
    std::string text;  // as given
    char group = 0;
    int number = 0;
};

bool ParseInt(const std::string& s, long& v) {
    std::int32_t n = 0;
    if (!vantel::ParseInt32(s, false, n)) return false;
    v = n;
    return true;
}

// Group character and two digits: F03, #01, M09, S05. Monitor items 1..48
// and command data 1..20 are checked here, function codes by the station.
bool ParseCode(const std::string& text, CodeRef& out, std::string& error) {
    if (text.size() != 3 || !std::isdigit(static_cast<unsigned char>(text[1])) ||
        !std::isdigit(static_cast<unsigned char>(text[2])) ||
        !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '#' || text[0] == '$')) {
        error = "\"" + text + "\" is not a code (a group character and two digits, e.g. F03, M09, S05)";
        return false;
    }
    out.text = text;
    out.group = text[0];
    out.number = (text[1] - '0') * 10 + (text[2] - '0');
    if (out.group == 'M' && (out.number < 1 || out.number > 48)) {
        error = "monitor items are M01..M48, not " + text;
        return false;
    }
    if (out.group == 'S' && (out.number < 1 || out.number > 20)) {
        error = "command data are S01..S20, not " + text;
        return false;
    }
    return true;
}

bool ParseArgs(const std::vector<std::string>& args, LinkOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.rfind("--", 0) != 0) {
            o.items.push_back(a);
            continue;
        }
        std::string value;
        bool inlineValue = false;
        const std::size_t eq = a.find('=');
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        }
        if (a == "--demo") {
            if (inlineValue) {
                error = "--demo takes no value";
                return false;
            }
            o.demo = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            value = args[++i];
        }
        long n = 0;
        auto number = [&](long lo, long hi, std::optional<int>& into) {
            if (!ParseInt(value, n) || n < lo || n > hi) {
                error = "bad value \"" + value + "\" for " + a + " (" + std::to_string(lo) + ".." +
                        std::to_string(hi) + ")";
                return false;
            }
            into = static_cast<int>(n);
            return true;
        };
        if (a == "--port") {
            if (value.empty()) {
                error = "--port needs a device";
                return false;
            }
            o.port = value;
        } else if (a == "--station") {
            std::optional<int> s;
            if (!number(1, 31, s)) return false;
            o.station = *s;
        } else if (a == "--baud") {
            if (!number(50, 4000000, o.baud)) return false;
        } else if (a == "--bits") {
            if (!number(5, 8, o.bits)) return false;
        } else if (a == "--stop") {
            if (!number(1, 2, o.stop)) return false;
        } else if (a == "--timeout") {
            if (!number(1, 600000, o.timeout)) return false;
        } else if (a == "--retry") {
            if (!number(0, 100, o.retry)) return false;
        } else if (a == "--parity") {
            if (value == "none") o.parity = cpbNone;
            else if (value == "odd") o.parity = cpbOdd;
            else if (value == "even") o.parity = cpbEven;
            else {
                error = "bad parity \"" + value + "\" (none, odd or even)";
                return false;
            }
        } else if (a == "--protocol-at-exit") {
            if (value == "keep") o.protocol = 0;
            else if (value == "rtu") o.protocol = 1;
            else if (value == "keypad") o.protocol = 2;
            else {
                error = "bad protocol \"" + value + "\" (keep, rtu or keypad)";
                return false;
            }
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.demo && o.port) {
        error = "--demo and --port exclude each other";
        return false;
    }
    if (o.station == 0) {
        error = "--station N is required";
        return false;
    }
    if (o.items.empty()) {
        error = "no code given";
        return false;
    }
    return true;
}

int Usage(const char* command, const std::string& error) {
    std::fprintf(stderr, "vantel-cli %s: %s\n", command, error.c_str());
    if (std::string(command) == "get")
        std::fprintf(stderr, "usage: vantel-cli get LINK --station N CODE...\n%s\n", kLinkUsage);
    else
        std::fprintf(stderr, "usage: vantel-cli set LINK --station N CODE=VALUE...\n%s\n", kLinkUsage);
    return kExitUsage;
}

int RunLink(const char* command, const std::vector<std::string>& args, bool write) {
    LinkOptions o;
    std::string error;
    if (!ParseArgs(args, o, error)) return Usage(command, error);

    struct Job {
        CodeRef code;
        int value = 0;
    };
    std::vector<Job> jobs;
    for (const std::string& item : o.items) {
        Job job;
        std::string codeText = item;
        if (write) {
            const std::size_t eq = item.find('=');
            long v = 0;
            if (eq == std::string::npos)
                return Usage(command, "\"" + item + "\" is not CODE=VALUE");
            codeText = item.substr(0, eq);
            if (!ParseInt(item.substr(eq + 1), v) || v < -32768 || v > 65535)
                return Usage(command, "bad value in \"" + item + "\" (-32768..65535)");
            job.value = static_cast<int>(v);
        } else if (item.find('=') != std::string::npos) {
            return Usage(command, "\"" + item + "\": get takes codes without values");
        }
        if (!ParseCode(codeText, job.code, error)) return Usage(command, error);
        if (write && job.code.group == 'M') return Usage(command, "monitor items cannot be written (" + codeText + ")");
        jobs.push_back(job);
    }

    // Defaults from the settings file beside the program; it is only read.
    TKorvanIniFile ini;
    ini.FileName = TSysData1::ExecutableFolder() + TSysData1::kIniFileName;
    ini.LoadIni();
    const TTransmitInfo& info = ini.TransmitInfo;
    const bool demo = o.demo.value_or(!o.port && ini.DemoMode);

    TCommVantel comm;
    {
        TCommLineSettings s = vantel::LineSettingsFromTexts(info);
        comm.SetLineSettings(s);
        comm.SetPortDevices(ini.PortDevice);
        if (o.port) {
            if (const int n = TKorvanIniFile::PortNumber(*o.port))
                comm.SetPort(static_cast<std::uint8_t>(n));
            else
                comm.SetDevice(*o.port);
        }
        if (o.baud) comm.SetBaudRate(*o.baud);
        if (o.bits) comm.SetbyteSize(static_cast<TCommByteSize>(*o.bits - 4));
        if (o.stop) comm.SetStopBits(*o.stop == 2 ? csb2 : csb1);
        if (o.parity) comm.SetParityBits(static_cast<TCommParityBits>(*o.parity));
    }
    const int timeout = o.timeout.value_or(info.AnsInterval > 0 ? info.AnsInterval : 1000);
    const int retry = o.retry.value_or(std::max(0, info.Retry));

    TLoopDispatcher dispatcher;
    int status = kExitOk;
    {
        TKorvanTransmit engine(dispatcher);
        engine.Demo = demo;
        engine.Comm = demo ? nullptr : &comm;
        engine.TimeOut = timeout;
        engine.Retry = retry;
        engine.ProtcolChange = o.protocol.value_or(0);  // a command-line tool leaves the line as it found it
        if (!demo) comm.OnCommReceive = [&engine](TCommPortBase&, std::uint16_t n) { engine.CommReceive(n); };
        // On every way out: the engine stops first (it may still switch the
        // stations' protocol through the port), then the port closes, which
        // ends its watch thread before the engine it calls goes away.
        struct Closer {
            TKorvanTransmit& engine;
            TCommVantel& comm;
            ~Closer() {
                engine.Shutdown();
                comm.Close();
            }
        } closer{engine, comm};
        // Opened here, once its receive handler is in place, so that the
        // watch thread never sees the handler being assigned.
        if (!demo) {
            try {
                comm.Open();
            } catch (const ECommError& e) {
                const std::string why = comm.LastOpenFailure();
                std::fprintf(stderr, "Do not open the communication port\n%s: %s%s%s\n",
                             comm.DevicePath().c_str(), e.what(), why.empty() ? "" : " - ", why.c_str());
                return kExitUsage;
            }
        }

        bool done = false, timedOut = false, refused = false, portFailed = false;
        int data = 0;
        engine.OnKorvanTransmitReceive = [&](TKorvanTransmit& e, int, bool errTimeOut, bool err) {
            done = true;
            timedOut = errTimeOut;
            refused = err;
            data = e.Data;
        };
        engine.OnWarning = [&](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            portFailed = true;
        };

        // Worst case of one exchange: every attempt times out, plus the
        // pause before the first repetition; anything beyond is a fault.
        const auto bound = std::chrono::milliseconds(static_cast<long long>(timeout + 50) * (retry + 1) + 300 + 2000);
        for (const Job& job : jobs) {
            done = timedOut = refused = false;
            data = 0;
            const std::string cmd = write ? "W" : "R";
            if (!engine.AddRequest(cmd, write ? job.value : 0, timeout, job.code.number,
                                   std::string(1, job.code.group), "", o.station - 1)) {
                std::fprintf(stderr, "%s: the request queue is full\n", job.code.text.c_str());
                return kExitUsage;
            }
            const bool finished = dispatcher.ProcessUntil([&] { return done || portFailed; }, bound);
            if (portFailed) {
                engine.CancelRequests(-1);
                return kExitUsage;
            }
            if (!finished || timedOut) {
                if (!finished) engine.CancelRequests(-1);
                std::fprintf(stderr, "%s: Communication timeout error\n", job.code.text.c_str());
                status = std::max(status, kExitTimeOut);
                continue;
            }
            if (refused) {
                const std::string text = vantel::RefusalText(data);
                if (text.empty())
                    std::fprintf(stderr, "%s: refused with code %d\n", job.code.text.c_str(), data);
                else
                    std::fprintf(stderr, "%s: %s\n", job.code.text.c_str(), text.c_str());
                if (status != kExitTimeOut) status = kExitRefused;
                continue;
            }
            const unsigned shown = write ? static_cast<unsigned>(job.value) & 0xFFFFu
                                         : static_cast<unsigned>(data) & 0xFFFFu;
            std::printf("%s=%u\n", job.code.text.c_str(), shown);
            std::fflush(stdout);
        }
    }
    return status;
}

int RunGet(const std::vector<std::string>& args) { return RunLink("get", args, false); }
int RunSet(const std::vector<std::string>& args) { return RunLink("set", args, true); }

CliRegistrar getCommand({"get", "get LINK --station N CODE...   read codes (F03, #01, M09, S05) of a station", RunGet});
CliRegistrar setCommand({"set", "set LINK --station N CODE=VALUE...   write function codes or S items of a station", RunSet});

}  // namespace
