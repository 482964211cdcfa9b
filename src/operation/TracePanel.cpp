#include "operation/TracePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ViewHost.h"
#include "jobs/StationTraceLink.h"
#include "link/Inverters1.h"
#include "model/SysData1.h"

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGrid(128, 128, 128);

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

}  // namespace

TTracePanelN::TTracePanelN(const TTraceJob& job, QWidget* parent) : QWidget(parent), job_(job) {
    setObjectName(QStringLiteral("TracePanel1"));
    setMinimumSize(200, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTracePanelN::SetEndMs(double endMs) {
    endMs_ = endMs;
    update();
}

void TTracePanelN::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p, job_, rect(), endMs_);
}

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
    for (int y = mid % (10 * dot); y < h; y += 10 * dot)
        for (int x = w - phase; x >= 0; x -= dot) p.drawPoint(x, y);
    // Vertical dotted lines every ten samples, with their time labels.
    QFontMetrics fm(p.font());
    for (const auto& line : job.TimeLines(endMs, w)) {
        const int x = static_cast<int>(std::lround(line.x));
        p.setPen(kGrid);
        for (int y = 0; y < h; y += dot) p.drawPoint(x, y);
        p.setPen(Qt::black);
        p.drawText(x + 2, h - 2, QString::fromStdString(line.Label));
    }
    // Curves.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(0, 0, w, h);
    for (int ch = 0; ch < TTraceJob::kChannels; ++ch) {
        p.setPen(QPen(ChannelColour(ch), 1));
        for (const auto& line : job.Curves(ch, endMs, w, h)) {
            QPolygonF poly;
            for (const auto& pt : line) poly << QPointF(pt.x, pt.y);
            if (poly.size() == 1) p.drawPoint(poly[0]);
            else p.drawPolyline(poly);
        }
    }
    p.restore();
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
    bar->addWidget(itemDsp_);
    bar->addWidget(xCmb_);
    bar->addStretch(1);
    for (QPushButton* b : {traceBtn_, copyBtn_, csvBtn_, pngBtn_}) bar->addWidget(b);
    top->addLayout(bar);

    auto* body = new QHBoxLayout;
    body->setSpacing(3);
    // Scale labels left of the plot.
    auto* scale = new QVBoxLayout;
    scale->addWidget(new QLabel(QStringLiteral("+"), this));
    scale->addStretch(1);
    scale->addWidget(new QLabel(QStringLiteral("0"), this));
    scale->addStretch(1);
    scale->addWidget(new QLabel(QStringLiteral("-"), this));
    body->addLayout(scale);
    auto* plot = new QVBoxLayout;
    plot->setSpacing(0);
    panel_ = new TTracePanelN(*job_, this);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName(QStringLiteral("TraceScrollBar"));
    scroll_->setSingleStep(1);
    scroll_->setPageStep(5);
    scroll_->hide();
    plot->addWidget(panel_, 1);
    plot->addWidget(scroll_);
    body->addLayout(plot, 1);
    channelPanel_ = new QWidget(this);
    channelPanel_->setObjectName(QStringLiteral("Panel3"));
    channelPanel_->setFixedWidth(233);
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
        connect(checks_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (mirroring_) return;
            job_->SetChannelChecked(i, on);
            if (!job_->Running()) panel_->update();
        });
    }
    body->addWidget(channelPanel_);
    top->addLayout(body, 1);

    sampleTimer_ = new QTimer(this);
    sampleTimer_->setSingleShot(true);
    sampleTimer_->setTimerType(Qt::PreciseTimer);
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
    connect(xCmb_, &QComboBox::activated, this, [this](int i) { job_->SetTimeBaseIndex(i, clock_.elapsed()); });
    connect(traceBtn_, &QPushButton::clicked, this, [this] { job_->Toggle(clock_.elapsed()); });
    connect(copyBtn_, &QPushButton::clicked, this, [this] { HardCopy(); });
    connect(csvBtn_, &QPushButton::clicked, this, [this] {
        const QString path = Choose(QStringLiteral("Save as CSV"), QStringLiteral("CSV file(*.csv)"),
                                    QStringLiteral("csv"));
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
        if (!job_->Running()) panel_->SetEndMs(job_->ScrollEndMs(pos, panel_->width()));
    });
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
        emit RunningChanged(on);
    };
    job_->OnChanged = [this] { Mirror(); };
    Mirror();
}

TTracePage::~TTracePage() {
    job_->OnChanged = nullptr;
    job_->OnRunningChanged = nullptr;
}

void TTracePage::SetStation(int invNo) {
    job_->SetStation(invNo);
    const TKorvanSerFile* ser = nullptr;
    std::shared_ptr<const TKorvanSerFile> keep;
    if (TInverters1* inv = host_.Inverters(); inv && invNo >= 0) {
        if (TKorvanInverter* s = inv->GetStation(invNo)) {
            keep = host_.Sys()->GetSerFile(static_cast<std::uint16_t>(s->GetMonitorValue(23)),
                                           static_cast<std::uint16_t>(s->GetMonitorValue(24)),
                                           static_cast<std::uint16_t>(s->GetMonitorValue(25)));
            ser = keep.get();
        }
    }
    job_->ApplySeries(ser);
}

