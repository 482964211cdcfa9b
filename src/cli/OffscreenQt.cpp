/*
 * Starts the Qt application that drawing commands need, on the offscreen platform unless
 * QT_QPA_PLATFORM is already set. Qt messages are dropped except critical and fatal ones, which go
 * to standard error under the command name stored first.
 */
#include "OffscreenQt.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantel::cli {

namespace {

std::string& CommandName() {
    static std::string name;
    return name;
}

void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vantel-cli %s: %s\n", CommandName().c_str(), qPrintable(text));
}

}  // namespace

std::unique_ptr<QGuiApplication> StartOffscreenQt(const char* command) {
    CommandName() = command;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQt);
    // These are static because QGuiApplication keeps references to argc and argv, so both must
    // outlive the returned application.
    static int argc = 1;
    static char name[] = "vantel-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace vantel::cli
