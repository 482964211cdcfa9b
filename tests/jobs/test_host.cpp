// The monitor-window registry: the main window's three operations reach every
// registered window, and a window that leaves is reached no more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/Host.h"

namespace {
// Each fake window writes its stop, start, demo-mark and close calls into the shared log as
// "name:event", so one log shows the order across windows. Timer and minimise calls only set
// fields, which the test reads per window. The shown field is what IsShown reports.
struct TFakeMonitor : TMonitorWindow {
    std::string name;
    std::vector<std::string>* log;
    bool shown = true;
    bool minimised = false;
    bool timer = false;
    // When set, CloseWindow unregisters this window from that registry while the close is still
    // running, so CloseAll sees its list shrink under it.
    TMonitorRegistry* leaveOnClose = nullptr;
    TFakeMonitor(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void SetTimerEnabled(bool on) override { timer = on; }
    void StopOperation() override { log->push_back(name + ":stop"); }
    void StartOperation() override { log->push_back(name + ":start"); }
    bool IsShown() const override { return shown; }
    void SetMinimized(bool m) override { minimised = m; }
    void ShowDemoMark(bool demo) override { log->push_back(name + (demo ? ":demo" : ":live")); }
    void CloseWindow() override {
        log->push_back(name + ":close");
        if (leaveOnClose) leaveOnClose->Unregister(this);
    }
};
}  // namespace

TEST(MonitorRegistry, OperationsReachEveryRegisteredWindow) {
    std::vector<std::string> log;
    TFakeMonitor list("list", &log), drive("drive", &log), alarm("alarm", &log);
    TMonitorRegistry reg;
    reg.Register(&list);
    reg.Register(&drive);
    // The size of 3 asserted below shows that Register ignores a pointer that is already present.
    reg.Register(&drive);  // twice is once
    reg.Register(&alarm);
    ASSERT_EQ(reg.Windows().size(), 3u);

    reg.SetTimers(true);
    EXPECT_TRUE(list.timer && drive.timer && alarm.timer);
    EXPECT_TRUE(reg.TimersOn());
    reg.Minimize(true);
    EXPECT_TRUE(list.minimised && drive.minimised && alarm.minimised);
    reg.Minimize(false);
    EXPECT_FALSE(list.minimised || drive.minimised || alarm.minimised);

    // With drive hidden, the expected log shows CancelRunningOperations stopping all three windows
    // while StartShown starts only the shown ones, each in registration order.
    drive.shown = false;
    reg.CancelRunningOperations();
    reg.StartShown();  // the hidden drive window is not started
    EXPECT_EQ(log, (std::vector<std::string>{"list:stop", "drive:stop", "alarm:stop", "list:start",
                                             "alarm:start"}));

    log.clear();
    reg.Unregister(&list);
    reg.SetTimers(false);
    // list.timer still holds the true set by SetTimers(true) above, because the unregistered
    // window is skipped.
    EXPECT_TRUE(list.timer);  // no longer reached
    EXPECT_FALSE(drive.timer);
    reg.CancelRunningOperations();
    drive.shown = false;
    reg.ShowDemoMark(true);  // shown or not
    EXPECT_EQ(log, (std::vector<std::string>{"drive:stop", "alarm:stop", "drive:demo", "alarm:demo"}));
}

TEST(MonitorRegistry, WindowsThatLeaveWhileClosingAreAllClosed) {
    std::vector<std::string> log;
    TMonitorRegistry reg;
    TFakeMonitor a("a", &log), b("b", &log), c("c", &log);
    // Every window leaves the registry from inside its own CloseWindow. The log must still show
    // all three closes in order and the registry must end empty, so CloseAll may not skip the next
    // window when the current one removes itself.
    for (TFakeMonitor* m : {&a, &b, &c}) {
        m->leaveOnClose = &reg;
        reg.Register(m);
    }
    reg.CloseAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a:close", "b:close", "c:close"}));
    EXPECT_TRUE(reg.Windows().empty());
}