void TTracePage::Stop() {
    restart_ = false;
    job_->StopTrace();
}

void TTracePage::Interrupt() {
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
    sampleTimer_->start(static_cast<int>(std::max<std::int64_t>(0, job_->NextDueMs() - clock_.elapsed())));
}

void TTracePage::DrawTimer() {
    if (job_->DrawSteps(clock_.elapsed()) > 0) panel_->SetEndMs(static_cast<double>(job_->DrawnMs()));
}

void TTracePage::ShowHistory() {
    const int w = panel_->width();
    scroll_->blockSignals(true);
    scroll_->setRange(job_->ScrollMin(), job_->ScrollMax());
    scroll_->setPageStep(std::max(1, job_->ScrollPage(w)));
    scroll_->setValue(job_->ScrollStart(w));
    scroll_->blockSignals(false);
    scroll_->setVisible(job_->Count() > 0);
    panel_->SetEndMs(job_->ScrollEndMs(scroll_->value(), w));
}

void TTracePage::Mirror() {
    mirroring_ = true;
    const TTraceJob& j = *job_;
    traceBtn_->setText(QString::fromLatin1(j.ButtonCaption()));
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
    if (j.Running() != linkLocked_) {
        linkLocked_ = j.Running();
        host_.SetLinkCommandsLocked(linkLocked_);
    }
    mirroring_ = false;
}

QImage TTracePage::PlotImage() const {
    // The plot as shown, a legend of the recorded channels above it and the
    // time axis caption below.
    const int w = panel_->width(), h = panel_->height();
    std::vector<int> channels;
    for (int i = 0; i < TTraceJob::kChannels; ++i)
        for (int s = 0; s < job_->Count(); ++s)
            if (job_->Sample(s)[i] != TTraceJob::kNotRecorded) {
                channels.push_back(i);
                break;
            }
    QFontMetrics fm(font());
    const int line = fm.height() + 2;
    const int legendH = line * static_cast<int>((channels.size() + 2) / 3) + 4;
    const int axisH = line + 4;
    QImage img(w + 16, legendH + h + axisH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font());
    const int colW = (w + 16) / 3;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int ch = channels[k];
        const int x = 8 + static_cast<int>(k % 3) * colW, y = 2 + static_cast<int>(k / 3) * line;
        p.fillRect(x, y + line / 2 - 1, 24, 3, ChannelColour(ch));
        p.setPen(Qt::black);
        const TTraceChannel& c = TTraceJob::kChannelTable[ch];
        p.drawText(x + 30, y + fm.ascent(),
                   QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.Caption), QString::fromLatin1(c.Hint)));
    }
    TTracePanelN::Paint(p, *job_, QRect(8, legendH, w, h), panel_->EndMs());
    p.setPen(Qt::black);
    p.drawRect(8, legendH, w - 1, h - 1);
    p.drawText(8, legendH + h + 2 + fm.ascent(),
               QStringLiteral("Time [s], %1 per division").arg(xCmb_->itemText(job_->TimeBaseIndex())));
    return img;
}

bool TTracePage::SavePng(const QString& path, QString* error) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !PlotImage().save(&f, "PNG") || !f.commit()) {
        if (error) *error = QStringLiteral("Cannot save %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool TTracePage::HardCopy(const QString& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty() || !pdfPath.isEmpty()) {
        const QString path = pdfPath.isEmpty()
                                 ? Choose(QStringLiteral("Hard copy"), QStringLiteral("PDF file(*.pdf)"),
                                          QStringLiteral("pdf"))
                                 : pdfPath;
        if (path.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    // The whole drive window, placed at a seventh of the page from the top
    // left and scaled to three quarters of the page.
    const QPixmap picture = window()->grab();
    QPainter p;
    if (!p.begin(&printer)) {
        Tell(QStringLiteral("Cannot print"));
        return false;
    }
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRect target(page.width() / 7, page.height() / 7, page.width() * 3 / 4, page.height() * 3 / 4);
    p.drawPixmap(target, picture);
    p.end();
    return true;
}

QString TTracePage::Choose(const QString& title, const QString& filter, const QString& suffix) {
    if (FileChooser) return FileChooser(title, filter, suffix);
    QFileDialog dlg(this, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(suffix);
    dlg.setDirectory(QString::fromStdString(host_.Sys()->KorvanIniFile1.FolderInfo.DataFolder));
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                              : QString();
}

void TTracePage::Tell(const QString& text) {
    host_.ShowMessageBox(this, text.toStdString(), TMsgButtons::OK, "Error");
}
