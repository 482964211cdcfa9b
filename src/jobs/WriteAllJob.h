#pragma once
// Writing a parameter set to one or more stations, one after the other: the
// logic of the write dialog (TWriteInvSel1) without the window.
//
// Use:
//   TStationTransferLink link(inverters, {});
//   TWriteAllJob job(sys, link);
//   link.SetHandler([&](auto w, auto l) { job.OnResponse(w, l); });
//   job.Options = TWriteOptions::FromSettings(ini.WriteParam);   // the dialog's boxes
//   job.ListedCodes = codes the editor lists (mode "Download by list" only);
//   job.StartWrite(dat, cfg, {selected station indexes, in list order});
//   pump the dispatcher; whenever job.NeedsDecision(), settle it with
//   SettleDecisions (type/capacity question OK/Cancel, refusal
//   Abort/Retry/Ignore with the link held, time-out OK with the link held);
//   show Message(), StatusText(), Position()/Total().
//   Done: every accepted station written (Report() may still say a code
//   was skipped or missing from the set). Cancelled / Failed: Report() says
//   what was written before. Idle again: no station was accepted.
//   Outcome(): Done, Refused (skipped codes, or the code that stopped the
//   write with Abort), TimedOut (the station that did not answer; with
//   several stations the box names its address), PortFailed (no question:
//   the station set has told the user), Cancelled.
//   Store job.Options back with ToSettings when the dialog closes. The list
//   rows, and the title the editor shows after success (that of the last
//   selected row), come from TransferStations().
//
// Each definition row is written with the data line of its own code, never
// by position; a definition code the set lacks is not written.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobs/Job.h"
#include "jobs/Journal.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"

class TJournalFormat;
class TJournalKeeper;
class TSysData1;
class TTransferLink;
struct TWriteParam;

enum class TWriteMode : int { DownloadAll = 0, SelectAndWrite = 1, DownloadByList = 2 };

// The dialog's write mode and exclusion boxes, as kept in the settings.
struct TWriteOptions {
    TWriteMode Mode = TWriteMode::SelectAndWrite;
    // "Exclude parameter": UnWrite lines 0..3.
    bool Voltage = true, Motor = true, Option = true, Maker = true;
    // UnWrite lines 5 ("Unlisted parameter") and 4 ("User parameter").
    bool UnShowParam = true, UsrParam = true;

    static TWriteOptions FromSettings(const TWriteParam& p);
    void ToSettings(TWriteParam& p) const;

    // The items of the mode list, in index order (the first with its
    // trailing blank).
    static const std::array<const char*, 3> kModeNames;
    // The six boxes can be changed only in mode "Select and write parameter".
    static bool BoxesEnabled(TWriteMode mode) { return mode == TWriteMode::SelectAndWrite; }
};

// Per accepted station: what was written and what was skipped after a
// refusal (Ignore), as definition codes in the order they were settled.
struct TStationWriteReport {
    int InvNo = 0;
    std::vector<std::string> Written;
    std::vector<std::string> Skipped;
    bool Finished = false;  // every code of the station was settled
};

struct TWriteReport {
    std::vector<TStationWriteReport> Stations;  // accepted stations, in writing order
    // Definition codes (after the exclusions) for which the set has no data
    // line: not written to any station.
    std::vector<std::string> MissingInSet;
    // Codes written to each station (after the exclusions and without the
    // missing ones).
    std::vector<std::string> Planned;
    // A code was skipped or missing, or not every accepted station finished.
    bool Incomplete() const;
};

class TWriteAllJob : public TJob {
public:
    // Settings used: SysMode, TransmitInfo.AnsInterval.
    TWriteAllJob(TSysData1& sys, TTransferLink& link);

    static constexpr const char* kIdleMessage = "Select inverter for writing";

    TWriteOptions Options;
    // Mode "Download by list": the codes the editor lists (column 1 of its grid).
    std::vector<std::string> ListedCodes;

    // The change journal: when set, every planned code of every accepted
    // station is kept with its result (accepted, refused, no answer, not
    // sent after a stop), a station's codes once the station is done or the
    // run stops. JournalSource says where the write came from; OldValue
    // gives a code's value on a station before the write when it is known.
    TJournalKeeper* Journal = nullptr;
    std::string JournalSource;
    std::function<std::optional<int>(int invNo, const std::string& code)> OldValue;

