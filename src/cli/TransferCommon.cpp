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
        if (a < 1 || b > 31 || a > b) return false;
        for (int s = a; s <= b; ++s)
            if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
        start = end + 1;
    }
    if (list.empty()) return false;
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
    return 1;
}

std::string Describe(const TJobResult& result) {
    std::string refusals;
    for (const int code : result.RefusalCodes)
        refusals += (refusals.empty() ? "" : ", ") + vantel::LineResultText(code, vantel::TTextFamily::Frame);
    switch (result.Kind) {
        case TJobResult::TKind::None:
        case TJobResult::TKind::Done: return {};
        case TJobResult::TKind::Refused:
            if (result.Codes.empty()) return "refused: " + (refusals.empty() ? result.Message : refusals);
            return "refused " + JoinCodes(result.Codes) + (refusals.empty() ? std::string() : ": " + refusals);
        case TJobResult::TKind::TimedOut: return std::string(vantel::kTimeOutText) + ": no answer";
        case TJobResult::TKind::PortFailed:
            return "the port failed" + (result.PortReason.empty() ? std::string() : ": " + result.PortReason);
        case TJobResult::TKind::Cancelled: return "cancelled";
        case TJobResult::TKind::LocalError: {
            std::string text = result.Message;
            for (const std::string& c : result.Codes) text += (text.empty() ? "" : ": ") + c;
            return text.empty() ? std::string("local error") : text;
        }
    }
    return {};
}

void TellNoAnswer(const char* command) {
    std::fprintf(stderr,
                 "vantel-cli %s: no answer. Likely causes:\n"
                 "  - no station at this address, or it is switched off;\n"
                 "  - the line settings differ from the station's (--baud, --bits, --parity, --stop),\n"
                 "    or the wrong device (--port);\n"
                 "  - the RS-485 pair is wired the wrong way round or not connected;\n"
                 "  - the stations are still in another protocol: the desktop program switches them\n"
                 "    to Modbus RTU when it closes, unless told otherwise. --protocol-at-exit rtu\n"
                 "    (keypad for the keypad protocol) with --retry 1 or more sends the switch-back\n"
                 "    message before the repetition; the stations are left in that protocol again\n"
                 "    at the end, as the desktop program leaves them.\n",
                 command);
}

std::string Address(int address) {
    char buf[8];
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
    if (!fs::is_directory(folder, ec)) {
        ec.clear();
        fs::create_directories(folder, ec);
        if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (!ec) return true;
    std::fprintf(stderr, "vantel-cli %s: cannot make folder %s: %s\n", command, folder.c_str(), ec.message().c_str());
    return false;
}

}  // namespace vantel::cli
