/*
 * The real-time trend page. TTracePage owns a TTraceJob, its trace link (the station link, or an
 * inert one when the host has no inverters) and, when there are inverters, a recorder on a
 * separate alarm link. Two timers drive the job: a single-shot sample timer that is re-armed for
 * the job's next due time, and a draw timer that advances the drawn end and repaints TTracePanelN,
 * which TTraceScale follows to keep its ticks level with the plot. The job reports back through
 * OnChanged, which Mirror copies into the controls under mirroring_ so their handlers do not write
 * it back, and through OnRunningChanged, which switches between live drawing and a scrollable
 * history. Exports are CSV through the job, PNG through PlotImage, and a hard copy of the whole
 * window to a printer or a PDF, while capture-on-alarm writes each trip as an incident file.
 */
#include "operation/TracePanel.h"

#include "model/TimeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "controls/ViewHost.h"
#include "jobs/Incident.h"
#include "jobs/RecorderJob.h"
#include "jobs/StationAlarmLink.h"
#include "jobs/StationTraceLink.h"
#include "link/Inverters1.h"
#include "model/AtomicFile.h"
#include "model/SysData1.h"
#include "printing/IncidentPlot.h"

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGrid(128, 128, 128);

// ch indexes kChannelTable directly, so callers pass 0..kChannels-1, the range every loop in this
// file uses.
QColor ChannelColour(int ch) { return QColor::fromRgb(TTraceJob::kChannelTable[ch].Colour); }

// Without a station set nothing is sampled: every read stays "not read".
class TNoTraceLink : public TTraceLink {
public:
    void ReadMonitor(int, int, int) override {}
    void ReadFunctionCode(int, const std::string&, int) override {}
    int MonitorValue(int, int) const override { return 0; }
    int ParamValue(int, const std::string&) const override { return 0; }
    std::string MonitorSign9(int) const override { return " "; }
    int MonitorState(int, int) const override { return 3; }
    void SetMonitorState(int, int, int) override {}
    void DropUnaddressedCommands() override {}
    void CancelRunningOperations() override {}
    void ResetMonitorStates() override {}
};

// The capture's status: a text, or a text and a file. The file name is
// always shown whole; its folder gives way to "…" when the page is too
// narrow for all of it, and the tip holds the whole path.
class TPathStatus : public QLabel {
public:
    explicit TPathStatus(QWidget* parent) : QLabel(parent) {}
    // The tip holds the whole path when there is one, otherwise the text. updateGeometry makes the
    // layout ask minimumSizeHint again, because that hint depends on text_ and path_.
    void SetText(const QString& text, const QString& path = QString()) {
        text_ = text;
        path_ = path;
        setToolTip(path.isEmpty() ? text : path);
        updateGeometry();
        Fit();
    }
    // The narrowest the label may get is the text plus "…/" plus the file name. With no path the
    // hint's width is just the margins plus 2, so a plain text may be cut by the layout.
    QSize minimumSizeHint() const override {
        const QFontMetrics fm(font());
        const QString shortest = path_.isEmpty() ? QString() : text_ + Shortened(QString());
        return {fm.horizontalAdvance(shortest) + 2 * margin() + 2, QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        Fit();
    }

private:
    // Everything after the last '/'. A path with no '/' is its own file name.
    QString FileName() const { return path_.section(QLatin1Char('/'), -1); }
    QString Shortened(const QString& folder) const {
        return folder.isEmpty() ? QStringLiteral("\u2026/") + FileName() : folder + QLatin1Char('/') + FileName();
    }
    // Shows text and path whole when they fit in the contents width. Otherwise the folder is
    // middle-elided into the room left after text, '/' and file name. For example, with text
    // "Incident written: " and path "/data/inc/a.vri", a narrow page gives "Incident written:
    // /da…nc/a.vri". When no room is left, or the elision shrinks to a single "…", the result is
    // "Incident written: …/a.vri".
    void Fit() {
        if (path_.isEmpty()) {
            setText(text_);
            return;
        }
        const QFontMetrics fm(font());
        const int room = contentsRect().width() - 2 * margin();
        const QString whole = text_ + path_;
        if (fm.horizontalAdvance(whole) <= room) {
            setText(whole);
            return;
        }
        const QString folder = path_.left(path_.size() - FileName().size() - 1);
        const int left = room - fm.horizontalAdvance(text_ + QLatin1Char('/') + FileName());
        const QString elided = left > 0 ? fm.elidedText(folder, Qt::ElideMiddle, left) : QString();
        setText(text_ + Shortened(elided.size() > 1 ? elided : QString()));
    }
    QString text_, path_;
};

}  // namespace

