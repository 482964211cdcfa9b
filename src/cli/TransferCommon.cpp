#include "TransferCommon.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

int StatusOfFailure(const std::string& message) {
    return message.find("timeout") != std::string::npos || message.find("Timeout") != std::string::npos ? 3 : 2;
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
