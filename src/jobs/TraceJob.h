#pragma once
// Window-free logic of the drive window's "Real time trending" page: the
// eleven channels, the sample clock and its sample step, the ring buffer of
// samples, what the page disables while a trace runs, the geometry of the
// curves, grid and time labels for a window of history (live or scrolled),
// and the CSV export. The Qt trace panel draws what this computes;
// vantel-cli trace samples with it and streams the same CSV, row by row.
//
// Time is passed in (Tick(nowMs), DrawSteps(nowMs)), so the tests run it on a
// virtual clock. Sample k is due at start + k * period: the schedule follows
// the start time and the index, never the previous tick, so the work done per
// tick and late ticks do not make the clock drift.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jobs/Job.h"

class TKorvanSerFile;
class TSysData1;

// What the trace needs of the link: reads addressed to no window, the
// station's stored values and per-item monitor states.
class TTraceLink {
public:
    virtual ~TTraceLink() = default;
    virtual void ReadMonitor(int invNo, int item, int timeoutMs) = 0;
    virtual void ReadFunctionCode(int invNo, const std::string& code, int timeoutMs) = 0;
    virtual int MonitorValue(int invNo, int item) const = 0;
    virtual int ParamValue(int invNo, const std::string& code) const = 0;
    virtual std::string MonitorSign9(int invNo) const = 0;
    // 1 fresh, 2 consumed or refused, 3 not read, 0 read outstanding.
    virtual int MonitorState(int invNo, int item) const = 0;
    virtual void SetMonitorState(int invNo, int item, int state) = 0;
    // At stop: queued reads without a window go, every monitor window drops
    // its bookkeeping, every station's items become "not read".
    virtual void DropUnaddressedCommands() = 0;
    virtual void CancelRunningOperations() = 0;
    virtual void ResetMonitorStates() = 0;
};

struct TTraceChannel {
    const char* CheckName;  // the check box
    const char* Caption;
    const char* Hint;
    std::uint32_t Colour;  // 0xRRGGBB of the legend line
    int Item;              // monitor item sampled (channel 0: 9, or 6 with SwM06)
    int LabelItem;         // item whose series switch enables the check box
    int FullScale;         // raw value at the top edge
    double Divisor;        // raw / Divisor = value in Unit
    const char* Unit;
};

class TTraceJob : public TJob {
public:
    static constexpr int kChannels = 11;
    static constexpr int kNotRecorded = 99999;
    static constexpr int kGap = 99998;
    static constexpr int kDefaultHistory = 1000;
    static constexpr int kDefaultDotPerGrid = 5;
    static constexpr int kDrawStepMs = 20;
    static const std::array<TTraceChannel, kChannels> kChannelTable;
    // XCmb: texts and milliseconds per grid division.
    static const std::array<const char*, 7> kTimeBaseItems;
    static const std::array<int, 7> kTimeBases;
    using TSample = std::array<std::int32_t, kChannels>;

    // Takes the "TraceParam" settings of sys.
    TTraceJob(TSysData1& sys, TTraceLink& link, int dataHistory = kDefaultHistory);

    // --- the page's controls -----------------------------------------------
    // The selected station; -1 none (a trace cannot start).
    void SetStation(int invNo) { invNo_ = invNo; }
    int Station() const { return invNo_; }
    // The station's model display name, for the export's header.
    void SetModelName(std::string name) { modelName_ = std::move(name); }
    const std::string& ModelName() const { return modelName_; }
    // Wall-clock time in ms since the epoch, read once at each start (the
    // sample times are offsets from it); tests give a fixed one.
    std::function<std::int64_t()> WallClockMs;
    // Check boxes enabled by the series' monitor switches and channel 0's
    // source (SwM06); null: every channel enabled, item 9.
    void ApplySeries(const TKorvanSerFile* ser);
    bool ChannelEnabled(int ch) const { return enabled_[ch]; }
    bool ChannelChecked(int ch) const { return checked_[ch]; }
    bool ChannelOn(int ch) const { return on_[ch]; }
    void SetChannelChecked(int ch, bool on);
    bool UseMonitor6() const { return useM6_; }
    void SetUseMonitor6(bool on) { useM6_ = on; }
    // Decimals F03 is stored with (the drive window's configuration row).
    void SetF03Decimals(int decimals) { f03Decimals_ = decimals; }
    int TimeBaseIndex() const { return xdiv_; }
    // Changing the time base while running restarts the trace.
    void SetTimeBaseIndex(int index, std::int64_t nowMs);
    bool DisplayItem() const { return displayItem_; }
    void SetDisplayItem(bool on) { displayItem_ = on; }
    // A printer (or a PDF fallback) exists: "Hard copy" may be enabled.
    void SetPrinterAvailable(bool on) { printer_ = on; }

