#pragma once
// The drive window ("Operation mode"): a thin Qt view over TDriveJob. It
// mirrors the job's texts, meters, lamps and buttons, hands clicks and keys
// to it, asks the job's questions through the view host and registers with
// the main window as a monitor window.
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "jobs/DriveJob.h"
#include "jobs/Host.h"

class TViewHost;
class TBarMeter;
class TLamp;
class TFreqEntry;
class TTracePage;
class TTuningTab;
class QComboBox;
class QLabel;
class QPushButton;
class QCheckBox;
class QTabWidget;
class QTimer;
class QStatusBar;
class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;

class TDrvForm1 : public QWidget, public TMonitorWindow {
    Q_OBJECT
public:
    explicit TDrvForm1(TViewHost& host, QWidget* parent = nullptr);
    ~TDrvForm1() override;

    TDriveJob& Job() { return *job_; }

    // TMonitorWindow
    void SetTimerEnabled(bool on) override { job_->SetTimerEnabled(on); }
    void StopOperation() override;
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
    QComboBox* CmbLink() const { return cmbLink_; }
    QComboBox* CmbMonitaKind() const { return cmbMonitaKind_; }
    QLabel* Field(TDriveField f) const { return fields_[f]; }
    QLabel* TxtCondition() const { return txtCondition_; }
    QLabel* TxtMonitaData() const { return txtMonitaData_; }
    TBarMeter* Meter(int i) const { return meters_[i]; }
    TLamp* InputLamp(int bit) const { return inLamps_[bit]; }
    TLamp* OutputLamp(int i) const { return outLamps_[i]; }
    QPushButton* CmdX(int n) const { return cmdX_[n - 1]; }
    QPushButton* RunButton(TRunButton b) const { return run_[static_cast<int>(b)]; }
    QPushButton* BtnRESET() const { return btnReset_; }
    QPushButton* BtnAllOK() const { return btnAllOk_; }
    QCheckBox* ChkAllOK() const { return chkAllOk_; }
    QCheckBox* ChkBroadcast() const { return chkBroadcast_; }
    TFreqEntry* EdSpeed() const { return edSpeed_; }
    QString StatusText(int panel) const;
    TTracePage* TracePage() const { return trace_; }
    QLabel* MaintenanceField(TMaintenanceField f) const { return mntFields_[f]; }
    QTabWidget* Pages() const { return pages_; }
    TTuningTab* TuningTab() const { return tuning_; }
    // Runs the modal tuning dialog; the tests replace it.
    std::function<bool(const TTuningRequest&)> RunTuningDialog;

signals:
    // Shown or hidden: the main window checks its menu item.
    void VisibilityChanged(bool shown);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Alt+F, R, S, T, 0..9: the window's keys on every page.
    static bool IsFormKey(const QKeyEvent* k);
    void Build();
    QWidget* BuildOperationPage();
    QWidget* BuildMaintenancePage();
    void Mirror();
    void PlaceLamps();
    void Settle();
    void RestorePlacement();
    void StorePlacement();

    TViewHost& host_;
    std::unique_ptr<TDriveLink> link_;
    std::unique_ptr<TDriveJob> job_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    bool mirroring_ = false;
    unsigned lampsShown_ = 0;
    bool settling_ = false;
    Qt::WindowStates stateBeforeMinimise_ = Qt::WindowNoState;
    // The window has been on the screen: only then is its placement its own
    // to store (one never shown keeps what the settings held).
    bool shownOnce_ = false;
    // Alt+T is held: its RESET pulse ends when T or Alt is released.
    bool resetKeyHeld_ = false;

    QComboBox* cmbInvNo_ = nullptr;
    QComboBox* cmbLink_ = nullptr;
    QTabWidget* pages_ = nullptr;
    std::array<QLabel*, kDriveFields> fields_{};
    std::array<QLabel*, kDriveFields> labels_{};
    std::array<TBarMeter*, 3> meters_{};
    std::array<QLabel*, 3> meterLabels_{};
    std::array<TLamp*, 16> inLamps_{};
    std::array<TLamp*, 16> outLamps_{};
    QGroupBox* inputGroup_ = nullptr;
    QGroupBox* outputGroup_ = nullptr;
    QHBoxLayout* lampRow_ = nullptr;
    std::array<QPushButton*, 13> cmdX_{};
    std::array<QPushButton*, 3> run_{};
    QButtonGroup* runGroup_ = nullptr;
    QPushButton* btnReset_ = nullptr;
    QCheckBox* chkAllOk_ = nullptr;
    QPushButton* btnAllOk_ = nullptr;
    QCheckBox* chkBroadcast_ = nullptr;
    TFreqEntry* edSpeed_ = nullptr;
    QComboBox* cmbMonitaKind_ = nullptr;
    QLabel* txtMonitaData_ = nullptr;
    QLabel* txtCondition_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, 2> panels_{};
    TTracePage* trace_ = nullptr;
    TTuningTab* tuning_ = nullptr;
    std::array<QLabel*, kMaintenanceFields> mntFields_{};
    std::array<QLabel*, kMaintenanceFields> mntLabels_{};
    std::array<QLabel*, 3> lifeCaptions_{};  // LblLifeMain, LblLifePrint, LblLifeCool
};
