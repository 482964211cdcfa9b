#pragma once
// The PNG plot beside an incident file. Drawing needs Qt GUI: a build
// without Qt (the sanitizer builds) writes incidents without plots.
#include <string>

struct TIncident;

namespace vantel::cli {

// Whether this build draws plots.
bool IncidentPlotsAvailable();
// Writes the plot to path (whole or not at all); false with *error.
bool WriteIncidentPlot(const TIncident& incident, const std::string& path, std::string* error);

}  // namespace vantel::cli
