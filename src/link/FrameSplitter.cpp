/*
 * Cuts bytes heard on the line into TLinePiece values by their shape alone. Feed and Flush add to
 * the pending buffer buf_ or close it, then call Split. Split looks at the front of the buffer: an
 * SOH is judged by FrameAt, other bytes are matched against the two switch-back messages, and any
 * other byte goes into skipped_ one at a time. Emit and Skip both consume from the front of buf_,
 * and Emit first hands on the skipped run, so the output keeps the order of the line. now_ is set
 * before each Split, so each piece carries the time of the call that completed it.
 */
#include "link/FrameSplitter.h"

#include "link/Frames.h"

#include <cctype>

namespace vantel {
namespace {

// Incomplete means every byte present so far fits a frame but fewer than kFrameLength bytes are
// there. BadCheck means the shape is whole but the block check at offsets 14..15 does not match.
enum class Shape { Incomplete, NoFrame, Good, BadCheck };

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// What the bytes from `at` on look like as a frame.
Shape FrameAt(const std::string& buf, std::size_t at) {
    // Only the fixed bytes already present are tested, so noise after an SOH is rejected at once
    // instead of after 16 bytes. Offsets 4..12 are not checked at all.
    const std::size_t have = buf.size() - at;
    auto byte = [&](std::size_t i) { return buf[at + i]; };
    if (have < 1 || byte(0) != kSOH) return Shape::NoFrame;
    if (have > 1 && !IsDigit(byte(1))) return Shape::NoFrame;
    if (have > 2 && !IsDigit(byte(2))) return Shape::NoFrame;
    if (have > 3 && byte(3) != kENQ && byte(3) != kACK && byte(3) != kNAK) return Shape::NoFrame;
    if (have > 13 && byte(13) != kETX) return Shape::NoFrame;
    // Reached only when every fixed byte present fits, for example SOH and "0" with just two bytes
    // held.
    if (have < kFrameLength) return Shape::Incomplete;
    const std::string_view frame(buf.data() + at, kFrameLength);
    int bcc = 0;
    if (!ParseHex(frame.substr(14, 2), bcc) || bcc != BlockCheck(frame)) return Shape::BadCheck;
    return Shape::Good;
}

}  // namespace

std::string HexBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        out += HexByte(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::vector<TLinePiece> TFrameSplitter::Feed(std::string_view bytes, std::int64_t nowMs) {
    std::vector<TLinePiece> out;
    buf_.append(bytes);
    now_ = nowMs;
    Split(out, false);
    // Skipped bytes older than kMaxSkippedAgeMs are handed on even though no frame has ended them
    // yet.
    if (!skipped_.empty() && nowMs - skippedSince_ >= kMaxSkippedAgeMs) EndSkip(out);
    return out;
}

std::vector<TLinePiece> TFrameSplitter::Flush(std::int64_t nowMs) {
    std::vector<TLinePiece> out;
    now_ = nowMs;
    Split(out, true);
    EndSkip(out);
    return out;
}

// final is true only from Flush. Then a partial frame or a partial switch-back message is no
// longer waited for and its first byte is skipped, so the loop always empties buf_.
void TFrameSplitter::Split(std::vector<TLinePiece>& out, bool final) {
    while (!buf_.empty()) {
        if (buf_[0] == kSOH) {
            switch (FrameAt(buf_, 0)) {
            case Shape::Incomplete:
                if (!final) return;
                Skip(1, out);
                break;
            case Shape::NoFrame:
                Skip(1, out);
                break;
            case Shape::Good:
                Emit(buf_[3] == kENQ ? TLinePiece::Kind::Request : TLinePiece::Kind::Reply, kFrameLength,
                     true, out);
                break;
            case Shape::BadCheck: {
                // A frame that starts inside this one and checks out (or may
                // still) is the real one: this SOH was noise.
                bool good = false, open = false;
                // Scans offsets 1..15 for another SOH. buf_ holds at least kFrameLength bytes
                // here, and a candidate near the end that runs past the buffer reports Incomplete.
                for (std::size_t p = 1; p < kFrameLength; ++p) {
                    const Shape s = FrameAt(buf_, p);
                    good = good || s == Shape::Good;
                    open = open || s == Shape::Incomplete;
                }
                if (good) {
                    Skip(1, out);
                } else if (open && !final) {
                    return;  // decided when the later candidate is whole
                } else {
                    // No better candidate was found, so the bytes are kept as a frame with checkOk
                    // false and the decoder can pair it with the station's checksum refusal.
                    Emit(buf_[3] == kENQ ? TLinePiece::Kind::Request : TLinePiece::Kind::Reply, kFrameLength,
                         false, out);
                }
                break;
            }
            }
            continue;
        }
        bool waiting = false, matched = false;
        // Only the first message whose start agrees with the buffer is considered. A buffer
        // shorter than that message that matches so far means waiting for more bytes.
        for (const std::string* msg : {&kBackFromRtuMessage, &kBackFromKeypadMessage}) {
            const std::size_t n = std::min(buf_.size(), msg->size());
            if (buf_.compare(0, n, *msg, 0, n) != 0) continue;
            if (buf_.size() >= msg->size()) {
                Emit(TLinePiece::Kind::SwitchBack, msg->size(), true, out);
                matched = true;
            } else {
                waiting = true;
            }
            break;
        }
        if (matched) continue;
        if (waiting && !final) return;
        Skip(1, out);
    }
}

void TFrameSplitter::Skip(std::size_t n, std::vector<TLinePiece>& out) {
    // skippedSince_ marks the first byte of a run, for the age limit in Feed.
    if (skipped_.empty()) skippedSince_ = now_;
    skipped_.append(buf_, 0, n);
    buf_.erase(0, n);
    if (skipped_.size() >= kMaxSkippedPiece) EndSkip(out);
}

void TFrameSplitter::EndSkip(std::vector<TLinePiece>& out) {
    if (skipped_.empty()) return;
    TLinePiece p;
    p.kind = TLinePiece::Kind::Skipped;
    p.bytes = std::move(skipped_);
    p.timeMs = now_;
    p.checkOk = false;
    out.push_back(std::move(p));
    // skipped_ is a moved-from string whose content is unspecified, so clear() makes it empty in
    // every case.
    skipped_.clear();
}

void TFrameSplitter::Emit(TLinePiece::Kind kind, std::size_t n, bool checkOk, std::vector<TLinePiece>& out) {
    // Handing on the skipped run first keeps the noise ahead of the frame that followed it.
    EndSkip(out);
    TLinePiece p;
    p.kind = kind;
    p.bytes = buf_.substr(0, n);
    p.timeMs = now_;
    // A reply must also pass ValidateReply, which adds the readable value field to the block
    // check.
    p.checkOk = checkOk && (kind != TLinePiece::Kind::Reply || ValidateReply(p.bytes));
    buf_.erase(0, n);
    out.push_back(std::move(p));
}

TLinePiece ClassifyMonitorFrame(int TR, const std::string& msg, std::int64_t timeMs) {
    TLinePiece p;
    p.bytes = msg;
    p.timeMs = timeMs;
    if (TR == 0) {
        if (msg == kBackFromRtuMessage || msg == kBackFromKeypadMessage) {
            p.kind = TLinePiece::Kind::SwitchBack;
        } else if (msg.size() == kFrameLength && msg[3] == kENQ) {
            p.kind = TLinePiece::Kind::Request;
        } else {
            p.kind = TLinePiece::Kind::Skipped;
            p.checkOk = false;
        }
        return p;
    }
    // The engine cuts every 16 characters, whatever they are: a chunk that
    // is no reply is a garbled one.
    p.kind = TLinePiece::Kind::Reply;
    p.checkOk = ValidateReply(msg);
    return p;
}

}  // namespace vantel
