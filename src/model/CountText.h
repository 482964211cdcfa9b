#pragma once
// A count with its noun in agreement: "1 entry", "2 entries", "0 codes".
#include <string>
#include <type_traits>

namespace vantel {

template <typename N, typename = std::enable_if_t<std::is_integral_v<N>>>
std::string Counted(N n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace vantel