    // The row the list pre-selects: the first whose text begins with the
    // first two characters of the active editor's station panel; -1 when
    // that text is empty or matches no row (then row 0 is made current).
    static int PreselectRow(const std::vector<std::string>& rowTexts, const std::string& editorStationPanel);

    // The codes of cfg's definition the options leave to write (in
    // definition order), without the check against the set's lines.
    std::vector<std::string> CodesToWrite(const TKorvanCfgFile& cfg) const;

    // Why a definition code is not written.
    enum class TLeftOutWhy {
        NotInMode,    // the write mode does not take it: not listed (list), a
                      // manufacturer code without system mode (all)
        Excluded,     // an exclusion box of mode "select" leaves it out
        NotWritable,  // the definition never lets it be written
    };
    struct TLeftOut {
        std::string Code;
        TLeftOutWhy Why;
    };
    // The codes of cfg's definition the options leave out, in definition
    // order: exactly those CodesToWrite does not return.
    std::vector<TLeftOut> CodesLeftOut(const TKorvanCfgFile& cfg) const;

    // Starts the model check of the selected stations (list order). dat:
    // Management.InvType, Capacity, RomVer and the data lines; cfg: ParamDef,
    // UnWrite, UnAllWrite. Ignored (false) while writing or with no station.
    bool StartWrite(const TKorvanDatFile& dat, const TKorvanCfgFile& cfg, const std::vector<int>& stations);
    void OnResponse(std::uint32_t wParam, std::int32_t lParam) override;
    // Cancel and Escape: the queues of the stations are emptied.
    void Cancel() override;

    bool Writing() const { return writing_; }
    bool ModelPhase() const { return modelPhase_; }
    bool Aborted() const { return aborted_; }
    // Whether the source's name label is shown (hidden during the model check).
    bool ParamNameVisible() const { return !modelPhase_; }
    const std::string& Message() const { return message_; }
    // The station being written (-1 outside the data phase).
    int CurrentStation() const;
    const std::vector<int>& Accepted() const { return accepted_; }
    // The stations chosen, in writing order.
    const std::vector<int>& Selected() const { return selected_; }
    const TWriteReport& Report() const { return report_; }

private:
    void ModelCheck();
    void AskStation(std::size_t index);
    void BeginWriting();
    void QueueStation();
    void Settled(std::uint32_t wParam, bool written);
    void AfterReply();
    void Refused(std::uint32_t wParam, int code);
    void BackToIdle();
    void Ended();
    void PortFailed();
    void ClearQueues();
    void SetMessage(const std::string& text);
    // The journal's entries of the current station's settled codes, and at
    // a stop those of every code not settled (the first one of the current
    // station with `inFlight` when the station did not answer it).
    void JournalStation();
    void JournalStop(std::optional<TJournalEntry::TResult> inFlight = std::nullopt);
    void JournalSettled(std::size_t write, TJournalEntry::TResult result, int refusal = 0);

    TSysData1& sys_;
    TTransferLink& link_;
    TKorvanDatFile dat_;
    TKorvanCfgFile cfg_;
    std::vector<int> selected_;
    std::vector<int> accepted_;
    int ansInterval_ = 200;
    bool writing_ = false;
    bool modelPhase_ = false;
    bool aborted_ = false;
    bool retry_ = false;
    int pending_ = 0;
    int perStation_ = 0;
    std::size_t current_ = 0;  // index into accepted_
    std::string message_ = kIdleMessage;
    // The writes of one station: definition code, code on the line, value.
    struct TWrite {
        std::string Code, LinkCode;
        int Value = 0;
        std::size_t Row = 0;  // its definition row
    };
    std::vector<TWrite> writes_;
    std::unordered_map<std::uint32_t, std::size_t> writeOfReply_;
    TWriteReport report_;
    // The current station's writes settled so far (journal), and their entries.
    std::vector<bool> settled_;
    std::vector<TJournalEntry> journalEntries_;
    std::shared_ptr<const TJournalFormat> journalFormat_;
};
