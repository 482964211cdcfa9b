/*
 * Renders one recorded incident into a white image. The image holds a heading with station, model,
 * alarm and trip time, a y scale in percent of full scale, time gridlines, one coloured curve per
 * channel with empty samples marked, a red trip line and a two-column legend. TTraceJob supplies
 * the tick positions and turns each channel's samples into pixel lines and marks, so this code
 * only lays out and paints. SaveIncidentPlot encodes that image as PNG in memory and writes it out
 * with WriteFileAtomic.
 */
#include "printing/IncidentPlot.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "jobs/Incident.h"
#include "jobs/TraceJob.h"
#include "model/AtomicFile.h"
#include "model/IniFile.h"
#include "model/TimeText.h"

namespace {

// The colour arrives packed as red, green and blue bytes from high to low, and the shifts split it
// into its three components.
QColor ColourOf(std::uint32_t rgb) {
    // The trend's yellow and light colours are hard to see on white paper.
    if (rgb == 0xFFFF00) rgb = 0xC0A000;
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QImage IncidentPlotImage(const TIncident& in, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int line = fm.height();

    // Title: station, model, the alarm and when it tripped.
    char station[16];
    // %02d pads the station to two digits, as in "Station 07", and snprintf truncates rather than
    // overrun the 16-byte buffer.
    std::snprintf(station, sizeof station, "Station %02d", in.Station);
    QString title = QString::fromLatin1(station) + "   " + Q(in.Model) + "   " + Q(in.Alarm.Latest.Code) + ":" +
                    Q(in.Alarm.Latest.Name);
    p.setPen(Qt::black);
    p.drawText(10, 6 + fm.ascent(), title);
    // The stored TripTime text is used when present; otherwise the trip's wall-clock milliseconds
    // are formatted.
    p.drawText(10, 6 + line + fm.ascent(),
               "Trip " + Q(in.TripTime.empty() ? vantel::IsoLocalTime(in.TripWallMs) : in.TripTime) +
                   QString("   one sample every %1 ms%2").arg(in.PeriodMs).arg(in.Cut ? "   (cut short)" : ""));
    int empty = 0;
    for (const TIncident::TSample& s : in.Samples) empty += TTraceJob::SampleEmpty(s.Raw) ? 1 : 0;
    // EmptySamplesText may come back empty, in which case the third heading line is left out and
    // the plot moves up one line.
    const QString emptyText = Q(TTraceJob::EmptySamplesText(empty, static_cast<int>(in.Samples.size()), in.PeriodMs));
    if (!emptyText.isEmpty()) p.drawText(10, 6 + 2 * line + fm.ascent(), emptyText + ", marked on the lines.");
    const int headLines = emptyText.isEmpty() ? 2 : 3;

    // Two channels share each legend row, so the count rounds up: 5 channels take 3 rows.
    const int legendRows = (static_cast<int>(in.Channels.size()) + 1) / 2;
    // Room left of the plot for the y scale.
    const int axisW = fm.horizontalAdvance(QStringLiteral("-100 %")) + 16 + line;
    const int plotTop = 14 + headLines * line;
    // Below the plot there is room for the time labels, the legend rows and one more line, plus 10
    // px.
    const QRect plot(10 + axisW, plotTop, width - 30 - axisW, height - plotTop - (legendRows + 2) * line - 10);
    p.setPen(QPen(Qt::gray, 1));
    p.drawRect(plot);
    const int mid = plot.top() + plot.height() / 2;
    p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    p.drawLine(plot.left(), mid, plot.right(), mid);
    // y scale: percent of each channel's full scale (the legend gives each
    // channel's full scale in its unit).
    for (const auto& t : TTraceJob::ScaleTicks(plot.height())) {
        const int y = plot.top() + t.y;
        const QString label = Q(t.Label);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(plot.left() - 5, y, plot.left(), y);
        p.drawText(QPointF(plot.left() - 8 - fm.horizontalAdvance(label), y + fm.ascent() / 2.0 - 1), label);
    }
    p.save();
    // Rotating by -90 about a point left of the ticks, level with the plot's middle, makes the
    // title read bottom-to-top; the negative x then centres it on that point.
    p.translate(12 + fm.ascent(), plot.top() + plot.height() / 2);
    p.rotate(-90);
    const QString axis = QStringLiteral("% of full scale");
    p.drawText(QPointF(-fm.horizontalAdvance(axis) / 2.0, 0), axis);
    p.restore();

    if (!in.Samples.empty()) {
        const double t0 = static_cast<double>(in.Samples.front().OffsetMs);
        // Forcing t1 to at least t0 + 1 keeps xOf from dividing by zero when there is a single
        // sample or all offsets are equal.
        const double t1 = std::max(t0 + 1, static_cast<double>(in.Samples.back().OffsetMs));
        auto xOf = [&](double t) { return plot.left() + (t - t0) / (t1 - t0) * plot.width(); };
        // Time labels in seconds from the trip.
        p.setPen(Qt::black);
        const double span = (t1 - t0) / 1000.0;
        // The step follows the span: 12 s gives gridlines every 2 s, and a span over 20 s gives 5
        // s. Steps below 1 s get one decimal in their labels.
        const double step = span > 20 ? 5 : span > 8 ? 2 : span > 3 ? 1 : span > 1 ? 0.5 : 0.1;
        // Labels start at the first multiple of step at or after t0, which may be negative, before
        // the trip. The 1e-6 slack still labels a multiple that falls exactly on t1 despite
        // rounding.
        for (double s = std::ceil(t0 / 1000.0 / step) * step; s * 1000 <= t1 + 1e-6; s += step) {
            const double x = xOf(s * 1000);
            p.setPen(QPen(QColor(220, 220, 220), 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(Qt::black);
            const QString label = QString::number(s, 'f', step < 1 ? 1 : 0) + " s";
            p.drawText(QPointF(x - fm.horizontalAdvance(label) / 2.0, plot.bottom() + line), label);
        }
        for (std::size_t k = 0; k < in.Channels.size(); ++k) {
            const TTraceChannel& ch = TTraceJob::kChannelTable[static_cast<std::size_t>(in.Channels[k])];
            std::vector<TTraceJob::TPlotSample> samples;
            samples.reserve(in.Samples.size());
            for (const TIncident::TSample& s : in.Samples)
                samples.push_back({xOf(static_cast<double>(s.OffsetMs)), k < s.Raw.size() ? s.Raw[k] : TTraceJob::kGap});
            const TTraceJob::TCurveSet drawn = TTraceJob::Trace(samples, ch.FullScale, plot.height());
            p.setPen(QPen(ColourOf(ch.Colour), 1.5));
            QPainterPath path;
            for (const auto& l : drawn.Lines) {
                path.moveTo(l.front().x, plot.top() + l.front().y);
                // A run of a single point gets a small dot, since a lone moveTo would draw
                // nothing.
                if (l.size() == 1) path.addEllipse(QPointF(l.front().x, plot.top() + l.front().y), 1.0, 1.0);
                for (std::size_t i = 1; i < l.size(); ++i) path.lineTo(l[i].x, plot.top() + l[i].y);
            }
            p.drawPath(path);
            // Empty samples: small open circles on the line.
            p.setPen(QPen(ColourOf(ch.Colour), 1));
            for (const auto& m : drawn.Marks) p.drawEllipse(QPointF(m.x, plot.top() + m.y), 2.0, 2.0);
        }
        // The trip.
        if (in.TripIndex >= 0 && in.TripIndex < static_cast<int>(in.Samples.size())) {
            const double x = xOf(static_cast<double>(in.Samples[static_cast<std::size_t>(in.TripIndex)].OffsetMs));
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.drawText(QPointF(x + 4, plot.top() + line), "Trip " + Q(in.Alarm.Latest.Code));
        }
    }

    // Legend, two to a row.
    const int colWidth = (width - 20) / 2;
    for (std::size_t k = 0; k < in.Channels.size(); ++k) {
        const TTraceChannel& ch = TTraceJob::kChannelTable[static_cast<std::size_t>(in.Channels[k])];
        // Even channels go in the left column and odd ones in the right, with each pair one line
        // lower, below the time labels.
        const int x = 10 + static_cast<int>(k % 2) * colWidth;
        const int y = plot.bottom() + 2 * line + 6 + static_cast<int>(k / 2) * line;
        p.setPen(QPen(ColourOf(ch.Colour), 3));
        p.drawLine(x, y - fm.ascent() / 2, x + 24, y - fm.ascent() / 2);
        p.setPen(Qt::black);
        p.drawText(x + 30, y, Q(ch.Caption) + " (" + Q(ch.Hint) + ")");
    }
    p.end();
    return img;
}

bool SaveIncidentPlot(const TIncident& incident, const std::string& path, std::string* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!IncidentPlotImage(incident).save(&buffer, "PNG")) {
        // Only a failed encode is reported here, with the path; a failed atomic write passes its
        // own error through.
        if (error) *error = path + ": the plot could not be made";
        return false;
    }
    return vantel::WriteFileAtomic(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}
