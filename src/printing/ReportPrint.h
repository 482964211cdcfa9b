#pragma once
// The commissioning report on paper: a cover page (the line's settings, the
// stations asked for and those found) and a page or more per station (its
// identification, rated and maintenance data, the parameters changed from
// default, the alarm history, the change journal of the period, and lines
// for date and signatures). Its tables are laid out and drawn by the grid
// printer with the printed lists' rule that no text is cut, under the lists'
// page header. What vantel-cli report and the desktop program's report
// dialog share; nothing here asks the user.
#include <QDateTime>
#include <string>

#include "model/KorvanIniFile.h"
#include "printing/GridPrinter.h"

struct TReportData;
class QPagedPaintDevice;

// The print job's name.
extern const char* const kReportTitle;

// Prints data on device (a PDF writer or a printer) in the font of info
// (FontKind, FontSize; its header switches for date, time and page).
// Returns the pages printed, or -1 with *error ("Font too large" and what to
// change, or why the device could not be used).
int PrintReport(const TReportData& data, const TPrintInfo& info, const QDateTime& when, QPagedPaintDevice& device,
                std::string* error, double screenDpi = ScreenDpi());
