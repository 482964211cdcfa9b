// Link frame codec on arbitrary line bytes: nothing may read past a frame,
// and what the checks accept must parse consistently.
#include "link/CommMonitorText.h"
#include "link/Frames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vantel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RequestRecord r;
    r.Station = 1;
    r.CmdKind = "R";
    r.FuncKind = "F";
    r.FuncNo = 3;

    ReplyResult result;
    const bool valid = ValidateReply(text);
    const bool parsed = ParseReply(text, r, result);
    if (valid && !parsed) std::abort();
    if (valid && text[3] == kNAK && ErrorCode(text) < 0) std::abort();
    if (parsed && text[3] == kACK && (result.Data < -32768 || result.Data > 32767)) std::abort();
    MatchReply(text, r);

    RequestFrame f;
    if (ParseRequestFrame(text, f) == RequestCheck::Ok) {
        RequestRecord back;
        back.Station = f.Station;
        back.CmdKind = std::string(1, f.Command);
        back.FuncKind = std::string(1, f.Group);
        back.FuncNo = f.Number;
        back.Data = f.Data;
        // the frame we would send for it carries the same fields (the
        // special byte, which stations do not check, and the BCC aside)
        const std::string again = BuildRequestFrame(back);
        if (again.substr(0, 8) != text.substr(0, 8) || !IsEcho(again.substr(9, 5), text.substr(9, 5)))
            std::abort();
    }

    TCommMonitorText monitor;
    monitor.FilterChecked = true;
    monitor.AddLine(0, text);
    monitor.AddLine(1, text);
    return 0;
}
