#include "model/CommaText.h"

namespace vantel {

namespace {
// Blanks and control characters: everything up to and including the space.
bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::vector<std::string> SplitCommaText(std::string_view text) {
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && IsSpaceOrControl(text[p])) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;  // closing quote
                    break;
                }
                item += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && !IsSpaceOrControl(text[p]) && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsSpaceOrControl(text[p])) ++p;
        if (p < n && text[p] == ',') {
            ++p;
            while (p < n && IsSpaceOrControl(text[p])) ++p;
        }
    }
    return items;
}

std::string QuoteCommaItem(std::string_view item) {
    bool needs = false;
    for (char c : item)
        if (IsSpaceOrControl(c) || c == '"' || c == ',') {
            needs = true;
            break;
        }
    if (!needs) return std::string(item);
    std::string out = "\"";
    for (char c : item) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string BuildCommaText(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += QuoteCommaItem(items[i]);
    }
    // A comma at the very end gives no item when read back, so an empty last
    // item is written as "" to survive the round trip.
    if (!items.empty() && items.back().empty()) out += "\"\"";
    return out;
}

}  // namespace vantel
