/*
 * Builds CLI11 validators for the commands' options. Each check reads the text with the project's
 * own number or word matching and returns a message on rejection. On acceptance it writes the text
 * back in plain decimal, so the option's type reads exactly what was checked. That is why they go
 * through transform().
 */
#include "CliOptions.h"

#include "model/IniFile.h"

#include <cstdint>

namespace vantel::cli {

CLI::Validator IntIn(long lo, long hi) {
    const std::string range = std::to_string(lo) + ".." + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) -> std::string {
            std::int32_t n = 0;
            // A value that parses but lies outside lo..hi is rejected with the range in the
            // message: IntIn(1, 2) given "3" answers bad value "3" (1..2).
            if (!vantel::ParseInt32(text, false, n) || n < lo || n > hi)
                return "bad value \"" + text + "\" (" + range + ")";
            // The parsed number replaces the text, so the option's own conversion sees only n in
            // decimal.
            text = std::to_string(n);
            return {};
        },
        range);
}

CLI::Validator Word16(bool allowHex) {
    return CLI::Validator(
        [allowHex](std::string& text) -> std::string {
            std::uint16_t n = 0;
            if (!vantel::ParseWord16(text, allowHex, n))
                return "bad value \"" + text + "\" (0..65535" + (allowHex ? ", $hex or 0xhex)" : ")");
            // With allowHex, "0x10" is stored as "16", and the option reads the decimal.
            text = std::to_string(n);
            return {};
        },
        allowHex ? "0..65535, $hex or 0xhex" : "0..65535");
}

CLI::Validator OneOf(const std::string& what, const std::vector<std::string>& words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Joins the words for the message: {"none", "odd", "even"} gives "none, odd or even".
        if (i) list += i + 1 == words.size() ? " or " : ", ";
        list += words[i];
    }
    return CLI::Validator(
        [what, words, list](std::string& text) -> std::string {
            for (std::size_t i = 0; i < words.size(); ++i)
                if (text == words[i]) {
                    // The word's position becomes the value, so "odd" turns into "1", the index
                    // LinkOptions keeps for parity.
                    text = std::to_string(i);
                    return {};
                }
            return "bad " + what + " \"" + text + "\" (" + list + ")";
        },
        "");  // the option's type name lists the words
}

}  // namespace vantel::cli
