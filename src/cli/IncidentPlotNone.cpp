// A build without Qt draws no plots; the incidents are written all the same.
#include "IncidentPlotFile.h"

namespace vantel::cli {

bool IncidentPlotsAvailable() { return false; }

bool WriteIncidentPlot(const TIncident&, const std::string&, std::string* error) {
    if (error) *error = "this build of vantel-cli draws no plots";
    return false;
}

}  // namespace vantel::cli