    // What the page and the main window enable.
    bool DisplayItemEnabled() const { return !running_; }
    bool HardCopyEnabled() const { return !running_ && printer_; }
    bool ExportEnabled() const { return !running_ && Count() > 0; }
    bool PageChangeAllowed() const { return !running_; }
    // Raised on start and stop: the main window's link commands off and on.
    std::function<void(bool running)> OnRunningChanged;

    // --- start, stop and the sample clock ----------------------------------
    bool Running() const { return running_; }
    // TraceBtn: starts when stopped, stops when running.
    void Toggle(std::int64_t nowMs);
    // False when nothing can be traced (no station).
    bool StartTrace(std::int64_t nowMs);
    void StopTrace();
    // Alt+S is the drive window's STOP on every page, so the trend's start
    // and stop take A and P.
    const char* ButtonCaption() const { return running_ ? "Sto&p" : "St&art"; }
    // Runs the sample step when a sample is due; a call that overlaps a
    // running step is dropped.
    void Tick(std::int64_t nowMs) override;
    // When the next sample is due (absolute ms), -1 when stopped.
    std::int64_t NextDueMs() const { return running_ ? startMs_ + nextSlot_ * PeriodMs() : -1; }
    int DroppedTicks() const { return dropped_; }
    int SkippedSlots() const { return skipped_; }

    int Interval() const { return interval_; }  // ms per grid division
    int PeriodMs() const { return interval_ / 10; }
    int DotPerGrid() const { return dotPerGrid_; }
    double TimeLimit() const { return timeLimit_; }
    std::int64_t StartMs() const { return startMs_; }
    // Wall-clock ms since the epoch at the start (sample times count from it).
    std::int64_t StartWallMs() const { return startWallMs_; }

    // --- the ring ----------------------------------------------------------
    int DataHistory() const { return history_; }
    int SampleIndex() const { return sampleIndex_; }
    // Samples held, oldest first: i in 0..Count()-1.
    int Count() const;
    const TSample& Sample(int i) const;
    std::int64_t SampleTime(int i) const;  // ms since start
    // The start of the sample clock's period that holds a sample's time: the
    // exported time column counts from it, so a first row taken a little late
    // does not shift every later row out of its period.
    std::int64_t SlotStartMs(std::int64_t sampleMs) const;
    // Whether held sample i has a value on any channel (a sample taken
    // while its round was still on the line, or before the first one came
    // in, has none: the CSV leaves it out).
    bool SampleHasValue(int i) const;
    // Empties the ring.
    void ClearHistory();

    // The value channel ch records from the station's stored values now:
    // signed items as signed numbers (a negative torque is drawn below the
    // zero line), every other item as its unsigned word.
    int ChannelValue(int ch) const;
    // The output frequency in 0.01 Hz with its sign, for channel 0's fresh
    // samples; kGap when it cannot be known (item 6 with F03 0).
    int FrequencyCentiHz() const;
    // Sample i's output frequency in 0.01 Hz (kGap: none).
    int SampleFrequency(int i) const;

    // --- drawing -----------------------------------------------------------
    // While running: whole sample periods elapsed since the last drawn one
    // (0: nothing to draw); the time drawn so far advances by them.
    int DrawSteps(std::int64_t nowMs);
    std::int64_t DrawnMs() const { return drawnPeriods_ * PeriodMs(); }
    double MsPerPixel() const { return static_cast<double>(interval_) / (10.0 * dotPerGrid_); }
    // y of a raw value on a plot of the given height (top 0), the zero line
    // at mid-height and the full scale at the top edge.
    static int ValueY(int value, int fullScale, int height);

