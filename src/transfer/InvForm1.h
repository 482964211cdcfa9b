#pragma once
// The inverter list window ("Inverter list"): a thin Qt view over
// TInvListJob. One grid row per connected station, refreshed every 800 ms;
// double-click or Enter on a row opens the drive window, or the alarm window
// for a station in alarm, through the view host. It asks the job's questions
// through the host, keeps its placement and column widths in the settings
// and registers with the main window as a monitor window.
#include <QWidget>
#include <memory>

#include "jobs/Host.h"
#include "jobs/InvListJob.h"

class TViewHost;
class QTableWidget;
class QTimer;

class TInvForm1 : public QWidget, public TMonitorWindow {
    Q_OBJECT
public:
    explicit TInvForm1(TViewHost& host, QWidget* parent = nullptr);
    ~TInvForm1() override;

    TInvListJob& Job() { return *job_; }
    QTableWidget* InvGrid() const { return grid_; }

    // TMonitorWindow
    void SetTimerEnabled(bool on) override;
    void StopOperation() override { job_->StopOperation(); }
    void StartOperation() override;
    bool IsShown() const override { return isVisible(); }
    void SetMinimized(bool minimise) override;
    // Stores placement (show state 0 when hidden) and column widths, hides.
    void CloseWindow() override;
    void ShowDemoMark(bool demo) override;

    // Rows again from the connection settings, and a fresh identification
    // when shown (after the stations in use changed).
    void RebuildStationList();
    // The stored show state asks for the window at start.
    bool ShownAtStart() const;
    // Double-click or Enter on data row `row` (0-based).
    void OpenRow(int row);

signals:
    // Shown or hidden: the main window checks its menu item.
    void VisibilityChanged(bool shown);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Mirror();
    void Settle();
    void RestorePlacement();
    void StorePlacement();

    TViewHost& host_;
    std::unique_ptr<TInvListLink> link_;
    std::unique_ptr<TInvListJob> job_;
    QTimer* timer_ = nullptr;
    QTableWidget* grid_ = nullptr;
    bool mirroring_ = false;
    bool settling_ = false;
    Qt::WindowStates stateBeforeMinimise_ = Qt::WindowNoState;
    // The window has been on the screen: only then is its placement its own
    // to store (one never shown keeps what the settings held).
    bool shownOnce_ = false;
};
