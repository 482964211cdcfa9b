#pragma once
// A message for the user that the model reports and a caller shows (the
// editor window as a box, vantel-cli on stderr). Empty text: nothing to say.
#include <string>

struct TUserMessage {
    std::string Text;
    std::string Caption;
    bool Empty() const { return Text.empty(); }
};
