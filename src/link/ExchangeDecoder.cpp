/*
 * Turns split line pieces into exchanges. Feed holds a request as pending until a matching or
 * garbled reply, the next request, Expire or Flush ends it. Every ended exchange passes through
 * Finish. Finish marks repetitions of a failed request and lets Learn gather a station's
 * identification words and load its model once. It then names the code, formats its value from
 * that model and adds the exchange to the statistics. ExchangeFields and ExchangeLine lay an
 * exchange out as text columns.
 */
#include "link/ExchangeDecoder.h"

#include "link/Frames.h"
#include "link/LineResults.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanSerFile.h"
#include "model/ParamRow.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

#include <cstdio>

namespace vantel {

// --- model files ----------------------------------------------------------------

TStationModel::TStationModel(std::shared_ptr<const TKorvanCfgFile> cfg, std::shared_ptr<const TKorvanSerFile> ser)
    : cfg_(std::move(cfg)), ser_(std::move(ser)) {
    // The wire carries the row's link code ("#01" for "u01").
    for (std::size_t i = 0; i < cfg_->ParamDef.size(); ++i) {
        // The map is keyed by wire code; when two rows share a code, emplace keeps the first row's
        // index.
        const TParamRow& row = cfg_->Row(i);
        const std::string& code = row.LinkCode.empty() ? row.Code : row.LinkCode;
        rows_.emplace(code, i);
    }
}

const TParamRow* TStationModel::Row(const std::string& wireCode) const {
    const auto it = rows_.find(wireCode);
    return it == rows_.end() ? nullptr : &cfg_->Row(it->second);
}

std::string TStationModel::ValueText(int raw, const TParamRow& row) const {
    const TTextListFn lists = [this](int n) -> const std::vector<std::string>* {
        auto it = lists_.find(n);
        // Each text list is split from the ser file once and cached in the mutable map, so later
        // values reuse it.
        if (it == lists_.end()) it = lists_.emplace(n, SplitTextList(ser_.get(), n)).first;
        return &it->second;
    };
    return PlainValueCellText(raw, row, lists);
}

std::shared_ptr<const TStationModel> LoadStationModel(TSysData1& sys, std::uint16_t invType,
                                                      std::uint16_t capacity, std::uint16_t romVer) {
    auto ser = sys.GetSerFile(invType, capacity, romVer);
    const std::string name = sys.BuildModelName(invType, capacity, romVer);
    auto cfg = std::make_shared<TKorvanCfgFile>();
    cfg->FileName = sys.ModelFile(name + ".cfg");
    // A configuration that fails to load gives nullptr, and the decoder then names nothing for
    // that station.
    if (!cfg->LoadCfg(capacity, sys.SerFileLookup())) return nullptr;
    return std::make_shared<const TStationModel>(std::move(cfg), std::move(ser));
}

// --- statistics -------------------------------------------------------------------

void TLinkStatistics::Add(const TExchange& e) {
    using O = TExchange::Outcome;
    // Broadcasts, switch-backs and unexpected replies are not counted; only the four outcomes that
    // end a real request are.
    if (e.outcome != O::Accepted && e.outcome != O::Refused && e.outcome != O::TimeOut && e.outcome != O::Invalid)
        return;
    ++Exchanges;
    if (e.repetition) ++Repetitions;
    if (e.outcome == O::TimeOut) ++TimeOuts;
    if (e.outcome == O::Invalid) ++Invalid;
    if (e.outcome == O::Refused) ++Refusals[e.refusal];
    // Only exchanges that got a reply carry a turnaround, so time-outs do not pull the mean or the
    // worst value.
    if (e.turnaroundMs) {
        ++Turnarounds;
        TurnaroundSumMs += *e.turnaroundMs;
        if (*e.turnaroundMs > WorstTurnaroundMs) WorstTurnaroundMs = *e.turnaroundMs;
    }
}

std::string TLinkStatistics::Text() const {
    std::string refusals;
    for (const auto& [code, n] : Refusals)
        refusals += (refusals.empty() ? "" : " ") + std::to_string(code) + ":" + std::to_string(n);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", MeanTurnaroundMs());
    return "exchanges " + std::to_string(Exchanges) + ", repetitions " + std::to_string(Repetitions) +
           ", time-outs " + std::to_string(TimeOuts) + ", invalid " + std::to_string(Invalid) + ", refusals " +
           (refusals.empty() ? "0" : refusals) + ", turnaround mean " + mean + " ms, worst " +
           std::to_string(WorstTurnaroundMs) + " ms";
}

// --- decoder ----------------------------------------------------------------------

namespace {

int Decimal(const std::string& bytes, std::size_t at, std::size_t n) {
    int v = 0;
    // This gives 0 both for a frame that is too short and for digits that do not parse, so station
    // 0 means unknown.
    return bytes.size() >= at + n && ParseDecimal(std::string_view(bytes).substr(at, n), v) ? v : 0;
}

std::optional<int> Hex4(const std::string& bytes, std::size_t at) {
    int v = 0;
    if (bytes.size() < at + 4 || !ParseHex(std::string_view(bytes).substr(at, 4), v)) return std::nullopt;
    return v & 0xFFFF;
}

bool IsFailure(const TExchange& e) {
    using O = TExchange::Outcome;
    // A refusal counts as a failure only when it is not final; after a failure, the same request
    // again is marked as a repetition.
    return e.outcome == O::TimeOut || e.outcome == O::Invalid ||
           (e.outcome == O::Refused && !IsFinalRefusal(e.refusal));
}

// Same station, and unless the reply's command is C or D, same command,
// group and number (the engine's matching rule, on two frames).
bool Answers(const std::string& reply, const std::string& request) {
    if (reply.size() < kFrameLength || request.size() < kFrameLength) return false;
    if (reply.compare(1, 2, request, 1, 2) != 0) return false;
    if (reply[4] == 'C' || reply[4] == 'D') return true;
    return reply.compare(4, 4, request, 4, 4) == 0;
}

}  // namespace

const TStationModel* TExchangeDecoder::ModelOf(int station) const {
    // A forced model wins for every station, including unknown station 0.
    if (forced_) return forced_.get();
    // Index 0 and anything past 31 get no model; broadcast station 99 falls outside too.
    if (station < 1 || station >= static_cast<int>(idents_.size())) return nullptr;
    return idents_[station].model.get();
}

TExchange TExchangeDecoder::FromRequest(const TLinePiece& request) const {
    TExchange e;
    const std::string& b = request.bytes;
    e.timeMs = request.timeMs;
    e.station = Decimal(b, 1, 2);
    if (b.size() >= kFrameLength) {
        e.command = b[4];
        e.code = b.substr(5, 3);
        // A read request carries no data; for other commands, the four hex digits at offset 9 are
        // the value sent.
        if (e.command != 'R') e.raw = Hex4(b, 9);
    }
    return e;
}

std::vector<TExchange> TExchangeDecoder::Feed(const TLinePiece& piece) {
    using K = TLinePiece::Kind;
    using O = TExchange::Outcome;
    std::vector<TExchange> out;
    switch (piece.kind) {
    case K::Skipped:
        break;
    case K::Request: {
        // The master speaks again: what it asked before is over.
        for (TExchange& e : Flush()) out.push_back(std::move(e));
        // A broadcast gets no reply, so it is finished at once and never becomes pending.
        if (Decimal(piece.bytes, 1, 2) == kBroadcastStation) {
            TExchange e = FromRequest(piece);
            e.outcome = O::Broadcast;
            e.result = "broadcast";
            out.push_back(Finish(std::move(e)));
        } else {
            // Any earlier request was flushed just above, so at most one request is ever pending.
            pending_ = piece;
        }
        break;
    }
    case K::SwitchBack: {
        for (TExchange& e : Flush()) out.push_back(std::move(e));
        TExchange e;
        e.timeMs = piece.timeMs;
        e.outcome = O::SwitchBack;
        e.result = piece.bytes == kBackFromRtuMessage ? "back from Modbus RTU" : "back from keypad protocol";
        out.push_back(Finish(std::move(e)));
        break;
    }
    case K::Reply: {
        const bool answers = pending_ && piece.checkOk && Answers(piece.bytes, pending_->bytes);
        // A garbled chunk while a request waits is taken as its reply, as
        // the engine takes it (and repeats the request).
        if (pending_ && (answers || !piece.checkOk)) {
            TExchange e = FromRequest(*pending_);
            // The turnaround is measured from the end of the request to the end of the reply; e.g.
            // 1000 to 1008 ms gives 8.
            e.turnaroundMs = static_cast<int>(piece.timeMs - pending_->timeMs);
            if (!piece.checkOk) {
                e.outcome = O::Invalid;
                e.result = "invalid reply";
            } else if (piece.bytes[3] == kACK) {
                e.outcome = O::Accepted;
                e.result = "ACK";
                // Only a read takes its value from the reply; a write keeps the value it sent.
                if (e.command == 'R') e.raw = Hex4(piece.bytes, 9);
            } else {
                e.outcome = O::Refused;
                e.refusal = ErrorCode(piece.bytes);
                e.result = LineResultText(e.refusal, TTextFamily::Frame);
                // A code with no known text falls back to, e.g., "NAK 74".
                if (e.result.empty()) e.result = "NAK " + std::to_string(e.refusal);
            }
            // The pending request is reset before Finish, so the reply cannot be matched again and
            // Expire finds nothing.
            pending_.reset();
            out.push_back(Finish(std::move(e)));
            break;
        }
        // Nobody asked this station this: the engine drops it and waits on.
        TExchange e;
        e.timeMs = piece.timeMs;
        e.outcome = O::Unexpected;
        e.station = Decimal(piece.bytes, 1, 2);
        // A reply that failed its check leaves command, code and value unset.
        if (piece.checkOk) {
            e.command = piece.bytes[4];
            e.code = piece.bytes.substr(5, 3);
            if (piece.bytes[3] == kACK) e.raw = Hex4(piece.bytes, 9);
            else e.refusal = ErrorCode(piece.bytes);
        }
        e.result = piece.checkOk ? "reply without request" : "invalid reply without request";
        out.push_back(Finish(std::move(e)));
        break;
    }
    }
    return out;
}

std::vector<TExchange> TExchangeDecoder::Expire(std::int64_t nowMs) {
    // A request times out only when strictly more than TimeOutMs has passed; e.g. sent at 5000
    // with 1000 ms, 6000 still waits and 6001 times out.
    if (!pending_ || nowMs - pending_->timeMs <= TimeOutMs) return {};
    return Flush();
}

std::vector<TExchange> TExchangeDecoder::Flush() {
    std::vector<TExchange> out;
    if (!pending_) return out;
    TExchange e = FromRequest(*pending_);
    e.outcome = TExchange::Outcome::TimeOut;
    e.result = kTimeOutText;
    pending_.reset();
    out.push_back(Finish(std::move(e)));
    return out;
}

TExchange TExchangeDecoder::Finish(TExchange e) {
    using O = TExchange::Outcome;
    if (e.outcome == O::Accepted || e.outcome == O::Refused || e.outcome == O::TimeOut || e.outcome == O::Invalid) {
        // The request's identity: station, command, code and, but for a
        // read (whose value comes with the reply), the data sent.
        std::string sent = std::to_string(e.station) + e.command + e.code;
        // The value written is part of the identity, so writing 5 and then 6 after a failed write
        // is not a repetition; a missing value shows as -1.
        if (e.command != 'R') sent += ":" + std::to_string(e.raw.value_or(-1));
        // Only the exchange right after a failure can be a repetition, and only of that same
        // request; every counted outcome replaces the remembered one.
        e.repetition = lastFailed_ && sent == lastRequest_;
        lastRequest_ = sent;
        lastFailed_ = IsFailure(e);
    }
    // Learn runs before the name lookup, so the reply that completes an identification is already
    // named from the model it loads.
    Learn(e);
    if (const TStationModel* model = ModelOf(e.station); model && !e.code.empty()) {
        if (const TParamRow* row = model->Row(e.code)) {
            e.name = row->Name;
            if (e.raw) e.valueText = model->ValueText(*e.raw, *row);
        }
    }
    stats_.Add(e);
    return e;
}

void TExchangeDecoder::Learn(const TExchange& e) {
    if (e.outcome != TExchange::Outcome::Accepted || e.command != 'R' || !e.raw) return;
    // Only stations 1 to 31 index idents_; unknown station 0 and broadcast station 99 are ignored.
    if (e.station < 1 || e.station > 31) return;
    Ident& id = idents_[e.station];
    const auto word = static_cast<std::uint16_t>(*e.raw);
    std::optional<std::uint16_t>* slot = e.code == "M23" ? &id.type
                                         : e.code == "M24" ? &id.capacity
                                         : e.code == "M25" ? &id.rom
                                                           : nullptr;
    if (!slot) return;
    // A changed word clears tried, so a changed identification loads its model again; reading the
    // same word again changes nothing.
    if (*slot != word) {
        *slot = word;
        id.tried = false;
    }
    if (id.tried || !id.type || !id.capacity || !id.rom || !LoadModel) return;
    // The station is marked tried before loading, so a failed load (nullptr) is not retried until
    // a word changes.
    id.tried = true;
    id.model = LoadModel(*id.type, *id.capacity, *id.rom);
}

// --- text -------------------------------------------------------------------------

std::vector<std::string> ExchangeFields(const TExchange& e, const std::string& timeText) {
    char station[16] = "";
    // Station 0 (unknown) leaves the column empty; otherwise the station prints as two digits,
    // e.g. 5 as "05".
    if (e.station > 0) std::snprintf(station, sizeof station, "%.2d", e.station);
    return {timeText,
            station,
            e.command ? std::string(1, e.command) : std::string(),
            e.code,
            e.name,
            e.raw ? std::to_string(*e.raw) : std::string(),
            e.valueText,
            e.result,
            e.turnaroundMs ? std::to_string(*e.turnaroundMs) : std::string(),
            e.repetition ? "yes" : ""};
}

std::string ExchangeLine(const TExchange& e, const std::string& timeText) {
    const std::vector<std::string> f = ExchangeFields(e, timeText);
    char line[512];
    // Columns are padded to fixed widths and the name is cut to 30 characters; the 512-byte buffer
    // truncates anything longer.
    std::snprintf(line, sizeof line, "%s  %-2s %-1s %-3s %-30.30s %5s %-14s %s%s%s%s", f[0].c_str(), f[1].c_str(),
                  f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(), f[6].c_str(), f[7].c_str(),
                  e.turnaroundMs ? "  " : "", e.turnaroundMs ? (f[8] + " ms").c_str() : "",
                  e.repetition ? "  (repetition)" : "");
    std::string s = line;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace vantel
