/*
 * Keeps the registered monitor windows as a list of pointers without duplicates or nulls, and
 * passes each host-wide request (timers, minimising, stopping, restarting, closing, demo caption)
 * on to them in registration order.
 */
#include "jobs/Host.h"

#include <algorithm>

void TMonitorRegistry::Register(TMonitorWindow* window) {
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
}

void TMonitorRegistry::Unregister(TMonitorWindow* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

// The flag is stored whether or not any window is registered, so TimersOn reports the last request
// even with an empty list.
void TMonitorRegistry::SetTimers(bool on) {
    for (TMonitorWindow* w : windows_) w->SetTimerEnabled(on);
    timersOn_ = on;
}

void TMonitorRegistry::Minimize(bool minimise) {
    for (TMonitorWindow* w : windows_) w->SetMinimized(minimise);
}

void TMonitorRegistry::CancelRunningOperations() {
    for (TMonitorWindow* w : windows_) w->StopOperation();
}

void TMonitorRegistry::StartShown() {
    for (TMonitorWindow* w : windows_)
        if (w->IsShown()) w->StartOperation();
}

void TMonitorRegistry::CloseAll() {
    // A window may unregister itself while closing.
    const std::vector<TMonitorWindow*> all = windows_;
    for (TMonitorWindow* w : all) w->CloseWindow();
}

void TMonitorRegistry::ShowDemoMark(bool demo) {
    for (TMonitorWindow* w : windows_) w->ShowDemoMark(demo);
}
