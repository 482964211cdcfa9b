#include "Progress.h"

#include <unistd.h>

namespace vantel::cli {

ProgressLine::ProgressLine(int fd) : fd_(fd), enabled_(::isatty(fd) == 1) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n <= 0) return;  // a progress line is not worth an error
        done += static_cast<std::size_t>(n);
    }
}

void ProgressLine::Show(const std::string& text) {
    if (!enabled_) return;
    Write("\r" + text + "\x1b[K");  // carriage return, text, erase the rest of the old line
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!enabled_ || !shown_) return;
    Write("\r\x1b[K");
    shown_ = false;
}

}  // namespace vantel::cli