// Paint fills its whole rect with silver, so the opaque-paint attribute spares Qt from clearing
// the background first.
TTracePanelN::TTracePanelN(const TTraceJob& job, QWidget* parent) : QWidget(parent), job_(job) {
    setObjectName(QStringLiteral("TracePanel1"));
    setMinimumSize(200, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// endMs is the trace time at the plot's right edge, and Paint draws everything relative to it.
void TTracePanelN::SetEndMs(double endMs) {
    endMs_ = endMs;
    update();
}

// The drawing lives in the static Paint so that PlotImage can draw the same plot into an image.
void TTracePanelN::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, job_, rect(), endMs_);
}

// Paint saves and restores the painter and translates to rect, so a caller's own transform, such
// as PlotImage's 2x zoom, applies unchanged and survives the call.
void TTracePanelN::Paint(QPainter& p, const TTraceJob& job, const QRect& rect, double endMs) {
    p.save();
    p.translate(rect.topLeft());
    const int w = rect.width(), h = rect.height();
    p.fillRect(0, 0, w, h, kSilver);
    const int dot = job.DotPerGrid();
    const int mid = h / 2;
    // Horizontal grid lines of dots every ten dots, symmetric about zero.
    p.setPen(kGrid);
    const double mspp = job.MsPerPixel();
    // Dots move with the curves: their phase follows the time at the edge.
    const int phase = static_cast<int>(std::fmod(endMs / mspp, dot));
    // Starting at mid % (10*dot) puts one row exactly on the zero line. With h 200 and dot 4, mid
    // is 100 and the rows fall at 20, 60, 100, 140 and 180.
    for (int y = mid % (10 * dot); y < h; y += 10 * dot)
        for (int x = w - phase; x >= 0; x -= dot) p.drawPoint(x, y);
    // Vertical dotted lines every ten samples, with their time labels.
    QFontMetrics fm(p.font());
    // Starting from the smallest int means the first label is never skipped.
    int labelsEnd = std::numeric_limits<int>::min();  // right end of the last label drawn
    for (const auto& line : job.TimeLines(endMs, w)) {
        const int x = static_cast<int>(std::lround(line.x));
        p.setPen(kGrid);
        for (int y = 0; y < h; y += dot) p.drawPoint(x, y);
        p.setPen(Qt::black);
        // Right of its line, or left of it where the plot ends first.
        const QString label = QString::fromStdString(line.Label);
        const int lw = fm.horizontalAdvance(label);
        // For example, with w 400, a line at x 390 and a label 30 px wide, 422 would pass the
        // edge, so the label goes at 358, left of the line.
        const int at = x + 2 + lw <= w ? x + 2 : x - 2 - lw;
        // A label that would begin less than 4 px after the end of the last drawn label is
        // dropped, together with its text only, since its dotted line is already drawn.
        if (at < labelsEnd + 4) continue;  // no room beside the one before
        // The baseline is set so that descenders end 2 px above the bottom edge.
        p.drawText(at, h - 2 - fm.descent(), label);
        labelsEnd = at + lw;
    }
    // Curves.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The clip keeps points beyond the plot, such as values past full scale, off whatever
    // surrounds it, which matters when PlotImage draws the legend and axes around the plot.
    p.setClipRect(0, 0, w, h);
    for (int ch = 0; ch < TTraceJob::kChannels; ++ch) {
        const TTraceJob::TCurveSet drawn = job.CurveSet(ch, endMs, w, h);
        p.setPen(QPen(ChannelColour(ch), 1));
        for (const auto& line : drawn.Lines) {
            QPolygonF poly;
            for (const auto& pt : line) poly << QPointF(pt.x, pt.y);
            // A run of one sample has no segment to draw, so it is drawn as a single point.
            if (poly.size() == 1) p.drawPoint(poly[0]);
            else p.drawPolyline(poly);
        }
        // Empty samples: a short tick across the line, so that a line drawn
        // across them does not pass for measured values.
        for (const auto& m : drawn.Marks) {
            const int x = static_cast<int>(std::lround(m.x));
            // A 5 px vertical tick centred on the empty sample's y.
            p.drawLine(x, m.y - 2, x, m.y + 2);
        }
    }
    p.restore();
}

// The scale watches the panel's resize and move events because its ticks are placed from the
// panel's position and height, not from its own.
TTraceScale::TTraceScale(TTracePanelN* panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("TraceScale"));
    setToolTip(QStringLiteral("Percent of each channel's full scale"));
    panel_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize TTraceScale::sizeHint() const {
    const QFontMetrics fm(font());
    // The width fits the widest label, "-100 %", plus one character and 4 px for the tick. The
    // height of five lines only serves as a preference.
    return {fm.horizontalAdvance(QStringLiteral("-100 %")) + fm.averageCharWidth() + 4, fm.height() * 5};
}

// A minimum height of 0 means the scale never makes the page taller than the plot needs.
QSize TTraceScale::minimumSizeHint() const { return {sizeHint().width(), 0}; }

bool TTraceScale::eventFilter(QObject* o, QEvent* e) {
    if (o == panel_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) update();
    return QWidget::eventFilter(o, e);
}

