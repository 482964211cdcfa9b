#pragma once
// The plot of a flight-recorder incident: its channels over the window
// around the trip, on the trend page's scales (zero line at mid-height, the
// full scale at the top edge), the trip marked by a red line, a title with
// the station, model, alarm and trip time, and the legend. Qt GUI only, so
// vantel-cli draws it without a window system.
#include <string>

#include <QImage>

struct TIncident;

QImage IncidentPlotImage(const TIncident& incident, int width = 1000, int height = 560);
// The plot as a PNG file, written whole or not at all; false with *error.
bool SaveIncidentPlot(const TIncident& incident, const std::string& path, std::string* error);
