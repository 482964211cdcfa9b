#pragma once
// Window-free logic of the inverter list ("Inverter list"): one row per
// connected station, the identification batch (model items 23..25 of every
// row), the 800 ms refresh of output frequency, output current and operation
// status with its busy rule, the row texts, which window a row opens, and the
// questions after a time-out or a refusal. The Qt window (TInvForm1) and
// `vantel-cli list` mirror this state; the tests drive it with scripted
// replies and a fake clock.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jobs/Job.h"
#include "jobs/MonitorJob.h"
#include "jobs/MonitorLink.h"

class TSysData1;

// What the inverter list needs of the link; the GUI and vantel-cli adapt the
// station set to it (TStationInvListLink), tests script it.
class TInvListLink : public TMonitorLink {
public:
    // " " or "-": the sign of the last output frequency read (item 9).
    virtual std::string MonitorSign9(int invNo) const = 0;
    // The station's last exchange ended by time-out.
    virtual bool TimedOut(int invNo) const = 0;
    // Showing the list tries a port that failed before.
    virtual void RetryPort() {}
};

class TInvListJob : public TMonitorJob {
public:
    static constexpr int kRefreshMs = 800;

    enum TColumn : int { ColNo, ColInverter, ColFrequency, ColCurrent, ColStatus, kColumns };
    static const char* ColumnTitle(int column);

    struct TRow {
        int InvNo = 0;  // 0..30; the address is InvNo + 1
        // From the connection settings.
        std::uint16_t InvType = 0, Capacity = 0, RomVer = 0;
        std::string Comment;
        // Of the model the station reported (0 until identified or without
        // a series file).
        int RatedCurrent = 0;
        // The model the station reported (items 23..25) and its display
        // name, once identified.
        std::uint16_t ReportedType = 0, ReportedCapacity = 0, ReportedRom = 0;
        std::string Model;
        std::array<std::string, kColumns> Text;
    };

    // Which window a row opens.
    enum class TOpen { None, Drive, Alarm };

    TInvListJob(TSysData1& sys, TInvListLink& link);

    // --- the window -----------------------------------------------------------
    // Showing rebuilds the rows and starts the identification.
    void Show();
    // The communication reset: pending count, busy and identification
    // flags cleared.
    void StopOperation();
    // After a resume: identify again when shown.
    void StartOperation();

    // Rows from the connection settings (every station when All); a shown
    // list identifies them again.
    void RebuildStationList();
    const std::vector<TRow>& Rows() const { return rows_; }
    void StartIdentification();

    // The window a data row (0-based) opens: the alarm window when its status
    // begins with "ALM", else the drive window; None for anything that is not
    // a data row. The opened window's station selector takes the same
    // position: both list the connected stations in this order.
    TOpen WindowForRow(int row) const;

    // --- timer and replies ----------------------------------------------------
    // The refresh timer, every 800 ms of the clock given.
    void Tick(std::int64_t nowMs) override;
    // One timer event (Timer1): a refresh unless the busy rule says no.
    void RefreshTimer();
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // A refresh is in flight (the busy rule).
    bool Busy() const { return waiting_; }
    bool Identifying() const { return identifying_; }
    // Completed identifications and refreshes (vantel-cli waits for them).
    int Identifications() const { return identifications_; }
    int Refreshes() const { return refreshes_; }
    // The first row's station that had timed out when the time-out question
    // was asked (-1: none known).
    int TimedOutInvNo() const { return timedOutInvNo_; }

    // --- the row texts ----------------------------------------------------------
    // " " + sign + item 9 (unsigned) / 100 in "%3.2f" + "Hz".
    static std::string FrequencyText(const std::string& sign, int m09);
    // Actual data: " " + item 11 / 10000 x rated current in "%3.2f" + "A";
    // else " " + item 11 / 100 in "%3.2f" + "%".
    static std::string CurrentText(int m11, bool realData, int ratedCurrent);
    // "ALM " / "STOP" / "FWD " / "REV " / four blanks, then the IL, VL/LU and
    // TL marks.
    static std::string StatusText(std::uint16_t m14);

private:
    bool PollBatch() override;
    void Read(int invNo, int item);
    void FinishIdentification();
    void FinishRefresh();
    void TimeOut();
    void Refused(int code);
    int AnsInterval() const;

    TSysData1& sys_;
    TInvListLink& link_;
    std::vector<TRow> rows_;
    bool identifying_ = false;
    int identifications_ = 0, refreshes_ = 0;
    int timedOutInvNo_ = -1;
    std::int64_t nextRefresh_ = -1;
};