void TTraceScale::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    // This is the panel's top in this widget's coordinates, taken through the common window,
    // because the scale and the panel sit in different layouts.
    const int top = panel_->mapTo(window(), QPoint(0, 0)).y() - mapTo(window(), QPoint(0, 0)).y();
    const int h = panel_->height();
    p.setPen(palette().color(QPalette::WindowText));
    // A sentinel far above any label, so the first label always fits.
    int lastBottom = -1000000;
    for (const auto& t : TTraceJob::ScaleTicks(h)) {
        const int y = top + t.y;
        p.drawLine(width() - 4, y, width() - 1, y);
        const QString label = QString::fromStdString(t.Label);
        // Labels stay inside the plot's height and never overlap.
        const int base = std::clamp(y + fm.ascent() / 2 - 1, top + fm.ascent(), top + h - fm.descent());
        // A label that would overlap the one drawn above it is skipped; its tick stays.
        if (base - fm.ascent() < lastBottom) continue;
        p.drawText(width() - 6 - fm.horizontalAdvance(label), base, label);
        lastBottom = base + fm.descent();
    }
}

TTracePage::TTracePage(TViewHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("TabTrace"));
    if (TInverters1* inv = host_.Inverters())
        link_ = std::make_unique<TStationTraceLink>(*inv, [this] { host_.CancelRunningOperations(); });
    else
        link_ = std::make_unique<TNoTraceLink>();
    job_ = std::make_unique<TTraceJob>(*host_.Sys(), *link_);
    // A PDF file stands in when no printer is installed.
    job_->SetPrinterAvailable(true);
    // Every time the page gives the job (Tick, Toggle, StartTrace, time base) is milliseconds from
    // this start.
    clock_.start();

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(3, 3, 3, 3);
    top->setSpacing(3);
    auto* bar = new QHBoxLayout;
    itemDsp_ = new QCheckBox(QStringLiteral("Display item"), this);
    itemDsp_->setObjectName(QStringLiteral("ItemDspCheck"));
    xCmb_ = new QComboBox(this);
    xCmb_->setObjectName(QStringLiteral("XCmb"));
    for (const char* t : TTraceJob::kTimeBaseItems) xCmb_->addItem(QString::fromLatin1(t));
    traceBtn_ = new QPushButton(QStringLiteral("St&art"), this);
    traceBtn_->setObjectName(QStringLiteral("TraceBtn"));
    copyBtn_ = new QPushButton(QStringLiteral("Hard copy"), this);
    copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
    csvBtn_ = new QPushButton(QStringLiteral("Save as CSV"), this);
    csvBtn_->setObjectName(QStringLiteral("CsvBtn"));
    pngBtn_ = new QPushButton(QStringLiteral("Save as PNG"), this);
    pngBtn_->setObjectName(QStringLiteral("PngBtn"));
    capture_ = new QCheckBox(QStringLiteral("Capture on alarm"), this);
    capture_->setObjectName(QStringLiteral("CaptureCheck"));
    capture_->setToolTip(QStringLiteral("While the trend runs, keep the trend around each trip of the station"));
    captureStatus_ = new TPathStatus(this);
    captureStatus_->setObjectName(QStringLiteral("CaptureStatus"));
    // The status names the file written: it takes the room there is and
    // widens the page only as far as the file's name needs.
    captureStatus_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(itemDsp_);
    bar->addWidget(xCmb_);
    bar->addStretch(1);
    for (QPushButton* b : {traceBtn_, copyBtn_, csvBtn_, pngBtn_}) bar->addWidget(b);
    top->addLayout(bar);

    auto* body = new QHBoxLayout;
    body->setSpacing(3);
    auto* plot = new QVBoxLayout;
    plot->setSpacing(0);
    // The panel has to exist before the scale, whose constructor installs an event filter on it.
    panel_ = new TTracePanelN(*job_, this);
    // The y scale left of the plot, level with it.
    body->addWidget(new TTraceScale(panel_, this));
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName(QStringLiteral("TraceScrollBar"));
    scroll_->setSingleStep(1);
    // This is only a starting value: ShowHistory sets the range and page step from the job.
    scroll_->setPageStep(5);
    // The scrollbar is hidden while running and until a stop leaves samples to scroll through.
    scroll_->hide();
    plot->addWidget(panel_, 1);
    plot->addWidget(scroll_);
    body->addLayout(plot, 1);
    channelPanel_ = new QWidget(this);
    channelPanel_->setObjectName(QStringLiteral("Panel3"));
    auto* cl = new QGridLayout(channelPanel_);
    cl->setContentsMargins(2, 0, 2, 0);
    cl->setVerticalSpacing(0);
    for (int i = 0; i < TTraceJob::kChannels; ++i) {
        const TTraceChannel& c = TTraceJob::kChannelTable[i];
        checks_[i] = new QCheckBox(QString::fromLatin1(c.Caption), channelPanel_);
        checks_[i]->setObjectName(QString::fromLatin1(c.CheckName));
        checks_[i]->setToolTip(QString::fromLatin1(c.Hint));
        auto* legend = new QFrame(channelPanel_);
        legend->setFixedSize(28, 3);
        legend->setAutoFillBackground(true);
        QPalette pal = legend->palette();
        pal.setColor(QPalette::Window, ChannelColour(i));
        legend->setPalette(pal);
        cl->addWidget(legend, i, 0);
        cl->addWidget(checks_[i], i, 1);
        // Mirror sets these boxes while mirroring_ is true, and the guard keeps that from going
        // back into the job. While running, the draw timer repaints anyway.
        connect(checks_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (mirroring_) return;
            job_->SetChannelChecked(i, on);
            if (!job_->Running()) panel_->update();
        });
    }
    // 233 px with the program's font; the captions whole in a larger one.
    channelPanel_->setFixedWidth(std::max(233, channelPanel_->sizeHint().width()));
    body->addWidget(channelPanel_);
    top->addLayout(body, 1);
    auto* captureRow = new QHBoxLayout;
    captureRow->addWidget(capture_);
    captureRow->addWidget(captureStatus_, 1);
    emptyInfo_ = new QLabel(this);
    emptyInfo_->setObjectName(QStringLiteral("EmptyInfo"));
    captureRow->addWidget(emptyInfo_);
    top->addLayout(captureRow);

    sampleTimer_ = new QTimer(this);
    // The timer is single-shot and re-armed by ArmSampleTimer for the job's own next due time, so
    // sampling follows the job's schedule rather than a fixed interval.
    sampleTimer_->setSingleShot(true);
    sampleTimer_->setTimerType(Qt::PreciseTimer);
    // A Tick that stopped the job leaves the timer unarmed, because ArmSampleTimer returns when
    // the job is not running.
    connect(sampleTimer_, &QTimer::timeout, this, [this] {
        job_->Tick(clock_.elapsed());
        ArmSampleTimer();
    });
    drawTimer_ = new QTimer(this);
    drawTimer_->setInterval(TTraceJob::kDrawStepMs);
    drawTimer_->setTimerType(Qt::PreciseTimer);
    connect(drawTimer_, &QTimer::timeout, this, [this] { DrawTimer(); });

    connect(itemDsp_, &QCheckBox::toggled, this, [this](bool on) {
        if (mirroring_) return;
        job_->SetDisplayItem(on);
        channelPanel_->setVisible(on);
    });
    // activated fires only on the user's choice, so Mirror's setCurrentIndex does not reach the
    // job.
    connect(xCmb_, &QComboBox::activated, this, [this](int i) { job_->SetTimeBaseIndex(i, clock_.elapsed()); });
    // The job decides between start and stop. The timers change only through OnRunningChanged.
    connect(traceBtn_, &QPushButton::clicked, this, [this] { job_->Toggle(clock_.elapsed()); });
    connect(copyBtn_, &QPushButton::clicked, this, [this] { HardCopy(); });
    connect(csvBtn_, &QPushButton::clicked, this, [this] {
        const QString path = Choose(QStringLiteral("Save as CSV"), QStringLiteral("CSV file(*.csv)"),
                                    QStringLiteral("csv"));
        // An empty path means the chooser was cancelled.
        if (path.isEmpty()) return;
        std::string error;
        if (!job_->SaveCsv(path.toStdString(), &error)) Tell(QString::fromStdString(error));
    });
    connect(pngBtn_, &QPushButton::clicked, this, [this] {
        const QString path = Choose(QStringLiteral("Save as PNG"), QStringLiteral("PNG image(*.png)"),
                                    QStringLiteral("png"));
        if (path.isEmpty()) return;
        QString error;
        if (!SavePng(path, &error)) Tell(error);
    });
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int pos) {
        // Scrolling moves the view only when the trend is stopped; while it runs, the draw timer
        // owns the end time.
        if (!job_->Running()) panel_->SetEndMs(job_->ScrollEndMs(pos, panel_->width()));
    });
    // On start, the view goes back to a live plot ending at 0 and both timers run. On stop, they
    // halt and the recorded history becomes scrollable. Capture is re-evaluated either way, since
    // it runs only while the trend runs.
    job_->OnRunningChanged = [this](bool on) {
        if (on) {
            scroll_->hide();
            panel_->SetEndMs(0);
            drawTimer_->start();
            ArmSampleTimer();
        } else {
            sampleTimer_->stop();
            drawTimer_->stop();
            ShowHistory();
        }
        UpdateCapture();
        emit RunningChanged(on);
    };
    job_->OnChanged = [this] { Mirror(); };

    // The flight recorder: its own alarm poll on its own window handle,
    // only while capture is on and the trend runs.
    TTraceParam& tp = host_.Sys()->KorvanIniFile1.TraceParam;
    // The setting is loaded before the toggled handler below is connected, so loading neither
    // writes it back nor starts a capture.
    capture_->setChecked(tp.Capture);
    if (TInverters1* inv = host_.Inverters()) {
        // The alarm link is given an empty callback.
        alarmLink_ = std::make_unique<TStationAlarmLink>(*inv, std::function<void()>{});
        recorder_ = std::make_unique<TRecorderJob>(*host_.Sys(), *job_, *alarmLink_);
        alarmLink_->OnResponse = [this](std::uint32_t w, std::int32_t l) { recorder_->OnResponse(w, l); };
        recorder_->OnIncident = [this](const TIncident& in) { WriteIncident(in); };
        // A failed recorder stops its own polling, and the status line keeps its reason.
        recorder_->OnChanged = [this] {
            if (recorder_->Phase() == TJob::TPhase::Failed) {
                recordTimer_->stop();
                Status(QStringLiteral("Capture stopped: ") +
                                        QString::fromStdString(recorder_->Outcome().Message));
            }
        };
        recordTimer_ = new QTimer(this);
        recordTimer_->setInterval(TAlarmJob::kTickMs);
        connect(recordTimer_, &QTimer::timeout, this, [this] { recorder_->Tick(clock_.elapsed()); });
    } else {
        // Without inverters recorder_ stays null, and UpdateCapture and StopOperation return early
        // on that.
        capture_->setEnabled(false);
    }
    connect(capture_, &QCheckBox::toggled, this, [this](bool on) {
        // The setting follows the box on each toggle.
        host_.Sys()->KorvanIniFile1.TraceParam.Capture = on;
        UpdateCapture();
    });
    Mirror();
}

