// vantel-cli get / set: read or write single codes of one station over the
// line (or the engine's demo mode), one request at a time through the
// request engine.
#include "CliJournal.h"
#include "CliOptions.h"
#include "Command.h"
#include "LinkSession.h"
#include "Progress.h"
#include "RecordWriter.h"
#include "TransferCommon.h"

#include "jobs/JournalWrites.h"
#include "link/CommVantel.h"
#include "link/Dispatcher.h"
#include "link/Frames.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "model/IniFile.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantel::cli;

struct GetSetOptions : LinkOptions {
    std::optional<int> station;
    std::vector<std::string> items;  // codes, or CODE=VALUE
    RecordFormat format = RecordFormat::Text;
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

int RunLink(const GetSetOptions& o, bool write) {
    CheckLinkOptions(o);
    if (!o.station) throw CliUsageError("--station N is required");
    if (o.items.empty()) throw CliUsageError("no code given");
    const int station = *o.station;
    std::string error;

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
            if (eq == std::string::npos) throw CliUsageError("\"" + item + "\" is not CODE=VALUE");
            codeText = item.substr(0, eq);
            if (!ParseInt(item.substr(eq + 1), v) || v < -32768 || v > 65535)
                throw CliUsageError("bad value in \"" + item + "\" (-32768..65535)");
            job.value = static_cast<int>(v);
        } else if (item.find('=') != std::string::npos) {
            throw CliUsageError("\"" + item + "\": get takes codes without values");
        }
        if (!ParseCode(codeText, job.code, error)) throw CliUsageError(error);
        if (write && job.code.group == 'M')
            throw CliUsageError("monitor items cannot be written (" + codeText + ")");
        jobs.push_back(job);
    }

    // Defaults from the program's settings file; it is only read (and its
    // folder not made).
    TKorvanIniFile ini;
    ini.FileName = TProgramFolders::OfThisProgram().Write + TSysData1::kIniFileName;
    ini.LoadIni();
    const TTransmitInfo& info = ini.TransmitInfo;
    const bool demo = o.demo || (!o.port && ini.DemoMode);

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
        static const TCommParityBits kParity[] = {cpbNone, cpbOdd, cpbEven};
        if (o.parity) comm.SetParityBits(kParity[*o.parity]);
    }
    // The change journal of set: the station's model (as detection stored
    // it, else asked of the station before the first write), whose
    // definition gives the value texts, and each code's value read just
    // before it is written, so that the journal says what it was.
    std::unique_ptr<TSysData1> defs;
    TKorvanCfgFile cfg;
    bool haveCfg = false;
    TJournalTarget target;
    std::unique_ptr<TJournalFormat> format;
    std::vector<std::optional<int>> oldValues(jobs.size());
    const auto loadModel = [&] {
        const auto type = static_cast<std::uint16_t>(target.InvType);
        const auto cap = static_cast<std::uint16_t>(target.Capacity);
        const auto rom = static_cast<std::uint16_t>(target.RomVer);
        cfg.FileName = defs->ModelFile(defs->BuildModelName(type, cap, rom) + ".cfg");
        haveCfg = cfg.LoadCfg(cap, defs->SerFileLookup());
        format = std::make_unique<TJournalFormat>(defs->GetSerFile(type, cap, rom));
    };
    if (write) {
        defs = std::make_unique<TSysData1>("", false);
        defs->SaveOnDestroy = false;
        target = JournalTargetOf(CommandLine(), station - 1, defs.get(), nullptr);
        if (target.InvType != 0) loadModel();
        if (!format) format = std::make_unique<TJournalFormat>();
    }
    // Kept as each reply comes; from: the codes not sent after a stop.
    const auto journal = [&](std::size_t index, TJournalEntry::TResult result, int refusal = 0) {
        if (!write) return;
        const CodeRef& code = jobs[index].code;
        const int row = haveCfg ? cfg.IndexOfCode(code.text) : -1;
        CliJournal().Keep({JournalEntryOf(target, code.text, row >= 0 ? &cfg.Row(static_cast<std::size_t>(row)) : nullptr,
                                          *format, oldValues[index], jobs[index].value, result, refusal)});
    };
    const auto journalNotSent = [&](std::size_t from) {
        for (std::size_t k = from; k < jobs.size(); ++k) journal(k, TJournalEntry::TResult::NotSent);
    };

    const int timeout = o.timeout.value_or(info.AnsInterval > 0 ? info.AnsInterval : 1000);
    const int retry = o.retry.value_or(std::max(0, info.Retry));

    TLoopDispatcher dispatcher;
    int status = kExitOk;
    {
        TKorvanTransmit engine(dispatcher);
        engine.Demo = demo;
        if (demo) engine.DemoSet = ProgramDemoSet();
        engine.Comm = demo ? nullptr : &comm;
        engine.TimeOut = timeout;
        engine.Retry = retry;
        engine.ProtcolChange = ProtocolAtExit(o, ini);
        NoteLinkInEffect({engine.ProtcolChange, retry, timeout});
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
                std::fprintf(stderr, "%s\n", PortOpenFailure(comm, e).c_str());
                return kExitUsage;
            }
        }

        // Answers as they come; after this point every way out closes the
        // record output properly.
        RecordWriter out(stdout, o.format, {{"code"}, {"value", true}}, TextLayout::Assignments);
        ProgressLine progress;

        bool done = false, timedOut = false, refused = false, portFailed = false;
        int data = 0;
        engine.OnKorvanTransmitReceive = [&](TKorvanTransmit& e, int, bool errTimeOut, bool err) {
            done = true;
            timedOut = errTimeOut;
            refused = err;
            data = e.Data;
        };
        engine.OnWarning = [&](const std::string& text) {
            progress.Clear();
            std::fprintf(stderr, "%s\n", WithOpenReason(text, demo ? nullptr : &comm).c_str());
            portFailed = true;
        };

        // Worst case of one exchange: every attempt times out, plus the
        // pause before the first repetition; anything beyond is a fault.
        const auto bound = std::chrono::milliseconds(static_cast<long long>(timeout + 50) * (retry + 1) + 300 + 2000);
        // One read for the journal; false when the station did not answer
        // it or the port failed (the journal then asks nothing more).
        enum class TAsked { Answered, Refused, Silent };
        const auto ask = [&](char group, int number, int& value) {
            done = timedOut = refused = false;
            data = 0;
            if (!engine.AddRequest("R", 0, timeout, number, std::string(1, group), "", station - 1))
                return TAsked::Silent;
            const bool finished = dispatcher.ProcessUntil([&] { return done || portFailed; }, bound);
            if (!finished) engine.CancelRequests(-1);
            if (!finished || portFailed || timedOut) return TAsked::Silent;
            if (refused) return TAsked::Refused;
            value = data;
            return TAsked::Answered;
        };
        bool askForJournal = write;
        if (write && target.InvType == 0) {
            progress.Show("station " + std::to_string(station) + ": reading its model");
            int type = 0, cap = 0, rom = 0;
            const bool known = ask('M', 23, type) == TAsked::Answered && ask('M', 24, cap) == TAsked::Answered &&
                               ask('M', 25, rom) == TAsked::Answered;
            progress.Clear();
            if (portFailed) {
                journalNotSent(0);
                return kExitUsage;
            }
            askForJournal = !timedOut;
            if (known && (type & 0xFFFF) != 0 && (cap & 0xFFFF) != 0 && (cap & 0xFFFF) != 0xFFFF) {
                target.InvType = type & 0xFFFF;
                target.Capacity = cap & 0xFFFF;
                target.RomVer = rom & 0xFFFF;
                loadModel();
            }
        }
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Job& job = jobs[i];
            progress.Show("station " + std::to_string(station) + (write ? ": writing " : ": reading ") +
                          job.code.text + " (" + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + ")");
            if (askForJournal) {
                int before = 0;
                const TAsked a = ask(job.code.group, job.code.number, before);
                if (a == TAsked::Answered) oldValues[i] = before & 0xFFFF;
                if (portFailed) {
                    progress.Clear();
                    journalNotSent(i);
                    return kExitUsage;
                }
                // A station that did not answer the read is not asked again
                // before each write.
                if (a == TAsked::Silent) askForJournal = false;
            }
            done = timedOut = refused = false;
            data = 0;
            const std::string cmd = write ? "W" : "R";
            if (!engine.AddRequest(cmd, write ? job.value : 0, timeout, job.code.number,
                                   std::string(1, job.code.group), "", station - 1)) {
                progress.Clear();
                std::fprintf(stderr, "%s: the request queue is full\n", job.code.text.c_str());
                journalNotSent(i);
                return kExitUsage;
            }
            const bool finished = dispatcher.ProcessUntil([&] { return done || portFailed; }, bound);
            progress.Clear();
            if (portFailed) {
                engine.CancelRequests(-1);
                journalNotSent(i);
                return kExitUsage;
            }
            if (!finished || timedOut) {
                if (!finished) engine.CancelRequests(-1);
                journal(i, TJournalEntry::TResult::NoAnswer);
                std::fprintf(stderr, "%s: Communication timeout error\n", job.code.text.c_str());
                status = std::max(status, kExitTimeOut);
                continue;
            }
            if (refused) {
                journal(i, TJournalEntry::TResult::Refused, data);
                const std::string text = vantel::RefusalText(data);
                if (text.empty())
                    std::fprintf(stderr, "%s: refused with code %d\n", job.code.text.c_str(), data);
                else
                    std::fprintf(stderr, "%s: %s\n", job.code.text.c_str(), text.c_str());
                if (status != kExitTimeOut) status = kExitRefused;
                continue;
            }
            journal(i, TJournalEntry::TResult::Accepted);
            const unsigned shown = write ? static_cast<unsigned>(job.value) & 0xFFFFu
                                         : static_cast<unsigned>(data) & 0xFFFFu;
            out.Row({job.code.text, std::to_string(shown)});
        }
        // Answers that did not reach the output are no success.
        if (!out.Finish()) {
            std::fprintf(stderr, "vantel-cli %s: cannot write the output\n", write ? "set" : "get");
            if (status == kExitOk) status = kExitUsage;
        }
    }
    return status;
}

