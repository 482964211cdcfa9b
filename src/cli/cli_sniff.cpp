// vantel-cli sniff: listens on a second adapter on the RS-485 pair and shows
// what the master and the stations say, as the communication monitor's
// lines or, with --decode, one line per exchange. It never transmits.
#include "CliOptions.h"
#include "Command.h"
#include "Progress.h"
#include "RecordWriter.h"

#include "link/CommVantel.h"
#include "link/CommMonitorText.h"
#include "link/ExchangeDecoder.h"
#include "link/FrameSplitter.h"
#include "link/Inverters1.h"
#include "link/ListenPort.h"
#include "model/IniFile.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;
using Clock = std::chrono::steady_clock;

// Filled by CLI11 in SetupSniff; an empty optional leaves the settings file's value on the line.
// bits holds 5..8 and parity an index 0..2 into kParity, as the transforms there allow.
struct SniffOptions {
    std::string port;
    std::optional<int> baud, bits, stop, parity;
    std::optional<int> timeout;
    bool decode = false;
    std::optional<std::string> model;
    RecordFormat format = RecordFormat::Text;
};

// Set by OnStopSignal on SIGINT or SIGTERM and read on each pass of the read loop; it is never
// cleared, so one signal ends the run.
std::atomic<bool> g_stop{false};
// C linkage, as sigaction takes a plain C handler; it only stores the flag.
extern "C" void OnStopSignal(int) { g_stop.store(true); }

// TYPE:CAPACITY:ROM, as "vantel-cli model" takes them.
bool ParseModel(const std::string& text, std::uint16_t& type, std::uint16_t& capacity, std::uint16_t& rom) {
    // Needs exactly two colons: for "$2113:0:2300" a is 5 and b is 7, no colon follows b, and the
    // parts are "$2113", "0" and "2300". With no colon a and b are both npos; a third colon fails
    // too.
    const std::size_t a = text.find(':');
    const std::size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || text.find(':', b + 1) != std::string::npos) return false;
    // Only the type part is parsed with the second argument true, and all three parts must parse.
    return vantel::ParseWord16(text.substr(0, a), true, type) &&
           vantel::ParseWord16(text.substr(a + 1, b - a - 1), false, capacity) &&
           vantel::ParseWord16(text.substr(b + 1), false, rom);
}

// Local wall-clock time of a moment on the steady clock.
std::string TimeText(Clock::time_point t) {
    // The moment's age on the steady clock is taken from the system clock's now, so a wall-clock
    // change after the moment shifts the shown time.
    const auto wall = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                             Clock::now() - t);
    const std::time_t secs = std::chrono::system_clock::to_time_t(wall);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// For three bytes this gives "skipped 3 bytes: " and their hex; one byte takes the singular.
std::string SkippedText(const std::string& bytes) {
    return "skipped " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte: " : " bytes: ") +
           vantel::HexBytes(bytes);
}