void TTracePage::Status(const QString& text, const QString& path) {
    // captureStatus_ is always the TPathStatus built in the constructor, so the cast holds.
    static_cast<TPathStatus*>(captureStatus_)->SetText(text, path);
}

void TTracePage::StopOperation() {
    if (recorder_) recorder_->StopOperation();
}

// Starts watching when the capture box is checked and the trend runs, and stops when either ends.
// Nothing happens when the state already matches.
void TTracePage::UpdateCapture() {
    if (!recorder_) return;
    const bool want = capture_->isChecked() && job_->Running();
    if (want && !recorder_->Watching()) {
        const TTraceParam& tp = host_.Sys()->KorvanIniFile1.TraceParam;
        // The settings hold seconds, and negative ones count as 0. For example, a pre-trip time of
        // 5 and a post-trip time of 3 give a window of 5000 ms before and 3000 ms after the trip.
        recorder_->SetWindow(std::max(0, tp.CapturePre) * 1000, std::max(0, tp.CapturePost) * 1000);
        int type = 0, cap = 0, rom = 0;
        // The model is read from the station's monitor values, low 16 bits each. It stays 0, 0, 0
        // when the station is absent.
        if (TKorvanInverter* s = host_.Inverters()->GetStation(job_->Station())) {
            type = s->GetMonitorValue(23) & 0xFFFF;
            cap = s->GetMonitorValue(24) & 0xFFFF;
            rom = s->GetMonitorValue(25) & 0xFFFF;
        }
        recorder_->SetModel(type, cap, rom, job_->ModelName());
        recorder_->Start();
        // Start may refuse, for example on a failed link. Its outcome message then goes to the
        // status instead of the timer starting.
        if (recorder_->Watching()) {
            recordTimer_->start();
            Status(QStringLiteral("Watching for a trip"));
        } else {
            Status(QStringLiteral("Capture stopped: ") +
                                    QString::fromStdString(recorder_->Outcome().Message));
        }
    } else if (!want && recorder_->Watching()) {
        // A trip still being recorded is written with what was sampled.
        recorder_->Stop();
        recordTimer_->stop();
        // Once an incident has been written, its path stays in the status after watching stops.
        if (lastIncident_.isEmpty()) Status(QString());
    }
}

