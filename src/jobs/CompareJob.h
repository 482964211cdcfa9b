#pragma once
// Comparing a parameter set with a station's current values or with a
// parameter data file: the logic of the comparison dialog (TParamComp1)
// without the window.
//
// Use:
//   TStationTransferLink link(inverters, {});        // not needed for a file
//   TCompareJob job(&link, ansInterval, sysMode);
//   link.SetHandler([&](auto w, auto l) { job.OnResponse(w, l); });
//   job.StartWithStation(invNo, dat, cfg)  or  job.StartWithFile(name, dat, cfg);
//   pump the dispatcher until Finished(); settle questions with
//   SettleDecisions (time-out and refusals hold the link; a missing file
//   does not); show Message() and Position()/Total().
//   Done: Result() (the difference lines and the codes not compared),
//   Destination() (the set compared with); build the grid with
//   vantel::CompareRows(Result().Lines, lists).
//   Cancelled / Failed: Result() is empty.
//   Outcome(): Done (Codes: the codes one side lacks, with those the
//   station did not return), TimedOut, Refused (a refusal code, or a file
//   that is not a parameter data file), LocalError (no such file),
//   PortFailed (no question: the station set has told the user), Cancelled.
//   Compare over the whole definition (TParamEditorCore::ComparisonCfg),
//   not the editor's pruned one, so codes the source lacks are named.
//
// The station's replies are matched by code; a code the station did not
// return is not compared (NotReturned()), never counted as equal or as a
// difference.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/Job.h"
#include "model/CompareSets.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

class TTransferLink;

class TCompareJob : public TJob {
public:
    // link: null when only files are compared.
    TCompareJob(TTransferLink* link, int ansIntervalMs, bool sysMode);

    // Reads every definition row's code from station invNo, then compares.
    bool StartWithStation(int invNo, const TKorvanDatFile& source, const TKorvanCfgFile& cfg);
    // Loads fileName, then compares (synchronous: Finished() afterwards or
    // a question open: "... does not exist", "Input file name").
    bool StartWithFile(const std::string& fileName, const TKorvanDatFile& source, const TKorvanCfgFile& cfg);
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // Cancel or Escape: the station's queue is emptied, the result too.
    void Cancel() override;

    bool WithStation() const { return withStation_; }
    int StationNo() const { return invNo_; }
    const std::string& Message() const { return message_; }

    const vantel::TCompareResult& Result() const { return result_; }
    const TKorvanDatFile& Destination() const { return dest_; }
    const TKorvanDatFile& Source() const { return source_; }
    const TKorvanCfgFile& Cfg() const { return cfg_; }
    // Codes read from the station that it returned no value for.
    const std::vector<std::string>& NotReturned() const { return notReturned_; }

private:
    void Compare();
    void Fail(TDecision question, bool closePort, TJobResult result);

    TTransferLink* link_;
    int ansInterval_;
    bool sysMode_;
    bool withStation_ = false;
    int invNo_ = -1;
    int pending_ = 0;
    std::string message_;
    TKorvanDatFile source_, dest_;
    TKorvanCfgFile cfg_;
    vantel::TCompareResult result_;
    std::vector<std::string> notReturned_;
    std::unordered_map<std::uint32_t, std::size_t> rowOfReply_;
    std::vector<long> values_;
};
