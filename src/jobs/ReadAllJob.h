#pragma once
// Reading every function code of one station into a parameter set: the
// logic of the read dialog (TReadInvSel1) without the window.
//
// Use:
//   TStationTransferLink link(inverters, {});
//   TReadAllJob job(sys, link);
//   link.SetHandler([&](auto w, auto l) { job.OnResponse(w, l); });
//   job.StartRead(invNo, captionsOfOpenEditorWindows);
//   pump the dispatcher; whenever job.NeedsDecision(), settle it with
//   SettleDecisions(job, setSuspend, askUser) (the link is held where the
//   question says so); show Message() in the dialog, StatusText() in the
//   main window's third status panel, Position()/Total() as progress.
//   Done: Dat(), Cfg(), StationNo(), Title(), CfgNotExact(), LeftOut().
//   Cancelled (Cancel, Escape) or Failed (time-out, refusal, no
//   configuration, a port that failed): nothing is to be opened.
//   Outcome() says which: TimedOut or Refused (the station and the code),
//   LocalError (Codes: the configuration file wanted), PortFailed (no
//   question: the station set has told the user), Cancelled; after a
//   read that is Done, Done or Refused (Codes: LeftOut()). Idle again after the "already
//   opened" message: nothing was read.
//
// Phases: model (M23, M24, M25), then one read per definition row in
// configuration order. Without the system mode the manufacturer groups "u"
// and "n" are dropped from the configuration and not read. A code the
// station refuses to read is left out of the set; LeftOut() names them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/Job.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

class TSysData1;
class TTransferLink;

class TReadAllJob : public TJob {
public:
    // Settings used: SysMode, TransmitInfo.AnsInterval (the reply time).
    TReadAllJob(TSysData1& sys, TTransferLink& link);

    // "Select inverter for reading": the text while idle.
    static constexpr const char* kIdleMessage = "Select inverter for reading";

    // Starts reading station invNo. When an open editor window already
    // shows the station (editorCaptions: their captions), the job stops at
    // the "is already opened" warning and returns to Idle once it is
    // answered; false then. Ignored (false) while a read runs.
    bool StartRead(int invNo, const std::vector<std::string>& editorCaptions = {});
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // The Cancel button: the station's remaining reads are dropped.
    void Cancel() override;
    // Escape: closes as Cancel does, but is not an abort.
    void Escape();

    bool Reading() const { return reading_; }
    bool ModelPhase() const { return modelPhase_; }
    bool Aborted() const { return aborted_; }
    // The dialog's message line ("Reading model from 09", ...).
    const std::string& Message() const { return message_; }

    // Results (complete when Done).
    const TKorvanDatFile& Dat() const { return dat_; }
    TKorvanDatFile& Dat() { return dat_; }
    const TKorvanCfgFile& Cfg() const { return cfg_; }
    TKorvanCfgFile& Cfg() { return cfg_; }
    int StationNo() const { return invNo_; }
    // "09:<model name> <comment>"
    const std::string& Title() const { return title_; }
    bool CfgNotExact() const { return cfgNotExact_; }
    // Codes the station refused to read, in configuration order: they are
    // not in Dat().Parameter.
    const std::vector<std::string>& LeftOut() const { return leftOut_; }

private:
    void ModelRead();
    void DataRead(std::uint32_t wParam);
    void Finish();
    void Fail(TDecision question, TJobResult result);
    void PortFailed();
    void SetMessage(const std::string& text, bool status = true);

    TSysData1& sys_;
    TTransferLink& link_;
    TKorvanCfgFile cfg_;
    TKorvanDatFile dat_;
    int invNo_ = -1;
    int ansInterval_ = 200;
    bool reading_ = false;
    bool modelPhase_ = false;
    bool aborted_ = false;
    bool cfgNotExact_ = true;
    int pending_ = 0;
    int total_ = 0;
    std::string message_ = kIdleMessage;
    std::string title_;
    std::vector<std::string> leftOut_;
    // The definition row of each reply (by the reply's group and number).
    std::unordered_map<std::uint32_t, std::size_t> rowOfReply_;
    // Values as their replies came, by definition row (-1: none).
    std::vector<long> values_;
};
