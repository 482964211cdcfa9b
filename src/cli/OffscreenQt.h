#pragma once
// The Qt GUI application of the commands that draw (print, report, the
// record command's plots): no window system needed.
#include <QGuiApplication>

#include <memory>

namespace vantel::cli {

// A Qt GUI application on the offscreen platform (unless the caller chose
// one). Qt's own notes (a missing runtime folder and the like) are no concern
// of a command that only writes a file; its errors still show on standard
// error, after "vantel-cli COMMAND: ".
std::unique_ptr<QGuiApplication> StartOffscreenQt(const char* command);

}  // namespace vantel::cli
