// vantel-cli get / set: read or write single codes of one station over the
// line (or the engine's demo mode), one request at a time through the
// request engine. The station's model gives each function code's value as
// the editor shows it, so values are printed in both forms and set takes
// either, checked against the model's setting range before anything is
// written.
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
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"
#include "model/ValueCodec.h"
#include "model/SysData1.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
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

bool IsFunctionCode(const CodeRef& code) { return code.group != 'M' && code.group != 'S'; }

// One code of the command line and, for set, its value: the word to write,
// given plainly or converted from the value as the editor shows it.
struct Item {
    CodeRef code;
    std::string given;               // set: the value as given
    std::optional<int> word;         // set: the 16-bit word to write, once known
    const TParamRow* row = nullptr;  // the model's definition of the code, when known
};

// A plain decimal number is the raw word itself (scripts give words); a
// negative one is the word's two's complement.
bool IsPlainNumber(const std::string& text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::vector<Item> ParseItems(const std::vector<std::string>& given, bool write) {
    std::vector<Item> items;
    std::string error;
    for (const std::string& text : given) {
        Item item;
        std::string codeText = text;
        const std::size_t eq = text.find('=');
        if (write) {
            if (eq == std::string::npos) throw CliUsageError("\"" + text + "\" is not CODE=VALUE");
            codeText = text.substr(0, eq);
            item.given = text.substr(eq + 1);
            if (IsPlainNumber(item.given)) {
                long v = 0;
                if (!ParseInt(item.given, v) || v < -32768 || v > 65535)
                    throw CliUsageError("bad value in \"" + text + "\" (a raw word -32768..65535, or a value with its unit)");
                item.word = static_cast<int>(v) & 0xFFFF;
            } else if (item.given.empty()) {
                throw CliUsageError("bad value in \"" + text + "\" (a raw word -32768..65535, or a value with its unit)");
            }
        } else if (eq != std::string::npos) {
            throw CliUsageError("\"" + text + "\": get takes codes without values");
        }
        if (!ParseCode(codeText, item.code, error)) throw CliUsageError(error);
        if (write && item.code.group == 'M') throw CliUsageError("monitor items cannot be written (" + codeText + ")");
        items.push_back(item);
    }
    return items;
}

// The station's model as far as it is known: its definition rows, which
// give every function code's unit, range and value texts.
class StationModel {
public:
    explicit StationModel(int station) : defs_("", false) {
        defs_.SaveOnDestroy = false;
        // The model as detection stored it in the settings, if it did.
        target_ = JournalTargetOf(CommandLine(), station - 1, &defs_, nullptr);
        if (target_.InvType != 0) Load();
    }
    // Whether the settings named no model, so the station must be asked.
    bool Unnamed() const { return target_.InvType == 0; }
    bool Known() const { return haveCfg_; }
    void Identify(int type, int cap, int rom) {
        target_.InvType = type;
        target_.Capacity = cap;
        target_.RomVer = rom;
        Load();
    }
    const TJournalTarget& Target() const { return target_; }
    const TJournalFormat& Format() const { return format_; }
    const vantel::TTextListFn& Lists() const { return lists_; }

    // The definition of a code by the code shown (F03, u01) or the code on
    // the line (#01); null when the model or the code is not known.
    const TParamRow* RowOf(const CodeRef& code) const {
        if (!haveCfg_ || !IsFunctionCode(code)) return nullptr;
        int i = cfg_.IndexOfCode(code.text);
        for (std::size_t k = 0; i < 0 && k < cfg_.ParamDef.size(); ++k)
            if (cfg_.Row(k).LinkCode == code.text) i = static_cast<int>(k);
        return i >= 0 ? &cfg_.Row(static_cast<std::size_t>(i)) : nullptr;
    }

private:
    void Load() {
        const auto type = static_cast<std::uint16_t>(target_.InvType);
        const auto cap = static_cast<std::uint16_t>(target_.Capacity);
        const auto rom = static_cast<std::uint16_t>(target_.RomVer);
        cfg_.FileName = defs_.ModelFile(defs_.BuildModelName(type, cap, rom) + ".cfg");
        haveCfg_ = cfg_.LoadCfg(cap, defs_.SerFileLookup());
        ser_ = defs_.GetSerFile(type, cap, rom);
        split_.clear();
    }

    TSysData1 defs_;
    TKorvanCfgFile cfg_;
    bool haveCfg_ = false;
    TJournalTarget target_;
    std::shared_ptr<const TKorvanSerFile> ser_;
    mutable std::map<int, std::vector<std::string>> split_;
    vantel::TTextListFn lists_ = [this](int n) -> const std::vector<std::string>* {
        auto it = split_.find(n);
        if (it == split_.end()) it = split_.emplace(n, vantel::SplitTextList(ser_.get(), n)).first;
        return &it->second;
    };
    TJournalFormat format_{lists_};
};

// A word as the editor shows it under its row ("" without a row).
std::string ShownText(int word, const TParamRow* row, const vantel::TTextListFn& lists) {
    return row ? vantel::ValueCellText(word & 0xFFFF, *row, lists) : std::string();
}

// "25.0–500.0Hz", with the special values that pass beside it.
std::string RangeNote(const TParamRow& row, const vantel::TTextListFn& lists) {
    std::string text = vantel::FormatValueWith(row.Min, row.DataType, true, row.Scale, row.DispFormat, lists) +
                       "\u2013" +
                       vantel::FormatValueWith(row.Max, row.DataType, true, row.Scale, row.DispFormat, lists) +
                       row.ShownUnit();
    for (const std::string& special : {row.SpecialA, row.SpecialB})
        if (!special.empty()) text += " or " + special;
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why a value text gives no word to write; "" when it does (item.word set).
std::string Convert(Item& item, const StationModel& model, int station) {
    const std::string& code = item.code.text;
    const std::string giveRaw = "; give the raw word";
    if (!IsFunctionCode(item.code))
        return code + ": command data have no definition to read " + Quoted(item.given) + " by" + giveRaw;
    if (!model.Known())
        return code + ": the model of station " + std::to_string(station) + " is not known, so " +
               Quoted(item.given) + " cannot be converted" + giveRaw;
    if (!item.row) return code + ": the model has no " + code + ", so " + Quoted(item.given) + " cannot be converted" + giveRaw;
    const TParamRow& row = *item.row;
    const vantel::TValueFromText v = vantel::ValueFromText(item.given, row, model.Lists());
    using E = vantel::TValueTextError;
    const std::string unit = row.ShownUnit();
    switch (v.Error) {
    case E::None:
        item.word = v.Raw;
        return "";
    case E::WrongUnit:
        return code + ": " + Quoted(item.given) + " is in " + v.Unit + ", but " + code +
               (unit.empty() ? " has no unit" : " is set in " + unit);
    case E::NotAChoice: {
        std::string choices;
        for (const std::string& entry : *model.Lists()(row.DispFormat))
            choices += (choices.empty() ? "" : ", ") + Quoted(entry);
        return code + ": " + Quoted(item.given) + " is none of its choices: " + choices;
    }
    case E::Inexact:
        return code + ": " + Quoted(item.given) + " cannot be set exactly; the nearest value is " +
               ShownText(v.Raw, &row, model.Lists()) + " (raw " + std::to_string(v.Raw) + ")";
    case E::OutOfWord:
        return code + ": " + Quoted(item.given) + " is beyond what its word can hold (" + RangeNote(row, model.Lists()) + ")";
    case E::NoUnits:
        return code + ": its values have no shown form to give, so " + Quoted(item.given) + " cannot be converted" + giveRaw;
    case E::Empty:
    case E::NotANumber:
        break;
    }
    return code + ": " + Quoted(item.given) + " is neither a raw word nor a value" +
           (unit.empty() ? std::string() : " in " + unit);
}

// Why a word may not be written to its code; "" when it may (or when the
// model does not know the code's range).
std::string RangeError(const Item& item, const StationModel& model) {
    if (!item.row || !item.word) return "";
    const TParamRow& row = *item.row;
    const int word = *item.word;
    const std::string head = item.code.text + ": raw " + std::to_string(word) + " is " +
                             vantel::FormatValueWith(word, row.DataType, false, row.Scale, row.DispFormat, model.Lists()) +
                             row.ShownUnit();
    switch (vantel::CheckSettingRange(word, row)) {
    case vantel::TRangeCheck::Inside:
    case vantel::TRangeCheck::Special:
        return "";
    case vantel::TRangeCheck::OffStep:
        return head + ", off the setting step of " + std::to_string(row.Step) + " from raw " + std::to_string(row.Min);
    case vantel::TRangeCheck::Below:
    case vantel::TRangeCheck::Above:
        break;
    }
    return head + ", outside " + RangeNote(row, model.Lists());
}

// Every value of set as a word inside its range, or the reasons why not,
// all told at once on standard error; nothing is sent when one fails.
bool CheckValues(std::vector<Item>& items, const StationModel& model, int station) {
    bool ok = true;
    for (Item& item : items) {
        item.row = model.RowOf(item.code);
        std::string error = item.word ? "" : Convert(item, model, station);
        if (error.empty()) error = RangeError(item, model);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ok = false;
        }
    }
    return ok;
}

// The line of one run: the port and the request engine, one request at a
// time. Closing stops the engine first (it may still switch the stations'
// protocol through the port), then the port, which ends its watch thread
// before the engine it calls goes away.
class Line {
public:
    Line(const GetSetOptions& o, const TKorvanIniFile& ini, int station) : engine_(dispatcher_), station_(station) {
        const TTransmitInfo& info = ini.TransmitInfo;
        demo_ = o.demo || (!o.port && ini.DemoMode);
        TCommLineSettings line = vantel::LineSettingsFromTexts(info);
        comm_.SetLineSettings(line);
        comm_.SetPortDevices(ini.PortDevice);
        if (o.port) {
            if (const int n = TKorvanIniFile::PortNumber(*o.port))
                comm_.SetPort(static_cast<std::uint8_t>(n));
            else
                comm_.SetDevice(*o.port);
        }
        if (o.baud) comm_.SetBaudRate(*o.baud);
        if (o.bits) comm_.SetbyteSize(static_cast<TCommByteSize>(*o.bits - 4));
        if (o.stop) comm_.SetStopBits(*o.stop == 2 ? csb2 : csb1);
        static const TCommParityBits kParity[] = {cpbNone, cpbOdd, cpbEven};
        if (o.parity) comm_.SetParityBits(kParity[*o.parity]);

        timeout_ = o.timeout.value_or(info.AnsInterval > 0 ? info.AnsInterval : 1000);
        const int retry = o.retry.value_or(std::max(0, info.Retry));
        engine_.Demo = demo_;
        if (demo_) engine_.DemoSet = ProgramDemoSet();
        engine_.Comm = demo_ ? nullptr : &comm_;
        engine_.TimeOut = timeout_;
        engine_.Retry = retry;
        engine_.ProtcolChange = ProtocolAtExit(o, ini);
        NoteLinkInEffect({engine_.ProtcolChange, retry, timeout_});
        if (!demo_) comm_.OnCommReceive = [this](TCommPortBase&, std::uint16_t n) { engine_.CommReceive(n); };
        engine_.OnKorvanTransmitReceive = [this](TKorvanTransmit& e, int, bool errTimeOut, bool err) {
            done_ = true;
            timedOut_ = errTimeOut;
            refused_ = err;
            data_ = e.Data;
        };
        engine_.OnWarning = [this](const std::string& text) {
            progress_.Clear();
            std::fprintf(stderr, "%s\n", WithOpenReason(text, demo_ ? nullptr : &comm_).c_str());
            portFailed_ = true;
        };
        // Worst case of one exchange: every attempt times out, plus the
        // pause before the first repetition; anything beyond is a fault.
        bound_ = std::chrono::milliseconds(static_cast<long long>(timeout_ + 50) * (retry + 1) + 300 + 2000);
    }
    ~Line() {
        engine_.Shutdown();
        comm_.Close();
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Opened once its receive handler is in place, so that the watch thread
    // never sees the handler being assigned; false after saying why not.
    bool Open() {
        if (demo_) return true;
        try {
            comm_.Open();
        } catch (const ECommError& e) {
            std::fprintf(stderr, "%s\n", PortOpenFailure(comm_, e).c_str());
            return false;
        }
        return true;
    }

    enum class TAnswer { Answered, Refused, TimedOut, QueueFull, PortFailed };
    // One read or write; data: the value read, or the refusal code.
    TAnswer Exchange(bool write, const CodeRef& code, int value, int& data) {
        done_ = timedOut_ = refused_ = false;
        data_ = 0;
        if (!engine_.AddRequest(write ? "W" : "R", write ? value : 0, timeout_, code.number,
                                std::string(1, code.group), "", station_ - 1))
            return TAnswer::QueueFull;
        const bool finished = dispatcher_.ProcessUntil([&] { return done_ || portFailed_; }, bound_);
        if (!finished || portFailed_) engine_.CancelRequests(-1);
        data = data_;
        if (portFailed_) return TAnswer::PortFailed;
        if (!finished || timedOut_) return TAnswer::TimedOut;
        return refused_ ? TAnswer::Refused : TAnswer::Answered;
    }
    bool PortFailed() const { return portFailed_; }
    ProgressLine& Progress() { return progress_; }

private:
    TLoopDispatcher dispatcher_;
    TCommVantel comm_;
    TKorvanTransmit engine_;
    ProgressLine progress_;
    int station_;
    bool demo_ = false;
    int timeout_ = 1000;
    std::chrono::milliseconds bound_{0};
    bool done_ = false, timedOut_ = false, refused_ = false, portFailed_ = false;
    int data_ = 0;
};

// Asks the station for its model (monitor items 23..25). False when the
// station did not answer, so nothing more is asked of it for the journal.
bool AskModel(Line& line, StationModel& model, int station) {
    line.Progress().Show("station " + std::to_string(station) + ": reading its model");
    int id[3] = {0, 0, 0};
    Line::TAnswer a = Line::TAnswer::Answered;
    for (int k = 0; k < 3 && a == Line::TAnswer::Answered; ++k) a = line.Exchange(false, {"", 'M', 23 + k}, 0, id[k]);
    line.Progress().Clear();
    const int type = id[0] & 0xFFFF, cap = id[1] & 0xFFFF, rom = id[2] & 0xFFFF;
    if (a == Line::TAnswer::Answered && type != 0 && cap != 0 && cap != 0xFFFF) model.Identify(type, cap, rom);
    return a != Line::TAnswer::TimedOut && a != Line::TAnswer::QueueFull;
}

// The answers: plain "F10=1500 (47.6s)" lines, or records of station,
// code, raw word and its text.
class Answers {
public:
    Answers(RecordFormat format, int station)
        : station_(station),
          out_(stdout, format,
               format == RecordFormat::Text
                   ? std::vector<RecordField>{{"code"}, {"raw"}}
                   : std::vector<RecordField>{{"station", true}, {"code"}, {"raw", true}, {"text"}},
               format == RecordFormat::Text ? TextLayout::Assignments : TextLayout::Table),
          text_(format == RecordFormat::Text) {}
    void Add(const std::string& code, int word, const std::string& shown) {
        const std::string raw = std::to_string(word & 0xFFFF);
        if (text_)
            out_.Row({code, shown.empty() ? raw : raw + " (" + shown + ")"});
        else
            out_.Row({std::to_string(station_), code, raw, shown});
    }
    bool Finish() { return out_.Finish(); }

private:
    int station_;
    RecordWriter out_;
    bool text_;
};

// The change journal of set: each code's value read just before it is
// written, so that the journal says what it was, kept as each reply comes.
class SetJournal {
public:
    SetJournal(const std::vector<Item>& items, const StationModel& model, bool on)
        : items_(items), model_(model), on_(on), old_(items.size()) {}
    void Keep(std::size_t index, TJournalEntry::TResult result, int refusal = 0) {
        if (!on_) return;
        const Item& item = items_[index];
        CliJournal().Keep({JournalEntryOf(model_.Target(), item.code.text, item.row, model_.Format(), old_[index],
                                          item.word.value_or(0), result, refusal)});
    }
    // The codes from index on that were not sent after a stop.
    void NotSent(std::size_t from) {
        for (std::size_t k = from; k < items_.size(); ++k) Keep(k, TJournalEntry::TResult::NotSent);
    }
    void Old(std::size_t index, int word) { old_[index] = word & 0xFFFF; }

private:
    const std::vector<Item>& items_;
    const StationModel& model_;
    bool on_;
    std::vector<std::optional<int>> old_;
};

std::string RefusalMessage(const Item& item, int refusal, bool write, const StationModel& model) {
    const std::string text = vantel::RefusalText(refusal);
    std::string message = item.code.text + ": " + (text.empty() ? "refused with code " + std::to_string(refusal) : text);
    if (write && item.row) message += " (setting range " + RangeNote(*item.row, model.Lists()) + ")";
    return message;
}

// Sends each code in turn (for set, after reading its old value for the
// journal) and prints the answers; the exit status of the run.
int Exchange(Line& line, std::vector<Item>& items, const StationModel& model, SetJournal& journal, bool write,
             bool askForJournal, RecordFormat format, int station) {
    Answers out(format, station);
    int status = kExitOk;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        line.Progress().Show("station " + std::to_string(station) + (write ? ": writing " : ": reading ") +
                             item.code.text + " (" + std::to_string(i + 1) + "/" + std::to_string(items.size()) + ")");
        if (askForJournal) {
            int before = 0;
            const Line::TAnswer a = line.Exchange(false, item.code, 0, before);
            if (a == Line::TAnswer::Answered) journal.Old(i, before);
            if (a == Line::TAnswer::PortFailed) {
                line.Progress().Clear();
                journal.NotSent(i);
                return kExitUsage;
            }
            // A station that did not answer the read is not asked again
            // before each write.
            if (a == Line::TAnswer::TimedOut || a == Line::TAnswer::QueueFull) askForJournal = false;
        }
        int data = 0;
        const Line::TAnswer a = line.Exchange(write, item.code, item.word.value_or(0), data);
        line.Progress().Clear();
        switch (a) {
        case Line::TAnswer::QueueFull:
            std::fprintf(stderr, "%s: the request queue is full\n", item.code.text.c_str());
            journal.NotSent(i);
            return kExitUsage;
        case Line::TAnswer::PortFailed:
            journal.NotSent(i);
            return kExitUsage;
        case Line::TAnswer::TimedOut:
            journal.Keep(i, TJournalEntry::TResult::NoAnswer);
            std::fprintf(stderr, "%s: Communication timeout error\n", item.code.text.c_str());
            status = std::max(status, kExitTimeOut);
            continue;
        case Line::TAnswer::Refused:
            journal.Keep(i, TJournalEntry::TResult::Refused, data);
            std::fprintf(stderr, "%s\n", RefusalMessage(item, data, write, model).c_str());
            if (status != kExitTimeOut) status = kExitRefused;
            continue;
        case Line::TAnswer::Answered:
            break;
        }
        journal.Keep(i, TJournalEntry::TResult::Accepted);
        const int word = write ? *item.word : data;
        const TParamRow* row = write ? item.row : model.RowOf(item.code);
        out.Add(item.code.text, word, ShownText(word, row, model.Lists()));
    }
    // Answers that did not reach the output are no success.
    if (!out.Finish()) {
        std::fprintf(stderr, "vantel-cli %s: cannot write the output\n", write ? "set" : "get");
        if (status == kExitOk) status = kExitUsage;
    }
    return status;
}

int RunLink(const GetSetOptions& o, bool write) {
    CheckLinkOptions(o);
    if (!o.station) throw CliUsageError("--station N is required");
    if (o.items.empty()) throw CliUsageError("no code given");
    const int station = *o.station;
    std::vector<Item> items = ParseItems(o.items, write);

    // Defaults from the program's settings file; it is only read (and its
    // folder not made).
    TKorvanIniFile ini;
    ini.FileName = TProgramFolders::OfThisProgram().Write + TSysData1::kIniFileName;
    ini.LoadIni();

    // The model gives the function codes' value texts and ranges: from the
    // settings, else asked of the station before anything is written. Every
    // write's journal entry names it, so set always asks.
    StationModel model(station);
    const bool needModel = write || std::any_of(items.begin(), items.end(),
                                                [](const Item& item) { return IsFunctionCode(item.code); });
    const bool askModel = needModel && model.Unnamed();
    // With the model at hand a value that cannot be written is refused
    // before the port is opened.
    if (write && !askModel && !CheckValues(items, model, station)) return kExitUsage;

    Line line(o, ini, station);
    if (!line.Open()) return kExitUsage;
    SetJournal journal(items, model, write);
    bool askForJournal = write;
    if (askModel) {
        askForJournal = AskModel(line, model, station) && write;
        if (line.PortFailed()) {
            journal.NotSent(0);
            return kExitUsage;
        }
        if (write && !CheckValues(items, model, station)) return kExitUsage;
    }
    return Exchange(line, items, model, journal, write, askForJournal, o.format, station);
}

CliAction SetupLink(CLI::App& cmd, bool write) {
    auto o = std::make_shared<GetSetOptions>();
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "station address (required)")->transform(IntIn(1, 31))->type_name("N");
    if (write)
        cmd.add_option("ITEMS", o->items,
                       "codes and the values to write: a raw word (-32768..65535), or the value as the editor "
                       "shows it (F03=60.0Hz, F10=47.6s, F02=\"Run inputs\")")
            ->type_name("CODE=VALUE");
    else
        cmd.add_option("CODES", o->items, "codes to read: F03, #01, M09, S05 ...")->type_name("CODE");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer(std::string("Without --demo or --port, the settings file beside the program gives the link.\n"
                           "The station's model (from the settings, else read from the station) gives each\n"
                           "function code's unit, range and value text; plain output is CODE=RAW (TEXT).\n"
                           "Records: station, code, raw, text (the value as the editor shows it, empty for\n"
                           "codes the model does not define).")
               + std::string(write ? "\nset checks every value against the model's setting range before anything is\n"
                                     "written. For the change journal it reads each code just before writing it."
                                   : ""));
    return [o, write] { return RunLink(*o, write); };
}

CliAction SetupGet(CLI::App& cmd) { return SetupLink(cmd, false); }
CliAction SetupSet(CLI::App& cmd) { return SetupLink(cmd, true); }

const std::string kGetUsage = std::string("get LINK --station N CODE... [--csv|--json]\n") + kLinkUsage;
const std::string kSetUsage = std::string("set LINK --station N CODE=VALUE... [--csv|--json]\n") + kLinkUsage;

const CliRegistrar kRegisterGet({"get", "read codes (F03, #01, M09, S05) of a station", kGetUsage.c_str(), SetupGet});
const CliRegistrar kRegisterSet({"set", "write function codes or S items of a station", kSetUsage.c_str(), SetupSet});

}  // namespace
