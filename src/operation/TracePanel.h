#pragma once
// The "Real time trending" page of the drive window: the trace panel that
// draws the curves like a chart recorder, the channel check boxes with their
// legend lines, the time base, start/stop, "Hard copy" and the CSV and PNG
// export, and "Capture on alarm". A thin view over TTraceJob: the job
// samples and keeps the ring, the panel draws the window of history the job
// describes; while capture is on and the trend runs, a TRecorderJob watches
// the station and writes an incident of each trip into the user's data
// folder.
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "jobs/TraceJob.h"

class TRecorderJob;
class TStationAlarmLink;
struct TIncident;
class TViewHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QPainter;

// The plot: silver background, grey grid dots, time labels and curves.
class TTracePanelN : public QWidget {
    Q_OBJECT
public:
    explicit TTracePanelN(const TTraceJob& job, QWidget* parent = nullptr);
    // Right edge of the window shown, in ms since the start of the trace.
    void SetEndMs(double endMs);
    double EndMs() const { return endMs_; }
    // Draws the window of history ending at endMs into rect.
    static void Paint(QPainter& p, const TTraceJob& job, const QRect& rect, double endMs);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const TTraceJob& job_;
    double endMs_ = 0;
};

// The y scale beside the plot: percent of each channel's full scale, level
// with the panel's zero line and edges.
class TTraceScale : public QWidget {
    Q_OBJECT
public:
    TTraceScale(TTracePanelN* panel, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TTracePanelN* panel_;
};

class TTracePage : public QWidget {
    Q_OBJECT
public:
    explicit TTracePage(TViewHost& host, QWidget* parent = nullptr);
    ~TTracePage() override;

    TTraceJob& Job() { return *job_; }
    // The drive window's station (after its set-up); -1 none.
    void SetStation(int invNo);
    // Stop (window hidden, page left).
    void Stop();
    // Stop around a station change or a communication time-out; Resume
    // starts it again if it was running.
    void Interrupt();
    void Resume();
    // The main window dropped every running request: the capture's alarm
    // poll asks again.
    void StopOperation();
    // The page's selections into the settings.
    void Close() { job_->Close(); }

    // Controls by name, for the drive window and the tests.
    QPushButton* TraceBtn() const { return traceBtn_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QPushButton* CsvBtn() const { return csvBtn_; }
    QPushButton* PngBtn() const { return pngBtn_; }
    QCheckBox* ItemDspCheck() const { return itemDsp_; }
    QComboBox* XCmb() const { return xCmb_; }
    QCheckBox* Channel(int i) const { return checks_[i]; }
    QScrollBar* ScrollBar() const { return scroll_; }
    QCheckBox* CaptureCheck() const { return capture_; }
    QLabel* CaptureStatus() const { return captureStatus_; }
    // How many of the samples held are empty (blank when none).
    QLabel* EmptyInfo() const { return emptyInfo_; }
    // The flight recorder while capture is possible (a station set); null
    // without one.
    TRecorderJob* Recorder() const { return recorder_.get(); }
    // The incident written last (empty: none yet).
    const QString& LastIncident() const { return lastIncident_; }
    TTracePanelN* Panel() const { return panel_; }

    // The visible plot with its header, legend, y scale and time axis, as
    // saved to PNG.
    QImage PlotImage() const;
    // "Station 01: model" and when the first sample held was taken: the
    // header of the PNG and of the hard copy.
    QString HeaderText() const;
    bool SavePng(const QString& path, QString* error) const;
    // Prints the drive window on one landscape page; to a PDF file when no
    // printer is installed. False when nothing was printed.
    bool HardCopy(const QString& pdfPath = QString());

    // The file to save to (tests replace the dialog); empty: cancelled.
    std::function<QString(const QString& title, const QString& filter, const QString& suffix)> FileChooser;

signals:
    void RunningChanged(bool running);
    // Status bar panel 1 of the drive window.
    void StatusText(const QString& text);

private:
    void Mirror();
    void ArmSampleTimer();
    void DrawTimer();
    void ShowHistory();
    void ShowEmptySamples();
    // The capture's status, with the file it names.
    void Status(const QString& text, const QString& path = QString());
    QString Choose(const QString& title, const QString& filter, const QString& suffix);
    std::vector<int> RecordedChannels() const;
    void Tell(const QString& text);
    void UpdateCapture();
    void WriteIncident(const TIncident& incident);

    TViewHost& host_;
    bool linkLocked_ = false;  // the main window's link commands are locked by us
    std::unique_ptr<TTraceLink> link_;
    std::unique_ptr<TTraceJob> job_;
    QElapsedTimer clock_;
    QTimer* sampleTimer_ = nullptr;
    QTimer* drawTimer_ = nullptr;
    bool restart_ = false;
    bool mirroring_ = false;

    QCheckBox* itemDsp_ = nullptr;
    QWidget* channelPanel_ = nullptr;  // Panel3
    QComboBox* xCmb_ = nullptr;
    QPushButton* traceBtn_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QPushButton* csvBtn_ = nullptr;
    QPushButton* pngBtn_ = nullptr;
    std::array<QCheckBox*, TTraceJob::kChannels> checks_{};
    TTracePanelN* panel_ = nullptr;
    QScrollBar* scroll_ = nullptr;

    QCheckBox* capture_ = nullptr;
    QLabel* captureStatus_ = nullptr;
    QLabel* emptyInfo_ = nullptr;
    std::unique_ptr<TStationAlarmLink> alarmLink_;
    std::unique_ptr<TRecorderJob> recorder_;
    QTimer* recordTimer_ = nullptr;
    QString lastIncident_;
};