int RunSniff(const SniffOptions& o) {
    // --port is required, but an empty value still gets through the parser.
    if (o.port.empty()) throw CliUsageError("--port needs a device");

    // The line settings: the settings file's, then the options.
    TKorvanIniFile ini;
    // The settings are loaded first so that every option given below overrides them.
    ini.FileName = TProgramFolders::OfThisProgram().Write + TSysData1::kIniFileName;
    ini.LoadIni();
    TCommVantel line;
    line.SetLineSettings(vantel::LineSettingsFromTexts(ini.TransmitInfo));
    line.SetPortDevices(ini.PortDevice);
    // A nonzero PortNumber result selects the settings' numbered port; otherwise the text is used
    // as the device path.
    if (const int n = TKorvanIniFile::PortNumber(o.port)) line.SetPort(static_cast<std::uint8_t>(n));
    else line.SetDevice(o.port);
    if (o.baud) line.SetBaudRate(*o.baud);
    // Data bits 5..8 become 1..4, so 8 bits gives TCommByteSize value 4.
    if (o.bits) line.SetbyteSize(static_cast<TCommByteSize>(*o.bits - 4));
    if (o.stop) line.SetStopBits(*o.stop == 2 ? csb2 : csb1);
    // Indexed by the position of --parity's value in the OneOf list of SetupSniff, so both orders
    // must match.
    static const TCommParityBits kParity[] = {cpbNone, cpbOdd, cpbEven};
    if (o.parity) line.SetParityBits(kParity[*o.parity]);

    // The model files: of the module of the program's folders, which
    // neither changes the current directory nor writes the settings.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    vantel::TExchangeDecoder decoder;
    // The option comes first, then the settings' answer interval when it is positive, else 1000
    // ms.
    decoder.TimeOutMs = o.timeout.value_or(ini.TransmitInfo.AnsInterval > 0 ? ini.TransmitInfo.AnsInterval : 1000);
    // Lets the decoder load a station's model from the codes it sees; sys is declared before the
    // decoder, so it outlives this reference.
    decoder.LoadModel = [&sys](std::uint16_t t, std::uint16_t c, std::uint16_t r) {
        return vantel::LoadStationModel(sys, t, c, r);
    };
    // A fixed model is checked before the port opens, so a bad one ends the command without
    // listening.
    if (o.model) {
        std::uint16_t type = 0, capacity = 0, rom = 0;
        if (!ParseModel(*o.model, type, capacity, rom))
            throw CliUsageError("bad model \"" + *o.model + "\" (TYPE:CAPACITY:ROM, e.g. $2113:0:2300)");
        auto model = vantel::LoadStationModel(sys, type, capacity, rom);
        if (!model) throw CliUsageError("no configuration file for the model " + *o.model);
        decoder.SetModel(std::move(model));
    }

    TListenPort port;
    const std::string path = line.DevicePath();
    try {
        port.Open(path, line);
    } catch (const ECommError& e) {
        std::fprintf(stderr, "%s\n%s\n", kOpenPortFailed, e.what());
        return kExitUsage;
    }

    std::vector<RecordField> fields;
    // The rows below must match these lists in order and count: ten values with --decode, three
    // without.
    if (o.decode)
        fields = {{"time"}, {"station", true}, {"command"}, {"code"},     {"name"},
                  {"raw", true}, {"text"}, {"result"}, {"ms", true}, {"repetition"}};
    else
        fields = {{"time"}, {"kind"}, {"line"}};
    RecordWriter out(stdout, o.format, fields);
    TCommMonitorText monitor;
    // Every timeMs value is milliseconds since start; at turns one back into a steady-clock moment
    // for TimeText.
    const Clock::time_point start = Clock::now();
    auto at = [&](std::int64_t ms) { return start + std::chrono::milliseconds(ms); };

    auto show = [&](const vantel::TLinePiece& p) {
        using K = vantel::TLinePiece::Kind;
        // With --decode a skipped piece gets a row of its own, holding only the time and the
        // skipped bytes as result. It is still fed to the decoder like every other piece, and one
        // fed piece may complete any number of exchanges.
        if (o.decode) {
            if (p.kind == K::Skipped)
                out.Row({TimeText(at(p.timeMs)), "", "", "", "", "", "", SkippedText(p.bytes), "", ""});
            for (const vantel::TExchange& e : decoder.Feed(p)) out.Row(vantel::ExchangeFields(e, TimeText(at(e.timeMs))));
            return;
        }
        switch (p.kind) {
        case K::Skipped: out.Row({TimeText(at(p.timeMs)), "skipped", SkippedText(p.bytes)}); break;
        // Replies go to the monitor with first argument 1, requests and switch-backs with 0; each
        // call gives the text shown as the line.
        case K::Reply: out.Row({TimeText(at(p.timeMs)), "reply", *monitor.AddLine(1, p.bytes)}); break;
        case K::Request: out.Row({TimeText(at(p.timeMs)), "request", *monitor.AddLine(0, p.bytes)}); break;
        case K::SwitchBack: out.Row({TimeText(at(p.timeMs)), "switch-back", *monitor.AddLine(0, p.bytes)}); break;
        }
    };
    // Called on every pass, also when no bytes came, so the decoder can hand out exchanges by time
    // alone while the line is quiet.
    auto expire = [&](std::int64_t now) {
        if (!o.decode) return;
        for (const vantel::TExchange& e : decoder.Expire(now)) out.Row(vantel::ExchangeFields(e, TimeText(at(e.timeMs))));
    };

    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the wait ends at once
    // The previous handlers are kept and put back by Restore's destructor on every return from
    // here on.
    struct sigaction oldInt {}, oldTerm {};
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
    struct Restore {
        struct sigaction i, t;
        ~Restore() {
            sigaction(SIGINT, &i, nullptr);
            sigaction(SIGTERM, &t, nullptr);
        }
    } restore{oldInt, oldTerm};

    // A frame's bytes follow each other closely; a pause of a few
    // characters' time (at least 50 ms) ends whatever was half received.
    const int baud = std::max(1, line.EffectiveBaudRate());
    // Four characters of 11 bits each: at 9600 bit/s, 44000/9600 is 4 ms, which is raised to 50;
    // at 300 bit/s it is 146 ms. The max with 1 above keeps the division defined.
    const int gapMs = std::max(50, 4 * 11 * 1000 / baud);
    vantel::TFrameSplitter splitter;
    // Time of the last read that returned bytes; only a gap measured from it flushes the splitter.
    std::int64_t lastByteMs = 0;
    int status = kExitOk;
    char buf[512];
    while (!g_stop.load()) {
        std::size_t got = 0;
        try {
            // The 20 ms wait bounds each pass, so g_stop and the decoder's expiry are looked at
            // often.
            got = port.Read(buf, sizeof buf, 20);
        } catch (const ECommError& e) {
            std::fprintf(stderr, "vantel-cli sniff: %s: %s\n", path.c_str(), e.what());
            // A read error ends the loop but still goes through the flushing below, then exits
            // with kExitUsage.
            status = kExitUsage;
            break;
        }
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (got > 0) {
            lastByteMs = now;
            for (const vantel::TLinePiece& p : splitter.Feed(std::string_view(buf, got), now)) show(p);
        } else if (splitter.Held() > 0 && now - lastByteMs >= gapMs) {
            // A pause: a frame left half-way is noise, and noise heard so
            // far is shown now rather than with the next frame.
            for (const vantel::TLinePiece& p : splitter.Flush(now)) show(p);
        }
        expire(now);
    }
    // Ctrl+C: what was heard so far is shown whole.
    const std::int64_t end = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The splitter is flushed first, so its last pieces reach the decoder before the decoder
    // itself is flushed.
    for (const vantel::TLinePiece& p : splitter.Flush(end)) show(p);
    if (o.decode) {
        for (const vantel::TExchange& e : decoder.Flush()) out.Row(vantel::ExchangeFields(e, TimeText(at(e.timeMs))));
    }
    port.Close();
    // The exit status is kExitUsage when the output could not be written, whatever the loop's
    // status.
    const bool written = out.Finish();
    if (o.decode) std::fprintf(stderr, "%s\n", decoder.Statistics().Text().c_str());
    return written ? status : kExitUsage;
}

