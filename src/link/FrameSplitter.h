#pragma once
// Cutting a byte stream heard on the line into its pieces: requests,
// replies, the protocol switch-back messages, and the bytes in between that
// are none of these. A listener beside the master has no "buffer emptied at
// each send" to lean on, so the frames are found by their shape: SOH, a
// marker (ENQ, ACK or NAK) at offset 3, ETX at offset 13 and the block
// check. The communication monitor's own frames (what the engine sent and
// the 16-character chunks it cut) become the same pieces through
// ClassifyMonitorFrame, so both feed one decoder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantel {

struct TLinePiece {
    enum class Kind {
        Request,     // a 16-byte frame with ENQ, from the master
        Reply,       // a 16-byte frame with ACK or NAK, from a station
        SwitchBack,  // the Modbus RTU or keypad switch-back message
        Skipped,     // bytes that belong to no frame
    };
    Kind kind = Kind::Skipped;
    std::string bytes;
    std::int64_t timeMs = 0;  // when its last byte arrived
    // Request and reply: the block check (and, for a reply, the rest of
    // ValidateReply) holds. A frame with a bad check is still a frame: the
    // station answers it with a checksum refusal.
    bool checkOk = true;
};

class TFrameSplitter {
public:
    // Skipped bytes are handed on in pieces of at most this many, and no
    // later than this long after the first of them was skipped: a line that
    // is pure noise (a wrong speed or parity) shows what it carries while it
    // carries it, and the listener holds a bounded amount of it.
    static constexpr std::size_t kMaxSkippedPiece = 256;
    static constexpr std::int64_t kMaxSkippedAgeMs = 1000;

    // Bytes that arrived at nowMs; returns the pieces completed by them.
    std::vector<TLinePiece> Feed(std::string_view bytes, std::int64_t nowMs);
    // Nothing arrived for a while: a frame left half-way will not be
    // completed, so what is pending becomes skipped bytes.
    std::vector<TLinePiece> Flush(std::int64_t nowMs);
    // Bytes held back waiting for the rest of a frame.
    std::size_t Pending() const { return buf_.size(); }
    // Everything not yet handed on: the pending bytes and the skipped ones.
    std::size_t Held() const { return buf_.size() + skipped_.size(); }

private:
    void Split(std::vector<TLinePiece>& out, bool final);
    void Skip(std::size_t n, std::vector<TLinePiece>& out);
    void Emit(TLinePiece::Kind kind, std::size_t n, bool checkOk, std::vector<TLinePiece>& out);
    void EndSkip(std::vector<TLinePiece>& out);

    std::string buf_;
    std::string skipped_;
    std::int64_t skippedSince_ = 0;  // when the first held skipped byte was skipped
    std::int64_t now_ = 0;
};

// What the engine hands the monitor (TR 0 sent, TR 1 a received chunk) as
// a piece.
TLinePiece ClassifyMonitorFrame(int TR, const std::string& msg, std::int64_t timeMs);

// "41 42 00": the bytes as upper-case hexadecimal pairs.
std::string HexBytes(std::string_view bytes);

}  // namespace vantel
