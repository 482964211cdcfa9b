// Comma text: splitting any text, building the items and splitting again
// gives the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/CommaText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto items = vantel::SplitCommaText(text);
    const std::string built = vantel::BuildCommaText(items);
    if (vantel::SplitCommaText(built) != items) std::abort();
    if (vantel::BuildCommaText(vantel::SplitCommaText(built)) != built) std::abort();
    return 0;
}