CliAction SetupLink(CLI::App& cmd, bool write) {
    auto o = std::make_shared<GetSetOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    if (write)
        cmd.add_option("ITEMS", o->items, "codes and the values to write (-32768..65535)")->type_name("CODE=VALUE");
    else
        cmd.add_option("CODES", o->items, "codes to read: F03, #01, M09, S05 ...")->type_name("CODE");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string("Without --demo or --port, the settings file beside the program gives the link.\n"
                           "Records: code, value (the value written, for set)."
                           + std::string(write ? "\nFor the change journal, set reads each code just before writing it, and the\n"
                                                 "station's model first when the settings do not name it."
                                               : "")));
    return [o, write] { return RunLink(*o, write); };
}

CliAction SetupGet(CLI::App& cmd) { return SetupLink(cmd, false); }
CliAction SetupSet(CLI::App& cmd) { return SetupLink(cmd, true); }

const std::string kGetUsage = std::string("get LINK --station N CODE... [--csv|--json]\n") + kLinkUsage;
const std::string kSetUsage = std::string("set LINK --station N CODE=VALUE... [--csv|--json]\n") + kLinkUsage;

const CliRegistrar kRegisterGet({"get", "read codes (F03, #01, M09, S05) of a station", kGetUsage.c_str(), SetupGet});
const CliRegistrar kRegisterSet({"set", "write function codes or S items of a station", kSetUsage.c_str(), SetupSet});

}  // namespace