// Writes the incident into the default folder. An empty returned path means failure, and the error
// is shown. The plot image is saved beside it, with the last kIncidentExtension-length characters
// of the path replaced by ".png". The status and the StatusText signal report the incident file.
void TTracePage::WriteIncident(const TIncident& incident) {
    std::string error;
    const std::string folder = vantel::DefaultIncidentFolder();
    const std::string path = vantel::WriteIncident(folder, incident, &error);
    if (path.empty()) {
        Status(QStringLiteral("The incident could not be written: ") + QString::fromStdString(error));
        return;
    }
    const std::string png = path.substr(0, path.size() - std::string(vantel::kIncidentExtension).size()) + ".png";
    SaveIncidentPlot(incident, png, &error);
    lastIncident_ = QString::fromStdString(path);
    Status(QStringLiteral("Incident written: "), lastIncident_);
    emit StatusText(QStringLiteral("Incident written: ") + lastIncident_);
}

TTracePage::~TTracePage() {
    // The callbacks are cleared first, so nothing the job or recorder does while they are
    // destroyed after this body reaches this page's widgets or handlers.
    job_->OnChanged = nullptr;
    job_->OnRunningChanged = nullptr;
    if (recorder_) {
        recorder_->OnChanged = nullptr;
        recorder_->OnIncident = nullptr;
    }
}