CliAction SetupSniff(CLI::App& cmd) {
    // Shared with the returned action, because CLI11 fills the fields at parse time, after this
    // function has returned.
    auto o = std::make_shared<SniffOptions>();
    cmd.add_option("--port", o->port, "serial device of the listening adapter, or ComN of the settings")
        ->required()
        ->type_name("DEVICE|ComN");
    cmd.add_option("--baud", o->baud, "line speed in bit/s")->transform(IntIn(50, 4000000))->type_name("N");
    cmd.add_option("--bits", o->bits, "data bits")->transform(IntIn(5, 8))->type_name("N");
    cmd.add_option("--parity", o->parity, "parity")
        ->transform(OneOf("parity", {"none", "odd", "even"}))
        ->type_name("none|odd|even");
    cmd.add_option("--stop", o->stop, "stop bits")->transform(IntIn(1, 2))->type_name("N");
    cmd.add_option("--timeout", o->timeout, "a request without reply for this long has timed out")
        ->transform(IntIn(1, 600000))
        ->type_name("MS");
    cmd.add_flag("--decode", o->decode, "one record per exchange: station, code, name, value, result, turnaround");
    cmd.add_option("--model", o->model, "model files for the names and values of every station")
        ->type_name("TYPE:CAPACITY:ROM");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(
        "Never transmits: the port is opened read-only. Ends on Ctrl+C; with --decode the\n"
        "statistics go to standard error then.\n"
        "Records: time, kind (request, reply, switch-back, skipped), line; with --decode\n"
        "time, station, command, code, name, raw, text, result, ms, repetition.");
    return [o] { return RunSniff(*o); };
}

// Constructing this constant at static initialization hands the command's name, summary, usage and
// setup function to CliRegistrar.
const CliRegistrar kRegisterSniff(
    {"sniff", "listen to the line through a second adapter and show the frames",
     "sniff --port DEVICE|ComN [--baud N] [--bits 5..8] [--parity none|odd|even] [--stop 1|2]\n"
     "      [--timeout MS] [--decode] [--model TYPE:CAPACITY:ROM] [--csv|--json]",
     SetupSniff});

}  // namespace
