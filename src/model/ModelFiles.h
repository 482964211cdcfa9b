#pragma once
// Locating a model's definition files (".ser", ".cfg") by the name rule's
// fallbacks.
#include <string>

namespace vantel {
// The fallback chain used for model files: the name itself, the name cut at
// its first "_" plus ext, then the name cut at its first "a." plus ext. Only
// the file-name part is searched, so folders with "_" or "a." do not matter.
// Gives the first candidate that exists (case-blind, see ResolveFileNameCase)
// or "" when none does; fallback is the last candidate name either way.
std::string FindModelFile(const std::string& fileName, const std::string& ext,
                          std::string* fallback = nullptr);
}  // namespace vantel
