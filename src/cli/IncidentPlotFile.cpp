#include "IncidentPlotFile.h"

#include <QGuiApplication>

#include <cstdlib>

#include "printing/IncidentPlot.h"

namespace vantel::cli {

namespace {

void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

// A Qt GUI application without a window system, made at the first plot and
// kept to the end of the process: destroying it among the other statics at
// exit would run Qt's clean-up after the parts it needs are gone.
void EnsureQt() {
    if (QGuiApplication::instance()) return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQt);
    static int argc = 1;
    static char name[] = "vantel-cli";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace

bool IncidentPlotsAvailable() { return true; }

bool WriteIncidentPlot(const TIncident& incident, const std::string& path, std::string* error) {
    EnsureQt();
    return SaveIncidentPlot(incident, path, error);
}

}  // namespace vantel::cli