    struct TPoint {
        double x;
        int y;
    };
    // A channel as drawn. At short periods the line cannot carry every
    // channel in every period, and up to every other sample is empty: a line
    // broken at each of them comes out as dots. So the line runs straight
    // across empty samples, and each empty sample gets a mark on it (at the
    // level of the nearest value where it lies before the first or after
    // the last one). Only a channel that was not recorded breaks the line.
    struct TCurveSet {
        std::vector<std::vector<TPoint>> Lines;
        std::vector<TPoint> Marks;
    };
    struct TPlotSample {
        double x;
        int value;  // raw, kGap, or kNotRecorded
    };
    static TCurveSet Trace(const std::vector<TPlotSample>& samples, int fullScale, int height);
    // Channel ch in the window of width px whose right edge is at endMs.
    TCurveSet CurveSet(int ch, double endMs, int width, int height) const;
    std::vector<std::vector<TPoint>> Curves(int ch, double endMs, int width, int height) const {
        return CurveSet(ch, endMs, width, height).Lines;
    }
    // A sample is empty when a channel it records has no value in it.
    static bool SampleEmpty(std::span<const std::int32_t> values);
    // Empty samples among those held.
    int EmptySamples() const;
    // What a page says about them: "241 of 501 samples empty: ..."; empty
    // when every sample holds every channel.
    static std::string EmptySamplesText(int empty, int total, int periodMs);
    // The y scale: percent of each channel's full scale at full and half
    // scale above and below the zero line, for a plot of the given height.
    struct TScaleTick {
        int y;
        std::string Label;
    };
    static std::vector<TScaleTick> ScaleTicks(int height);
    struct TTimeLine {
        double x;
        std::string Label;
    };
    // Vertical grid lines (every ten samples) in the window, with their time
    // labels "%.1f" s; the label counter wraps to 0 at the time limit.
    std::vector<TTimeLine> TimeLines(double endMs, int width) const;
    std::string TimeLabel(std::int64_t division) const;

    // --- the history view after a stop --------------------------------------
    // The scroll bar counts grid divisions.
    int ScrollMin() const;
    int ScrollMax() const;
    int ScrollPage(int width) const;
    // Where the view starts after a stop: it ends at the newest sample.
    int ScrollStart(int width) const;
    // Right edge of the window shown at scroll position pos.
    double ScrollEndMs(int pos, int width) const;

    // --- settings and export ------------------------------------------------
    // Stores the page's selections (not the time limit).
    void Close();
    // A header of comment lines ("# "): when the first sample was taken
    // (ISO 8601, local time with its offset), the station, the model and
    // the time base; then the column names: the time in ms since the first
    // sample, and per recorded channel its value in its unit and its raw
    // value (channel 0: in Hz and in % of the maximum frequency). Rows: every
    // sample from the first with a value (SampleHasValue) on, each with every
    // channel read in its round; gaps and unrecorded channels are empty cells.
    std::string Csv() const;
    bool SaveCsv(const std::string& path, std::string* error) const;
    // The pieces of Csv, for a writer that streams the rows as they come:
    // the channels of the columns (those on at the start), the header for a
    // first sample taken at firstMs (ms since the start), and the row of
    // held sample i.
    std::vector<int> CsvChannels() const;
    std::string CsvHeader(const std::vector<int>& channels, std::int64_t firstMs) const;
    std::string CsvRow(const std::vector<int>& channels, int i, std::int64_t firstMs) const;

private:
    void SampleStep(std::int64_t nowMs);
    void QueueReads();

    TSysData1& sys_;
    TTraceLink& link_;
    int history_;
    int dotPerGrid_ = kDefaultDotPerGrid;
    double timeLimit_ = 100000.0;
    int invNo_ = -1;
    std::string modelName_;
    std::int64_t startWallMs_ = 0;
    std::array<bool, kChannels> enabled_{};
    std::array<bool, kChannels> checked_{};
    std::array<bool, kChannels> on_{};
    bool useM6_ = false;
    int f03Decimals_ = 1;
    int xdiv_ = 0;
    bool displayItem_ = true;
    bool printer_ = false;

    bool running_ = false;
    bool inTick_ = false;
    int interval_ = 200;
    std::int64_t startMs_ = 0;
    std::int64_t nextSlot_ = 1;
    std::int64_t drawnPeriods_ = 0;
    int dropped_ = 0;
    int skipped_ = 0;

    std::vector<TSample> samples_;
    std::vector<std::int64_t> times_;
    std::vector<std::int32_t> freq_;
    int sampleIndex_ = -1;
    TSample current_{};
    std::int32_t currentFreq_ = kGap;
};
