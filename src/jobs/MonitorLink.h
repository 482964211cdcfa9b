#pragma once
// What every window that polls stations (the drive window, the alarm window,
// the inverter list) needs of the link. The GUI and vantel-cli adapt the
// station set to it (TStationLinkOf), tests script it.
//
// A reply belongs to the batch that asked for it. A job starts a new batch
// whenever what it asked before no longer applies (another station, a set-up
// started over, a question to the user): from then on, no reply to a request
// of an older batch reaches the job, so it never counts or shows a reply of
// another station or an older batch.
class TMonitorLink {
public:
    virtual ~TMonitorLink() = default;
    // Asynchronous; each reply arrives as the job's OnResponse.
    virtual void ReadMonitor(int invNo, int item, int timeoutMs) = 0;
    // The station's stored value of monitor item 1..48.
    virtual int MonitorValue(int invNo, int item) const = 0;
    virtual void SetSuspend(bool on) = 0;
    virtual void RequestPortClose() = 0;
    // The main window's: every monitor window drops its request bookkeeping.
    virtual void CancelRunningOperations() = 0;
    // Starts a new batch: replies to every request asked before are dropped,
    // and reads of those requests still waiting in a station's queue are
    // withdrawn. Writes stay queued: a stop must reach the drive.
    virtual void NewBatch() = 0;
};
