#pragma once
// Comma text: the list format of configuration rows and list lines.
// Splitting: items are separated by commas; blanks and control characters
// before and after items are skipped and also end an unquoted item; an item
// starting with a double quote runs to the closing quote, a doubled quote
// inside standing for one quote. Two commas in a row give an empty item; a
// comma at the very end gives no further item.
// Building: exactly the items containing a comma, a blank, a control
// character or a double quote are quoted (inner quotes doubled); empty items
// are written as nothing, except an empty last item, which is written as ""
// so that it reads back (a comma at the end would give no item).
#include <string>
#include <string_view>
#include <vector>

namespace vantel {
std::vector<std::string> SplitCommaText(std::string_view text);
std::string BuildCommaText(const std::vector<std::string>& items);
// One item as it appears in comma text (quoted when it needs to be).
std::string QuoteCommaItem(std::string_view item);
}  // namespace vantel
