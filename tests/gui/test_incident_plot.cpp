// The plot of an incident recorded on a line that could not fill every
// sample: the channel's line runs on across its empty samples instead of
// falling apart into dots.
#include <QImage>
#include <QTest>
#include <cstdlib>

#include "jobs/Incident.h"
#include "jobs/TraceJob.h"
#include "printing/IncidentPlot.h"

namespace {

// Columns of the image with a pixel of the given kind anywhere in them.
// Lines are drawn antialiased, so a kind is a range of tints.
template <typename Kind>
int ColumnsWith(const QImage& img, Kind kind) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (const QColor c = img.pixelColor(x, y); kind(c.red(), c.green(), c.blue())) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

class TestIncidentPlot : public QObject {
    Q_OBJECT
private slots:
    void lineRunsAcrossEmptySamples() {
        // Torque (purple) and output voltage (lime), a sample every 20 ms
        // for four seconds; every other sample of both is empty.
        TIncident in;
        in.Station = 1;
        in.Model = "test";
        in.PeriodMs = 20;
        in.Channels = {1, 5};
        in.Alarm.Latest.Code = "OC1";
        for (int i = 0; i <= 200; ++i) {
            TIncident::TSample s;
            s.OffsetMs = (i - 100) * 20;
            const bool empty = i % 2 == 1;
            s.Raw = {empty ? TTraceJob::kGap : 10000, empty ? TTraceJob::kGap : -3000};
            in.Samples.push_back(s);
        }
        in.TripIndex = 100;
        const QImage img = IncidentPlotImage(in, 1000, 560);
        // The plot spans most of the width; with the line broken at every
        // empty sample the purple would be a few legend pixels and dots.
        const int purple =
            ColumnsWith(img, [](int r, int g, int b) { return r > g + 40 && b > g + 40 && std::abs(r - b) < 30; });
        const int lime = ColumnsWith(img, [](int r, int g, int b) { return g > r + 60 && g > b + 60; });
        QVERIFY2(purple > 700, qPrintable(QString::number(purple)));
        QVERIFY2(lime > 700, qPrintable(QString::number(lime)));
    }
};

QTEST_MAIN(TestIncidentPlot)
#include "test_incident_plot.moc"
