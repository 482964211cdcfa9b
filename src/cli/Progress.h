#pragma once
// Progress of a long command: one line on standard error that is rewritten
// in place, and only when standard error is a terminal. Piped or redirected
// runs carry results and errors only, so scripts never see it.
#include <string>

namespace vantel::cli {

class ProgressLine {
public:
    // fd: where the line goes (standard error; a test may give another).
    explicit ProgressLine(int fd = 2);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Enabled() const { return enabled_; }
    // Replaces the line with text.
    void Show(const std::string& text);
    // Removes the line; call before anything else is printed to the terminal.
    void Clear();

private:
    void Write(const std::string& text);

    int fd_;
    bool enabled_;
    bool shown_ = false;
};

}  // namespace vantel::cli
