#pragma once
// The line read as exchanges: each request with the reply that ended it (or
// the time-out), the code's name and value text from the station's model
// files, and the running statistics. Used by the communication monitor's
// decoded view and by "vantel-cli sniff"; it sees only pieces of the line
// (TFrameSplitter), never the engine, so it tells what went over the wire
// whoever sent it.
#include "link/FrameSplitter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TKorvanCfgFile;
class TKorvanSerFile;
class TSysData1;
struct TParamRow;

namespace vantel {

// A station's model files, for names and value texts.
class TStationModel {
public:
    TStationModel(std::shared_ptr<const TKorvanCfgFile> cfg, std::shared_ptr<const TKorvanSerFile> ser);
    // The row of the code as it goes on the wire ("F03", "#01"); nullptr
    // when the configuration has none.
    const TParamRow* Row(const std::string& wireCode) const;
    // The formatted value and unit of raw under the row.
    std::string ValueText(int raw, const TParamRow& row) const;
    const TKorvanCfgFile& Cfg() const { return *cfg_; }

private:
    std::shared_ptr<const TKorvanCfgFile> cfg_;
    std::shared_ptr<const TKorvanSerFile> ser_;
    std::map<std::string, std::size_t> rows_;
    mutable std::map<int, std::vector<std::string>> lists_;
};

// The model files of an identification as the program finds them (the
// user's model folder first, the name fallbacks); nullptr without a
// configuration file.
std::shared_ptr<const TStationModel> LoadStationModel(TSysData1& sys, std::uint16_t invType,
                                                      std::uint16_t capacity, std::uint16_t romVer);

struct TExchange {
    enum class Outcome {
        Accepted,    // ACK
        Refused,     // NAK with its code
        TimeOut,     // no reply before the next request, or in time
        Invalid,     // a reply that failed its checks
        Broadcast,   // station 99: no reply awaited
        SwitchBack,  // the switch-back message of another protocol
        Unexpected,  // a reply nobody asked for (another station, no request)
    };
    Outcome outcome = Outcome::TimeOut;
    std::int64_t timeMs = 0;  // when the request (or the lone reply) ended
    int station = 0;          // 1..31, 99; 0 when unknown
    char command = 0;         // 'R', 'W', 'A', ...
    std::string code;         // as on the wire: "F03", "M09", "#01"
    std::string name;         // from the station's configuration, when known
    std::optional<int> raw;   // the value read or written (16-bit, unsigned)
    std::string valueText;    // raw formatted by the code's row, when known
    int refusal = 0;          // the NAK code
    std::string result;       // "ACK", "74:Format error", "Communication timeout error", ...
    std::optional<int> turnaroundMs;
    bool repetition = false;  // the same request again after a failed one
};

// Counts over the exchanges seen.
class TLinkStatistics {
public:
    void Add(const TExchange& e);
    void Reset() { *this = TLinkStatistics(); }

    int Exchanges = 0;    // requests answered, refused, timed out or garbled
    int Repetitions = 0;  // of these, repetitions of a failed request
    int TimeOuts = 0;
    int Invalid = 0;
    std::map<int, int> Refusals;  // NAK code -> count
    int Turnarounds = 0;          // exchanges with a turnaround
    double TurnaroundSumMs = 0;
    int WorstTurnaroundMs = 0;

    double MeanTurnaroundMs() const { return Turnarounds ? TurnaroundSumMs / Turnarounds : 0.0; }
    // "exchanges 12, repetitions 1, time-outs 1, invalid 0, refusals 74:1,
    // turnaround mean 8.5 ms, worst 21 ms"
    std::string Text() const;
};

class TExchangeDecoder {
public:
    // A request that has no reply after this long has timed out (the
    // listener cannot know the master's time-out; the longest usual one).
    int TimeOutMs = 1000;

    // Feeds one piece; returns the exchanges it completed (at most two: the
    // request it ended and itself).
    std::vector<TExchange> Feed(const TLinePiece& piece);
    // The request still waiting has timed out when nowMs is past its time-out.
    std::vector<TExchange> Expire(std::int64_t nowMs);
    // End of the stream: a request still waiting has timed out.
    std::vector<TExchange> Flush();

    // The model of every station, overriding what identification replies
    // would load (null: back to the identifications).
    void SetModel(std::shared_ptr<const TStationModel> model) { forced_ = std::move(model); }
    // Loads a model when a station's identification (monitor items 23, 24,
    // 25) has been read off the line.
    std::function<std::shared_ptr<const TStationModel>(std::uint16_t invType, std::uint16_t capacity,
                                                       std::uint16_t romVer)>
        LoadModel;
    const TStationModel* ModelOf(int station) const;

    const TLinkStatistics& Statistics() const { return stats_; }
    void ResetStatistics() { stats_.Reset(); }

private:
    TExchange FromRequest(const TLinePiece& request) const;
    TExchange Finish(TExchange e);
    void Learn(const TExchange& e);

    std::optional<TLinePiece> pending_;
    std::string lastRequest_;   // bytes of the last request ended
    bool lastFailed_ = false;   // and whether it failed
    TLinkStatistics stats_;
    std::shared_ptr<const TStationModel> forced_;
    struct Ident {
        std::optional<std::uint16_t> type, capacity, rom;
        std::shared_ptr<const TStationModel> model;
        bool tried = false;
    };
    std::array<Ident, 32> idents_{};
};

// The fields of a decoded line: time, station, command, code, name, raw,
// value, result, turnaround (ms); time as the caller formats it.
std::vector<std::string> ExchangeFields(const TExchange& e, const std::string& timeText);
// The decoded view's line: the fields in columns.
std::string ExchangeLine(const TExchange& e, const std::string& timeText);

}  // namespace vantel
