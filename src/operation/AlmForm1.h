#pragma once
// The alarm window ("Alarm monitor"): a thin Qt view over TAlarmJob. It
// mirrors the job's alarm texts, values and lamps, flashes the code field,
// asks the job's questions through the view host, hands its print table to
// whoever prints it, and registers with the main window as a monitor window.
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "jobs/AlarmJob.h"
#include "jobs/Host.h"

class TViewHost;
class TLamp;
class TIncidentView;
class QComboBox;
class QLabel;
class QPushButton;
class QGroupBox;
class QTimer;

class TAlmForm1 : public QWidget, public TMonitorWindow {
    Q_OBJECT
public:
    explicit TAlmForm1(TViewHost& host, QWidget* parent = nullptr);
    ~TAlmForm1() override;

    TAlarmJob& Job() { return *job_; }

    // TMonitorWindow
    void SetTimerEnabled(bool on) override { job_->SetTimerEnabled(on); }
    void StopOperation() override { job_->StopOperation(); }
    void StartOperation() override { job_->StartOperation(); }
    bool IsShown() const override { return isVisible(); }
    void SetMinimized(bool minimise) override;
    void CloseWindow() override;
    void ShowDemoMark(bool demo) override;

    // Opens the window on station invNo (0..30): before it is shown, or
    // while it is, as if the user had picked that station.
    void OpenStation(int invNo);
    // The stations in use changed: the station list is filled anew.
    void RebuildStationList();

    // Controls by their names, for the tests.
    QComboBox* CmbInvNo() const { return cmbInvNo_; }
    QPushButton* BtnPrint() const { return btnPrint_; }
    // "Trend around this trip": shown when the flight recorder has an
    // incident of the shown station with the latest alarm shown.
    QPushButton* BtnTrend() const { return btnTrend_; }
    TIncidentView* IncidentView() const { return incidentView_; }
    // The incident the button opens (empty: none).
    const QString& IncidentPath() const { return incidentPath_; }
    QLabel* AlarmNowCode() const { return nowCode_; }
    QLabel* AlarmNowText() const { return nowText_; }
    QLabel* Field(TAlarmField f) const { return fields_[f]; }
    QLabel* Label(TAlarmField f) const { return labels_[f]; }
    TLamp* InputLamp(int bit) const { return inLamps_[bit]; }
    TLamp* OutputLamp(int i) const { return outLamps_[i]; }
    QGroupBox* InputGroup() const { return inputGroup_; }
    QGroupBox* OutputGroup() const { return outputGroup_; }

signals:
    // Shown or hidden: the main window checks its menu item.
    void VisibilityChanged(bool shown);
    // "Print": the alarm information for the print dialog. Emitted with the
    // monitor timers off; the receiver shows its dialog before returning.
    void PrintRequested(const TAlarmPrintData& data);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Build();
    void Mirror();
    void PlaceLamps();
    void Settle();
    void PrintClick();
    void FindIncident();
    void RestorePlacement();
    void StorePlacement();

    TViewHost& host_;
    std::unique_ptr<TAlarmLink> link_;
    std::unique_ptr<TAlarmJob> job_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    bool mirroring_ = false;
    bool settling_ = false;
    unsigned lampsShown_ = 0;
    Qt::WindowStates stateBeforeMinimise_ = Qt::WindowNoState;
    // The window has been on the screen: only then is its placement its own
    // to store (one never shown keeps what the settings held).
    bool shownOnce_ = false;

    QComboBox* cmbInvNo_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnTrend_ = nullptr;
    TIncidentView* incidentView_ = nullptr;
    QString incidentPath_;
    // What the incident was last looked for: station and alarm code, and when.
    std::string incidentKey_;
    qint64 incidentScanMs_ = -1;
    QLabel* nowCode_ = nullptr;
    QLabel* nowText_ = nullptr;
    std::array<QLabel*, kAlarmFields> fields_{};
    std::array<QLabel*, kAlarmFields> labels_{};
    std::array<TLamp*, 16> inLamps_{};
    std::array<TLamp*, 16> outLamps_{};
    QGroupBox* inputGroup_ = nullptr;
    QGroupBox* outputGroup_ = nullptr;
};
