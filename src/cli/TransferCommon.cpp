/*
 * Holds helpers shared by the transfer commands: parsing station lists, mapping a job's typed
 * result to an exit status and a message, formatting addresses and code lists, and creating data
 * folders. The engine's link settings are stored in file-level state through NoteLinkInEffect.
 * NoAnswerCauses reads that state to tailor its advice, so the settings should be noted before a
 * time-out is reported. TellNoAnswer prints that advice at most once per run.
 */
#include "TransferCommon.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "link/LineResults.h"
#include "model/IniFile.h"

namespace vantel::cli {

bool ParseStations(const std::string& text, std::vector<int>& out) {
    std::vector<int> list;
    std::size_t start = 0;
    // The loop runs while start is within the text, and end+1 moves past the last item to stop it.
    // "1,3-5" yields items "1" and "3-5", giving [1, 3, 4, 5].
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const std::size_t dash = item.find('-');
        std::int32_t a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!vantel::ParseInt32(item, false, a)) return false;
            b = a;
        } else if (!vantel::ParseInt32(item.substr(0, dash), false, a) ||
                   !vantel::ParseInt32(item.substr(dash + 1), false, b)) {
            return false;
        }
        // Both ends must be 1..31 and in order: "5-3", "0" and "30-32" all reject the whole text.
        if (a < 1 || b > 31 || a > b) return false;
        for (int s = a; s <= b; ++s)
            if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
        start = end + 1;
    }
    if (list.empty()) return false;
    // out is assigned only on success, so a rejected text leaves the caller's list untouched.
    out = list;
    return true;
}

int StatusOf(const TJobResult& result) {
    switch (result.Kind) {
        case TJobResult::TKind::Done: return 0;
        case TJobResult::TKind::Refused: return 2;
        case TJobResult::TKind::TimedOut: return 3;
        case TJobResult::TKind::None:
        case TJobResult::TKind::PortFailed:
        case TJobResult::TKind::Cancelled:
        case TJobResult::TKind::LocalError: return 1;
    }
    // This is reached only by a Kind value outside the listed enumerators.
    return 1;
}

std::string Describe(const TJobResult& result) {
    std::string refusals;
    // Every refusal code is turned into its frame text, joined by ", ", and used by Refused below.
    for (const int code : result.RefusalCodes)
        refusals += (refusals.empty() ? "" : ", ") + vantel::LineResultText(code, vantel::TTextFamily::Frame);
    switch (result.Kind) {
        case TJobResult::TKind::None:
        case TJobResult::TKind::Done: return {};
        case TJobResult::TKind::Refused:
            // With no codes named, the refusal texts are shown, or the job's message when there
            // are none.
            if (result.Codes.empty()) return "refused: " + (refusals.empty() ? result.Message : refusals);
            return "refused " + JoinCodes(result.Codes) + (refusals.empty() ? std::string() : ": " + refusals);
        case TJobResult::TKind::TimedOut: return std::string(vantel::kTimeOutText) + ": no answer";
        case TJobResult::TKind::PortFailed:
            return "the port failed" + (result.PortReason.empty() ? std::string() : ": " + result.PortReason);
        case TJobResult::TKind::Cancelled: return "cancelled";
        case TJobResult::TKind::LocalError: {
            std::string text = result.Message;
            // LocalError joins the message and each code with ": ". With nothing at all, "local
            // error" is used.
            for (const std::string& c : result.Codes) text += (text.empty() ? "" : ": ") + c;
            return text.empty() ? std::string("local error") : text;
        }
    }
    return {};
}

namespace {
// This is the link noted last, with the defaults protocol 0, retry 0 and timeoutMs 0 until
// NoteLinkInEffect runs.
LinkInEffect g_link;
bool g_told = false;
}  // namespace

void NoteLinkInEffect(const LinkInEffect& link) { g_link = link; }

std::string NoAnswerCauses() {
    std::string s =
        "  - no station at this address, or it is switched off;\n"
        "  - the line settings differ from the station's (--baud, --bits, --parity, --stop),\n"
        "    or the wrong device (--port);\n"
        "  - the RS-485 pair is wired the wrong way round or not connected;\n";
    // The reply-time hint appears only when a positive reply time has been noted.
    if (g_link.timeoutMs > 0)
        s += "  - the station answers later than the reply time of " + std::to_string(g_link.timeoutMs) +
             " ms: a longer --timeout;\n";
    // Stations that are not listening to XPB-BUS answer nothing at all; the
    // desktop program leaves them in Modbus RTU when it closes (unless told
    // otherwise), and only the switch-back message before a repetition
    // brings them back.
    if (g_link.protocol == 0) {
        s += "  - the stations are still in Modbus RTU or the keypad protocol, where the desktop\n"
             "    program leaves them when it closes: --protocol-at-exit rtu (or keypad), with\n"
             "    --retry 1 or more, sends the switch-back message before the repetition and\n"
             "    leaves them in that protocol again at the end. Without the option the\n"
             "    setting AtExit of section [Protocol] in Vantel.INI, which the desktop program\n"
             "    writes, decides.\n";
    } else if (g_link.retry < 1) {
        s += std::string("  - the stations are still in ") + (g_link.protocol == 1 ? "Modbus RTU" : "the keypad protocol") +
             ": the switch-back message goes before the first repetition,\n"
             "    and --retry 0 allows none: --retry 1 or more.\n";
    } else {
        // The switch-back is for one protocol, so the advice suggests the other; with protocol 1
        // (RTU) it proposes --protocol-at-exit keypad.
        s += std::string("  - the stations are in ") + (g_link.protocol == 1 ? "the keypad protocol" : "Modbus RTU") +
             " rather than " + (g_link.protocol == 1 ? "Modbus RTU" : "the keypad protocol") +
             ": --protocol-at-exit " + (g_link.protocol == 1 ? "keypad" : "rtu") + " sends that switch-back.\n";
    }
    return s;
}

void TellNoAnswer(const char* command) {
    // The flag makes repeated time-outs in one run print the advice only once.
    if (g_told) return;
    g_told = true;
    std::fprintf(stderr, "vantel-cli %s: no answer. Likely causes:\n%s", command, NoAnswerCauses().c_str());
}

std::string Address(int address) {
    char buf[8];
    // "%.2d" pads to at least two digits: 9 becomes "09" and 31 stays "31".
    std::snprintf(buf, sizeof buf, "%.2d", address);
    return buf;
}

std::string JoinCodes(const std::vector<std::string>& codes) {
    std::string s;
    for (const std::string& c : codes) s += (s.empty() ? "" : ", ") + c;
    return s;
}

bool MakeDataFolder(const std::string& folder, const char* command) {
    std::error_code ec;
    namespace fs = std::filesystem;
    // An existing folder is accepted as is; otherwise the folder and its parents are created.
    if (!fs::is_directory(folder, ec)) {
        ec.clear();
        fs::create_directories(folder, ec);
        // If creating reports no error but the name still is not a folder, the error is set to
        // not_a_directory so the message has a cause.
        if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (!ec) return true;
    std::fprintf(stderr, "vantel-cli %s: cannot make folder %s: %s\n", command, folder.c_str(), ec.message().c_str());
    return false;
}

}  // namespace vantel::cli