// Binds the job to station invNo (negative for none) and gives it that station's series file and
// model name. keep holds the shared file through ApplySeries. ser stays null, and the model name
// empty, when there are no inverters, invNo is negative or the station is absent.
void TTracePage::SetStation(int invNo) {
    job_->SetStation(invNo);
    job_->SetModelName({});
    const TKorvanSerFile* ser = nullptr;
    std::shared_ptr<const TKorvanSerFile> keep;
    if (TInverters1* inv = host_.Inverters(); inv && invNo >= 0) {
        if (TKorvanInverter* s = inv->GetStation(invNo)) {
            const auto type = static_cast<std::uint16_t>(s->GetMonitorValue(23));
            const auto cap = static_cast<std::uint16_t>(s->GetMonitorValue(24));
            const auto rom = static_cast<std::uint16_t>(s->GetMonitorValue(25));
            keep = host_.Sys()->GetSerFile(type, cap, rom);
            ser = keep.get();
            job_->SetModelName(host_.Sys()->FormatInvTypeName(type, cap, rom));
        }
    }
    job_->ApplySeries(ser);
}

void TTracePage::Stop() {
    // An explicit stop also cancels a pending Resume.
    restart_ = false;
    job_->StopTrace();
}

void TTracePage::Interrupt() {
    // Remembers whether the trend was running, without forgetting an earlier Interrupt, so that
    // Resume restarts only a trend that this pausing stopped.
    restart_ = restart_ || job_->Running();
    job_->StopTrace();
}

void TTracePage::Resume() {
    if (!restart_) return;
    restart_ = false;
    job_->StartTrace(clock_.elapsed());
}

void TTracePage::ArmSampleTimer() {
    if (!job_->Running()) return;
    // Waits until the job's next due time, or fires at once when that is past: NextDueMs 1500 at
    // elapsed 1520 gives 0.
    sampleTimer_->start(static_cast<int>(std::max<std::int64_t>(0, job_->NextDueMs() - clock_.elapsed())));
}

void TTracePage::DrawTimer() {
    // The view and the empty-sample count are touched only when the job actually advanced.
    if (job_->DrawSteps(clock_.elapsed()) > 0) {
        panel_->SetEndMs(static_cast<double>(job_->DrawnMs()));
        ShowEmptySamples();
    }
}

void TTracePage::ShowEmptySamples() {
    const int empty = job_->EmptySamples();
    // Short on the page, the whole sentence in its tip.
    emptyInfo_->setText(empty > 0 ? QStringLiteral("%1 of %2 samples empty").arg(empty).arg(job_->Count()) : QString());
    emptyInfo_->setToolTip(
        QString::fromStdString(TTraceJob::EmptySamplesText(empty, job_->Count(), job_->PeriodMs())));
}

void TTracePage::ShowHistory() {
    const int w = panel_->width();
    // Signals are blocked while range, page and value change together, so no valueChanged computes
    // an end from half-set values. The end is then set once below.
    scroll_->blockSignals(true);
    scroll_->setRange(job_->ScrollMin(), job_->ScrollMax());
    scroll_->setPageStep(std::max(1, job_->ScrollPage(w)));
    scroll_->setValue(job_->ScrollStart(w));
    scroll_->blockSignals(false);
    scroll_->setVisible(job_->Count() > 0);
    panel_->SetEndMs(job_->ScrollEndMs(scroll_->value(), w));
    ShowEmptySamples();
}

void TTracePage::Mirror() {
    // While this is set, the control handlers ignore the changes made here.
    mirroring_ = true;
    const TTraceJob& j = *job_;
    traceBtn_->setText(QString::fromLatin1(j.ButtonCaption()));
    // While stopped, Start needs a station, but Stop is always available.
    traceBtn_->setEnabled(j.Running() || j.Station() >= 0);
    itemDsp_->setChecked(j.DisplayItem());
    itemDsp_->setEnabled(j.DisplayItemEnabled());
    channelPanel_->setVisible(j.DisplayItem());
    copyBtn_->setEnabled(j.HardCopyEnabled());
    csvBtn_->setEnabled(j.ExportEnabled());
    pngBtn_->setEnabled(j.ExportEnabled());
    xCmb_->setCurrentIndex(j.TimeBaseIndex());
    for (int i = 0; i < TTraceJob::kChannels; ++i) {
        checks_[i]->setChecked(j.ChannelChecked(i));
        checks_[i]->setEnabled(j.ChannelEnabled(i));
    }
    emit StatusText(QString::fromStdString(j.StatusText()));
    // Link commands are locked while the trend runs, and the host is told only when that state
    // flips.
    if (j.Running() != linkLocked_) {
        linkLocked_ = j.Running();
        host_.SetLinkCommandsLocked(linkLocked_);
    }
    mirroring_ = false;
}

