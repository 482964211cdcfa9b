#pragma once
// Value checks shared by the commands' options. Each one also rewrites the
// accepted text to the plain decimal form the option's type is read from, so
// the parser's own number reading (which would take "0x10" or "1_000") never
// decides what a value means. Add them with transform(), not check(): the
// parser does not let a check change the text.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace vantel::cli {

// A whole number lo..hi in the project's integer form (decimal, optional sign).
CLI::Validator IntIn(long lo, long hi);

// A 16-bit word as a user types a model identification: decimal, or with
// allowHex also "$" or "0x" and hexadecimal digits.
CLI::Validator Word16(bool allowHex);

// One of words; the text becomes the word's index. `what` names the value in
// the message: bad parity "space" (none, odd or even).
CLI::Validator OneOf(const std::string& what, const std::vector<std::string>& words);

}  // namespace vantel::cli
