#include "IncidentPlotFile.h"

#include <QGuiApplication>

#include "OffscreenQt.h"
#include "printing/IncidentPlot.h"

namespace vantel::cli {

namespace {

// Made at the first plot and kept to the end of the process: destroying it
// among the other statics at exit would run Qt's clean-up after the parts it
// needs are gone.
void EnsureQt() {
    if (!QGuiApplication::instance()) StartOffscreenQt("record").release();
}

}  // namespace

bool IncidentPlotsAvailable() { return true; }

bool WriteIncidentPlot(const TIncident& incident, const std::string& path, std::string* error) {
    EnsureQt();
    return SaveIncidentPlot(incident, path, error);
}

}  // namespace vantel::cli