// A channel counts as recorded when any sample holds a value other than kNotRecorded. The scan
// stops at the first such sample per channel.
std::vector<int> TTracePage::RecordedChannels() const {
    std::vector<int> channels;
    for (int i = 0; i < TTraceJob::kChannels; ++i)
        for (int s = 0; s < job_->Count(); ++s)
            if (job_->Sample(s)[i] != TTraceJob::kNotRecorded) {
                channels.push_back(i);
                break;
            }
    return channels;
}

QString TTracePage::HeaderText() const {
    // The station is shown 1-based with two digits, so index 4 gives "05", and "--" when none is
    // chosen.
    const QString station = job_->Station() >= 0 ? QStringLiteral("%1").arg(job_->Station() + 1, 2, 10, QLatin1Char('0'))
                                                 : QStringLiteral("--");
    QString text = QStringLiteral("Station %1: %2").arg(station, QString::fromStdString(job_->ModelName()));
    if (job_->Count() > 0)
        text += QStringLiteral("    First sample %1").arg(QString::fromStdString(
            vantel::IsoLocalTime(job_->StartWallMs() + job_->SampleTime(0))));
    return text;
}

QImage TTracePage::PlotImage() const {
    // The plot as shown, twice its size on screen so that it stays legible
    // on a page; above it the station and a legend of the recorded channels
    // with their full scales, left of it the y scale in percent of each
    // channel's full scale, below it the time axis.
    constexpr int kZoom = 2;
    const int w = panel_->width(), h = panel_->height();
    const std::vector<int> channels = RecordedChannels();
    QFont font = this->font();
    font.setPixelSize(15);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(font);
    const int line = fm.height() + 6;
    const int margin = 12;
    const int axisW = fm.horizontalAdvance(QStringLiteral("-100 %")) + 14;
    const int plotW = w * kZoom, plotH = h * kZoom;
    const int imgW = margin + axisW + plotW + margin;
    const int columns = 2;
    // Two legend columns, with rows rounded up: five recorded channels take three rows.
    const int legendRows = static_cast<int>((channels.size() + columns - 1) / columns);
    const int titleH = 2 * line;
    const int legendH = legendRows * line + 8;
    const int top = margin + titleH + legendH;
    // Below the plot there is room for two text lines: the time axis and the empty-sample
    // sentence.
    const int imgH = top + plotH + 2 * line + margin;
    QImage img(imgW, imgH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::black);
    p.setFont(bold);
    p.drawText(margin, margin + fm.ascent(), QStringLiteral("Vantel Real time trending"));
    p.setFont(font);
    p.drawText(margin, margin + line + fm.ascent(), HeaderText());
    const int colW = (imgW - 2 * margin) / columns;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int ch = channels[k];
        const int x = margin + static_cast<int>(k % columns) * colW;
        const int y = margin + titleH + static_cast<int>(k / columns) * line;
        // A thick swatch with a dark border: yellow and lime stay visible.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(ChannelColour(ch));
        p.drawRect(x, y + line / 2 - 3, 32, 6);
        p.setBrush(Qt::NoBrush);
        const TTraceChannel& c = TTraceJob::kChannelTable[ch];
        // The full scale is whatever follows the first ':' in the channel's hint, trimmed.
        const QString scale = QString::fromLatin1(c.Hint).section(QLatin1Char(':'), 1).trimmed();
        p.drawText(x + 40, y + (line - fm.height()) / 2 + fm.ascent(),
                   QStringLiteral("%1 (full scale %2)").arg(QString::fromLatin1(c.Caption), scale));
    }
    // The plot itself, painted at its size on screen and enlarged.
    const QRect plot(margin + axisW, top, plotW, plotH);
    p.save();
    p.translate(plot.topLeft());
    p.scale(kZoom, kZoom);
    QFont labels = font;
    // The painter is scaled by kZoom, so halving the pixel size keeps the time labels near the
    // legend's size: 15 / 2 gives 7, which is drawn as 14 px.
    labels.setPixelSize(std::max(1, font.pixelSize() / kZoom));  // the time labels, enlarged with the plot
    p.setFont(labels);
    // The panel's current end is used, so the image shows the same stretch of time as the screen.
    TTracePanelN::Paint(p, *job_, QRect(0, 0, w, h), panel_->EndMs());
    p.restore();
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    // y scale: percent of each channel's full scale, as beside the plot on
    // the page.
    for (const auto& t : TTraceJob::ScaleTicks(h)) {
        const int y = plot.top() + t.y * kZoom;
        const QString label = QString::fromStdString(t.Label);
        p.drawLine(plot.left() - 6, y, plot.left(), y);
        // The label's baseline stays between the plot's top plus the ascent and its bottom, so
        // labels at the edges are not cut.
        const int ty = std::clamp(y + fm.ascent() / 2 - 1, plot.top() + fm.ascent(), plot.bottom());
        p.drawText(plot.left() - 8 - fm.horizontalAdvance(label), ty, label);
    }
    p.drawText(plot.left(), plot.bottom() + 4 + fm.ascent(),
               QStringLiteral("Time [s], %1 per division; y: percent of each channel's full scale")
                   .arg(xCmb_->itemText(job_->TimeBaseIndex())));
    const std::string empty = TTraceJob::EmptySamplesText(job_->EmptySamples(), job_->Count(), job_->PeriodMs());
    if (!empty.empty())
        p.drawText(plot.left(), plot.bottom() + 4 + line + fm.ascent(), QString::fromStdString(empty) + '.');
    return img;
}

