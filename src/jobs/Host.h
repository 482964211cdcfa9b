#pragma once
// What a window may ask of the main window. Windows depend on this narrow
// interface, never on the main window's class, so the main window can create
// any window without the two including each other; vantel-cli and the tests
// implement it without a window system.
#include <string>
#include <vector>


class TSysData1;
class TInverters1;

// A window that polls stations on a timer (the inverter list, the drive and
// the alarm window). It registers with the main window, which switches all
// of them around modal work.
class TMonitorWindow {
public:
    virtual ~TMonitorWindow() = default;
    virtual void SetTimerEnabled(bool on) = 0;
    // Drops the window's request bookkeeping (after a link failure).
    virtual void StopOperation() = 0;
    // Starts polling again (after a resume).
    virtual void StartOperation() = 0;
    virtual bool IsShown() const = 0;
    // Minimises the window, or restores the state it had before.
    virtual void SetMinimized(bool minimise) = 0;
    virtual void CloseWindow() = 0;
    // Demo mode was switched on or off: the caption says so at once.
    virtual void ShowDemoMark(bool demo) = 0;
};

// The registered monitor windows and the operations that reach every one.
class TMonitorRegistry {
public:
    void Register(TMonitorWindow* window);
    void Unregister(TMonitorWindow* window);
    const std::vector<TMonitorWindow*>& Windows() const { return windows_; }

    void SetTimers(bool on);
    bool TimersOn() const { return timersOn_; }
    void Minimize(bool minimise);
    // StopOperation on every window.
    void CancelRunningOperations();
    // StartOperation on every shown window.
    void StartShown();
    void CloseAll();
    // ShowDemoMark on every window, shown or not.
    void ShowDemoMark(bool demo);

private:
    std::vector<TMonitorWindow*> windows_;
    bool timersOn_ = false;
};

class TVantelHost {
public:
    virtual ~TVantelHost() = default;

    virtual TSysData1* Sys() const = 0;
    // The station set; null when the program runs without a link.
    virtual TInverters1* Inverters() const = 0;

    // Status bar panels 0..3 of the main window (3: progress of long work),
    // repainted at once.
    virtual void SetStatusPanelText(int panel, const std::string& text) = 0;
    virtual std::string StatusPanelText(int panel) const = 0;

    virtual void SetEditMode(bool overwrite) = 0;
    virtual bool EditModeOverwrite() const = 0;

    // Around modal work: monitor timers off and windows minimised, then back.
    virtual void SetMonitorTimers(bool on) = 0;
    virtual void MinimizeMonitorWindows(bool minimise) = 0;
    // After a link failure: every monitor window drops its bookkeeping.
    virtual void CancelRunningOperations() = 0;
    virtual TMonitorRegistry& MonitorWindows() = 0;
};
