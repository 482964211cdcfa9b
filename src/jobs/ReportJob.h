#pragma once
// The commissioning report without a window: for each station asked for, in
// turn, its whole parameter set (the read-all job, which identifies the
// model first), the maintenance page's items (the maintenance job's reads
// and field texts), the rated values of its capacity, and the alarm history
// as the alarm window fetches it (the alarm job). The result is plain data,
// TReportData, that printing lays out; vantel-cli report and the desktop
// program's report dialog drive the same job.
//
// One station and one question at a time: each step's requests go out on
// its own handle, so a reply belongs to the step that asked for it. A
// station that does not answer is kept in the report, marked as such, and
// the run goes on with the next one; Outcome() is Done when every station
// answered, TimedOut (InvNo: the first silent one) otherwise, PortFailed
// when the port could not be used, Cancelled after Cancel.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/AlarmPrintData.h"
#include "jobs/Job.h"

class TSysData1;
class TInverters1;
class TKorvanCfgFile;
class TKorvanSerFile;

using TReportField = std::pair<std::string, std::string>;  // label, value

// A parameter whose value differs from its definition's default.
struct TReportParam {
    std::string Code, Name;
    std::string Value;    // as the editor shows it, unit included
    std::string Default;  // likewise
};

// One change-journal entry of the report's period, as printed.
struct TReportJournalLine {
    std::string Time, User, Code, OldText, NewText, Result;
};

struct TReportStation {
    int InvNo = 0;  // 0..30; the address is InvNo + 1
    // The station answered the identification; false: the page says it did
    // not answer, and nothing below is filled.
    bool Answered = false;
    // What could not be read, one line each ("Alarm history: ...").
    std::vector<std::string> Notes;
    std::uint16_t InvType = 0, Capacity = 0, RomVer = 0;
    std::string ModelName;  // the model's display name
    std::string CapacityText;  // the series' text of the capacity code
    std::string Comment;    // the station list's comment
    std::vector<TReportField> Identification;
    std::vector<TReportField> Rated;
    std::vector<TReportField> Maintenance;
    std::vector<TReportParam> Changed;
    int CodesRead = 0;
    std::vector<std::string> LeftOut;  // codes the station refused to read
    bool AlarmRead = false;
    TAlarmPrintData Alarm;
    bool JournalRead = false;
    std::vector<TReportJournalLine> Journal;
};

struct TReportData {
    std::vector<TReportField> Line;  // the line's settings, as the caller names them
    std::vector<int> Asked;          // station indices asked for, in order
    std::vector<TReportStation> Stations;
    std::string Period;  // the journal period as text ("" : all)
    std::string JournalPath;   // "" : no journal section
    std::string JournalError;  // why the journal could not be read
    // Stations that answered.
    int Found() const;
};

// The parameters of a read set that differ from their definition's default,
// in definition order: code, name, value and default as the editor shows
// them (value-text lists from ser, the station's series): the rows the
// editor's range of changed codes shows. A default that depends on the
// drive is given as its text ("Drive rating").
std::vector<TReportParam> ChangedFromDefault(const TKorvanSerFile* ser, const TKorvanCfgFile& cfg,
                                             const std::vector<std::string>& parameters);

// The line as the settings hold it, for the cover page: port and device,
// baud rate, data bits, parity, stop bits, reply time, repetitions; demo
// mode when the settings are in it.
std::vector<TReportField> ReportLineOf(TSysData1& sys);

class TReportJob : public TJob {
public:
    // Settings used: the reply time (TransmitInfo.AnsInterval), SysMode and
    // the station list (ConnectInfo), in which the alarm history's station
    // must be (as the alarm window's).
    TReportJob(TSysData1& sys, TInverters1& inverters, std::vector<int> invNos,
               std::vector<TReportField> lineSettings);
    ~TReportJob() override;
    TReportJob(const TReportJob&) = delete;
    TReportJob& operator=(const TReportJob&) = delete;

    void Start() override;
    // The alarm step's poll runs on the time given here (every 5 ms or so).
    void Tick(std::int64_t nowMs) override;
    void Cancel() override;

    // The change journal whose entries of the period each station's page
    // lists (TimeMs in [sinceMs, untilMs)); periodText is how the cover
    // names the period. Without a call the report has no journal section.
    // A journal file that does not exist is read as empty, never made.
    void SetJournal(std::string path, std::optional<std::int64_t> sinceMs, std::optional<std::int64_t> untilMs,
                    std::string periodText);

    const TReportData& Data() const { return data_; }
    TReportData& Data() { return data_; }
    // The station being read (-1 none).
    int Current() const;

private:
    enum class TStep { ReadAll, Maintenance, Alarm };
    struct TImpl;
    void BeginStation();
    void BeginStep(TStep step);
    void EndStep();
    void NextStation();
    void Finish();
    void ReadJournal();
    void OnTransfer(std::uint32_t wParam, std::int32_t lParam);
    void ReadAllEnded();
    void MaintenanceEnded(bool answered);
    void AlarmEnded(const std::string& note);
    TReportStation& Station();

    TSysData1& sys_;
    TInverters1& inverters_;
    std::unique_ptr<TImpl> impl_;
    TReportData data_;
    std::size_t index_ = 0;
    TStep step_ = TStep::ReadAll;
    int pending_ = 0;
    bool maintenanceFailed_ = false;
    bool portFailed_ = false;
    std::int64_t now_ = 0;
    std::int64_t alarmSince_ = -1;
    std::optional<std::string> journalPath_;
    std::optional<std::int64_t> journalSince_, journalUntil_;
};