bool TTracePage::SavePng(const QString& path, QString* error) const {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so any failed step
    // leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || !PlotImage().save(&f, "PNG") || !f.commit()) {
        if (error) *error = QStringLiteral("Cannot save %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// With pdfPath given, writes a PDF there without asking. With no printer installed, asks for a PDF
// path, and a cancel returns false. Otherwise it paints on the QPrinter as constructed. Every
// failure is shown through Tell and returns false.
bool TTracePage::HardCopy(const QString& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    // A PDF is made in memory and written beside its name, renamed over it
    // only when the whole page was written: a failed run keeps the previous
    // file, and a full disk is reported instead of leaving a cut file.
    QString path;
    if (QPrinterInfo::availablePrinters().isEmpty() || !pdfPath.isEmpty()) {
        path = pdfPath.isEmpty() ? Choose(QStringLiteral("Hard copy"), QStringLiteral("PDF file(*.pdf)"),
                                          QStringLiteral("pdf"))
                                 : pdfPath;
        if (path.isEmpty()) return false;
    }
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> pdfWriter;
    QPagedPaintDevice* device = &printer;
    if (!path.isEmpty()) {
        buffer.open(QIODevice::WriteOnly);
        pdfWriter = std::make_unique<QPdfWriter>(&buffer);
        // The PDF takes the printer's resolution and page size, so the page geometry below is the
        // same for either device.
        pdfWriter->setResolution(printer.resolution());
        pdfWriter->setPageSize(printer.pageLayout().pageSize());
        pdfWriter->setTitle(QStringLiteral("Vantel Real time trending"));
        pdfWriter->setPageOrientation(QPageLayout::Landscape);
        device = pdfWriter.get();
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Vantel Real time trending"));
    // The whole drive window, placed at a seventh of the page from the top
    // left and scaled to three quarters of the page; the header (date,
    // station, model) in the strip above it.
    const QPixmap picture = window()->grab();
    QPainter p;
    if (!p.begin(device)) {
        Tell(QStringLiteral("Cannot print"));
        return false;
    }
    // The full page in device pixels at the device's own resolution.
    const QRect page = device->pageLayout().fullRectPixels(pdfWriter ? pdfWriter->resolution() : printer.resolution());
    // For example, a 7000 x 5000 px page gives a picture at (1000, 714), 5250 x 3750 px in size.
    const QRect target(page.width() / 7, page.height() / 7, page.width() * 3 / 4, page.height() * 3 / 4);
    QFont font = p.font();
    font.setPointSizeF(11);
    p.setFont(font);
    const QFontMetrics fm(font, device);
    const QString date = QString::fromStdString(vantel::IsoLocalTime(QDateTime::currentMSecsSinceEpoch()));
    const QStringList header = {QStringLiteral("Vantel Real time trending    Printed %1").arg(date), HeaderText()};
    // The header lines are stacked upwards so that the last one ends half a line above the
    // picture.
    int y = target.top() - static_cast<int>(header.size()) * fm.height() - fm.height() / 2 + fm.ascent();
    for (const QString& text : header) {
        p.drawText(target.left(), y, text);
        y += fm.height();
    }
    p.drawPixmap(target, picture);
    if (!p.end()) {
        Tell(QStringLiteral("Cannot print"));
        return false;
    }
    // The PDF is complete in the buffer only after a successful end(), so only then is it handed
    // to the atomic file.
    if (!path.isEmpty()) {
        vantel::TAtomicFile pdf;
        if (!pdf.Open(path.toStdString()) ||
            !pdf.Write(std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size()))) ||
            !pdf.Commit()) {
            Tell(QString::fromStdString(pdf.Error()));
            return false;
        }
    }
    return true;
}

QString TTracePage::Choose(const QString& title, const QString& filter, const QString& suffix) {
    // A set FileChooser replaces the dialog entirely.
    if (FileChooser) return FileChooser(title, filter, suffix);
    QFileDialog dlg(this, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(suffix);
    dlg.setDirectory(QString::fromStdString(host_.Sys()->KorvanIniFile1.FolderInfo.DataFolder));
    // The Qt dialog starts in the data folder and appends the suffix when none is typed. A cancel
    // gives an empty string.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
}

void TTracePage::Tell(const QString& text) {
    // Errors go to the host's message box with an OK button and the title "Error".
    host_.ShowMessageBox(this, text.toStdString(), TMsgButtons::OK, "Error");
}
