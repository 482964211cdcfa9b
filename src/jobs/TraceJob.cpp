#include "jobs/TraceJob.h"

#include "model/TimeText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "jobs/FrequencyMeter.h"
#include "model/IniFile.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"
#include "model/ValueCodec.h"

// Full scale: 20000 is the maximum frequency or 200 %; the torque current
// and flux commands reach the top edge at 10000.
const std::array<TTraceChannel, TTraceJob::kChannels> TTraceJob::kChannelTable = {{
    {"CheckSpeed", "Output frequency", "Full scale : Max. frequency", 0x000000, 9, 9, 20000, 200.0, "%"},
    {"CheckTrq", "Torque", "Full scale : 200%", 0x800080, 7, 7, 20000, 100.0, "%"},
    {"CheckTrqCurrent", "Torque current", "Full scale : 200%", 0xFF00FF, 8, 8, 20000, 100.0, "%"},
    {"CheckMotorOut", "Motor output", "Full scale : 200%", 0x0000FF, 10, 10, 20000, 100.0, "%"},
    {"CheckOutCurrent", "Output current", "Full scale : 200%", 0xFFFF00, 11, 11, 20000, 100.0, "%"},
    {"CheckOutVolt", "Output voltage", "Full scale : 600V", 0x00FF00, 12, 12, 6000, 10.0, "V"},
    {"CheckCmdSpeed", "Frequency command", "Full scale : Max. frequency", 0xFF0000, 1, 5, 20000, 200.0, "%"},
    {"CheckCmdTrq", "Torque command", "Full scale : 200%", 0x008000, 2, 2, 20000, 100.0, "%"},
    {"CheckCmdTrqCurrent", "Torque current command", "Full scale : 200%", 0x808080, 3, 3, 10000, 100.0, "%"},
    {"CheckCmdMagnetic", "Magnetic flux command", "Full scale : 200%", 0x808000, 4, 4, 10000, 100.0, "%"},
    {"CheckMidVoltage", "DC link voltage", "Full scale : 1000V", 0xFF8000, 21, 21, 1000, 1.0, "V"},
}};

const std::array<const char*, 7> TTraceJob::kTimeBaseItems = {"200ms", "500ms", "1s", "2s",
                                                               "5s", "10s", "100s"};
const std::array<int, 7> TTraceJob::kTimeBases = {200, 500, 1000, 2000, 5000, 10000, 100000};

namespace {

std::array<bool*, TTraceJob::kChannels> CheckFields(TTraceParam& p) {
    return {&p.Speed,  &p.Trq,      &p.TrqCurrent, &p.MotorOut,      &p.OutCurrent,  &p.OutVolt,
            &p.CmdSpeed, &p.CmdTrq, &p.CmdTrqCurrent, &p.CmdMagnetic, &p.MidVoltage};
}

int ClampIndex(int i) { return std::clamp(i, 0, static_cast<int>(TTraceJob::kTimeBases.size()) - 1); }

// A number with two decimals whatever the locale (a CSV cell).
std::string Fixed2(double v) {
    char b[64];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
    std::string out(b, r.ptr);
    if (out == "-0.00") out = "0.00";
    return out;
}

std::int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TTraceJob::TTraceJob(TSysData1& sys, TTraceLink& link, int dataHistory)
    : sys_(sys), link_(link), history_(std::max(1, dataHistory)) {
    TTraceParam& p = sys_.KorvanIniFile1.TraceParam;
    const auto fields = CheckFields(p);
    for (int i = 0; i < kChannels; ++i) checked_[i] = *fields[i];
    xdiv_ = ClampIndex(p.Xdiv);
    displayItem_ = p.Item;
    if (p.TimeLimit > 0) timeLimit_ = p.TimeLimit;
    enabled_.fill(true);
    interval_ = kTimeBases[xdiv_];
    samples_.assign(history_ + 1, TSample{});
    times_.assign(history_ + 1, 0);
    freq_.assign(history_ + 1, kGap);
}

void TTraceJob::ApplySeries(const TKorvanSerFile* ser) {
    for (int i = 0; i < kChannels; ++i) enabled_[i] = ser ? ser->SwM(kChannelTable[i].LabelItem) : true;
    useM6_ = ser ? ser->SwM(6) : false;
    for (int i = 0; i < kChannels; ++i) on_[i] = running_ ? on_[i] && enabled_[i] : false;
    Changed();
}

void TTraceJob::SetChannelChecked(int ch, bool on) {
    if (ch < 0 || ch >= kChannels) return;
    checked_[ch] = on;
    // A running trace takes the change at its next sample: a channel turned
    // off records "not recorded" from then on, which breaks its line.
    if (running_) on_[ch] = enabled_[ch] && on;
    Changed();
}

void TTraceJob::SetTimeBaseIndex(int index, std::int64_t nowMs) {
    xdiv_ = ClampIndex(index);
    if (running_) {
        StopTrace();
        StartTrace(nowMs);
    } else {
        Changed();
    }
}

void TTraceJob::Toggle(std::int64_t nowMs) {
    if (running_) StopTrace();
    else StartTrace(nowMs);
}

bool TTraceJob::StartTrace(std::int64_t nowMs) {
    if (running_ || invNo_ < 0) return false;
    running_ = true;
    ClearHistory();
    interval_ = kTimeBases[xdiv_];
    for (int i = 0; i < kChannels; ++i) on_[i] = enabled_[i] && checked_[i];
    startMs_ = nowMs;
    startWallMs_ = WallClockMs ? WallClockMs() : SystemNowMs();
    nextSlot_ = 1;
    drawnPeriods_ = 0;
    dropped_ = skipped_ = 0;
    SetPhase(TPhase::Running);
    SetStatusText("Excuting trending");
    if (OnRunningChanged) OnRunningChanged(true);
    Changed();
    return true;
}

void TTraceJob::StopTrace() {
    if (!running_) return;
    running_ = false;
    SetPhase(TPhase::Idle);
    SetStatusText("");
    link_.DropUnaddressedCommands();
    link_.CancelRunningOperations();
    link_.ResetMonitorStates();
    if (OnRunningChanged) OnRunningChanged(false);
    Changed();
}

void TTraceJob::Tick(std::int64_t nowMs) {
    if (!running_) return;
    if (inTick_) {
        ++dropped_;
        return;
    }
    if (nowMs < NextDueMs()) return;
    inTick_ = true;
    SampleStep(nowMs);
    // The next slot after now: a late tick skips the slots it missed rather
    // than queueing them.
    const std::int64_t slot = (nowMs - startMs_) / PeriodMs() + 1;
    skipped_ += static_cast<int>(slot - nextSlot_ - 1);
    nextSlot_ = slot;
    inTick_ = false;
}

int TTraceJob::ChannelValue(int ch) const {
    if (ch == 0) {
        if (useM6_) return vantel::MonitorItemValue(6, link_.MonitorValue(invNo_, 6));
        const long long v = vantel::FrequencyMeterValue(vantel::MonitorItemValue(9, link_.MonitorValue(invNo_, 9)),
                                                        link_.ParamValue(invNo_, "F03"), f03Decimals_);
        return static_cast<int>(link_.MonitorSign9(invNo_) == "-" ? -v : v);
    }
    const int item = kChannelTable[ch].Item;
    return vantel::MonitorItemValue(item, link_.MonitorValue(invNo_, item));
}

int TTraceJob::FrequencyCentiHz() const {
    if (!useM6_) {
        const int v = vantel::MonitorItemValue(9, link_.MonitorValue(invNo_, 9));
        return link_.MonitorSign9(invNo_) == "-" ? -v : v;
    }
    // Item 6 is a share of the maximum frequency (20000 = F03), which is
    // stored with the decimals of its configuration row.
    const int f03 = link_.ParamValue(invNo_, "F03");
    if (f03 <= 0) return kGap;
    double f03CentiHz = f03 * 100.0;
    for (int i = 0; i < f03Decimals_; ++i) f03CentiHz /= 10.0;
    const double v = vantel::MonitorItemValue(6, link_.MonitorValue(invNo_, 6));
    return static_cast<int>(std::lround(v * f03CentiHz / 20000.0));
}

void TTraceJob::SampleStep(std::int64_t nowMs) {
    // A round of reads still on the line (a station slower than the sample
    // period): the sample is a gap on every channel and no reads pile up
    // behind the outstanding ones. What has come in of the round waits for
    // the rest, so a sample carries every channel read in its round
    // together, never one channel now and the other one period later.
    bool incomplete = false;
    for (int i = 0; i < kChannels; ++i)
        if (on_[i] && link_.MonitorState(invNo_, i == 0 && useM6_ ? 6 : kChannelTable[i].Item) == 0) incomplete = true;
    currentFreq_ = kGap;
    for (int i = 0; i < kChannels; ++i) {
        if (!on_[i]) {
            current_[i] = kNotRecorded;
            continue;
        }
        current_[i] = kGap;
        if (incomplete) continue;
        const int item = i == 0 && useM6_ ? 6 : kChannelTable[i].Item;
        if (link_.MonitorState(invNo_, item) == 1) {
            current_[i] = std::min(ChannelValue(i), kGap);
            if (i == 0) currentFreq_ = FrequencyCentiHz();
            link_.SetMonitorState(invNo_, item, 2);
        }
        // Else refused or consumed (2), never read (3): a gap.
    }
    if (!incomplete) QueueReads();
    ++sampleIndex_;
    const int pos = sampleIndex_ % history_;
    samples_[pos] = current_;
    times_[pos] = nowMs - startMs_;
    freq_[pos] = currentFreq_;
}

void TTraceJob::QueueReads() {
    const int timeout = sys_.KorvanIniFile1.TransmitInfo.AnsInterval;
    for (int i = 0; i < kChannels; ++i) {
        if (!on_[i] || !enabled_[i] || !checked_[i]) continue;
        if (i == 0 && !useM6_) {
            // F03 first: requests are answered in order, so a fresh item 9
            // always comes with the maximum frequency it is scaled by.
            link_.ReadFunctionCode(invNo_, "F03", timeout);
            link_.SetMonitorState(invNo_, 9, 0);
            link_.ReadMonitor(invNo_, 9, timeout);
        } else {
            const int item = i == 0 ? 6 : kChannelTable[i].Item;
            link_.SetMonitorState(invNo_, item, 0);
            link_.ReadMonitor(invNo_, item, timeout);
        }
    }
}

bool TTraceJob::SampleHasValue(int i) const {
    // Channel 0's hertz are known even where its share of the maximum is not.
    if (SampleFrequency(i) != kGap) return true;
    const TSample& s = Sample(i);
    for (int c = 0; c < kChannels; ++c)
        if (s[c] < kGap) return true;
    return false;
}

int TTraceJob::Count() const { return std::min(sampleIndex_ + 1, history_); }

const TTraceJob::TSample& TTraceJob::Sample(int i) const {
    const int index = sampleIndex_ - Count() + 1 + i;
    return samples_[index % history_];
}

std::int64_t TTraceJob::SlotStartMs(std::int64_t sampleMs) const { return sampleMs / PeriodMs() * PeriodMs(); }

std::int64_t TTraceJob::SampleTime(int i) const {
    const int index = sampleIndex_ - Count() + 1 + i;
    return times_[index % history_];
}

int TTraceJob::SampleFrequency(int i) const {
    const int index = sampleIndex_ - Count() + 1 + i;
    return freq_[index % history_];
}

void TTraceJob::ClearHistory() {
    sampleIndex_ = -1;
    std::fill(samples_.begin(), samples_.end(), TSample{});
    std::fill(times_.begin(), times_.end(), 0);
    std::fill(freq_.begin(), freq_.end(), kGap);
}

int TTraceJob::DrawSteps(std::int64_t nowMs) {
    if (!running_) return 0;
    const std::int64_t elapsed = (nowMs - startMs_) / PeriodMs();
    const std::int64_t steps = elapsed - drawnPeriods_;
    if (steps <= 0) return 0;
    drawnPeriods_ = elapsed;
    return static_cast<int>(steps);
}

int TTraceJob::ValueY(int value, int fullScale, int height) {
    const int mid = height / 2;
    return mid - static_cast<int>(std::lround(static_cast<double>(mid) * value / fullScale));
}

TTraceJob::TCurveSet TTraceJob::Trace(const std::vector<TPlotSample>& samples, int fullScale, int height) {
    TCurveSet out;
    std::vector<double> pending;  // empty samples since the last value
    bool open = false;            // a line has a value and may go on
    for (const TPlotSample& s : samples) {
        if (s.value >= kNotRecorded) {
            // Empty samples at the end of a line stay at its last level.
            if (open)
                for (double x : pending) out.Marks.push_back({x, out.Lines.back().back().y});
            pending.clear();
            open = false;
            continue;
        }
        if (s.value >= kGap) {
            pending.push_back(s.x);
            continue;
        }
        const TPoint pt{s.x, ValueY(s.value, fullScale, height)};
        if (!open) {
            // Empty samples before the first value of a line: at its level.
            for (double x : pending) out.Marks.push_back({x, pt.y});
            out.Lines.emplace_back();
        } else {
            const TPoint from = out.Lines.back().back();
            for (double x : pending) {
                const double f = pt.x > from.x ? (x - from.x) / (pt.x - from.x) : 0.0;
                out.Marks.push_back({x, static_cast<int>(std::lround(from.y + f * (pt.y - from.y)))});
            }
        }
        pending.clear();
        out.Lines.back().push_back(pt);
        open = true;
    }
    if (open)
        for (double x : pending) out.Marks.push_back({x, out.Lines.back().back().y});
    return out;
}

TTraceJob::TCurveSet TTraceJob::CurveSet(int ch, double endMs, int width, int height) const {
    const double mspp = MsPerPixel();
    const double startMs = endMs - width * mspp;
    const int n = Count();
    // The samples in the window, and beyond its edges up to the nearest
    // value, so that lines run to the edges across empty samples too.
    int first = 0;
    while (first < n && SampleTime(first) < startMs) ++first;
    first = std::max(0, first - 1);
    while (first > 0 && Sample(first)[ch] == kGap) --first;
    std::vector<TPlotSample> samples;
    for (int i = first; i < n; ++i) {
        const double t = static_cast<double>(SampleTime(i));
        const int v = Sample(i)[ch];
        samples.push_back({width - (endMs - t) / mspp, v});
        if (t > endMs && v != kGap) break;
    }
    return Trace(samples, kChannelTable[ch].FullScale, height);
}

bool TTraceJob::SampleEmpty(std::span<const std::int32_t> values) {
    return std::any_of(values.begin(), values.end(), [](std::int32_t v) { return v == kGap; });
}

int TTraceJob::EmptySamples() const {
    int empty = 0;
    for (int i = 0; i < Count(); ++i) empty += SampleEmpty(Sample(i)) ? 1 : 0;
    return empty;
}

std::string TTraceJob::EmptySamplesText(int empty, int total, int periodMs) {
    if (empty <= 0) return {};
    char b[160];
    std::snprintf(b, sizeof b, "%d of %d samples empty: the line could not carry every channel every %d ms", empty,
                  total, periodMs);
    return b;
}

std::vector<TTraceJob::TScaleTick> TTraceJob::ScaleTicks(int height) {
    std::vector<TScaleTick> ticks;
    for (const int pct : {100, 50, 0, -50, -100}) {
        char b[16];
        std::snprintf(b, sizeof b, pct > 0 ? "+%d %%" : "%d %%", pct);
        ticks.push_back({ValueY(pct * 100, 10000, height), b});
    }
    return ticks;
}

std::string TTraceJob::TimeLabel(std::int64_t division) const {
    // The counter goes back to 0 when its label reaches the time limit.
    const double step = interval_ / 1000.0;
    const auto wrap = static_cast<std::int64_t>(std::ceil(timeLimit_ / step - 1e-9));
    const std::int64_t counter = wrap > 0 ? division % wrap : division;
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(counter) * step);
    return b;
}

std::vector<TTraceJob::TTimeLine> TTraceJob::TimeLines(double endMs, int width) const {
    std::vector<TTimeLine> out;
    const double mspp = MsPerPixel();
    const double startMs = endMs - width * mspp;
    for (auto d = static_cast<std::int64_t>(std::ceil(std::max(0.0, startMs) / interval_));
         d * static_cast<double>(interval_) <= endMs; ++d)
        out.push_back({width - (endMs - static_cast<double>(d) * interval_) / mspp, TimeLabel(d)});
    return out;
}

int TTraceJob::ScrollMin() const { return Count() ? static_cast<int>(SampleTime(0) / interval_) : 0; }
int TTraceJob::ScrollMax() const {
    return Count() ? static_cast<int>(SampleTime(Count() - 1) / interval_) : 0;
}
int TTraceJob::ScrollPage(int width) const { return width / (ScrollMax() - ScrollMin() + 1); }
int TTraceJob::ScrollStart(int width) const {
    return std::max(ScrollMin(), ScrollMax() - width / (10 * dotPerGrid_));
}
double TTraceJob::ScrollEndMs(int pos, int width) const {
    return static_cast<double>(pos) * interval_ + width * MsPerPixel();
}

void TTraceJob::Close() {
    TTraceParam& p = sys_.KorvanIniFile1.TraceParam;
    const auto fields = CheckFields(p);
    for (int i = 0; i < kChannels; ++i) *fields[i] = checked_[i];
    p.Xdiv = xdiv_;
    p.Item = displayItem_;
}

std::vector<int> TTraceJob::CsvChannels() const {
    std::vector<int> cols;
    for (int i = 0; i < kChannels; ++i) {
        bool recorded = false;
        for (int s = 0; s < Count() && !recorded; ++s) recorded = Sample(s)[i] != kNotRecorded;
        if (recorded) cols.push_back(i);
    }
    return cols;
}

std::string TTraceJob::CsvHeader(const std::vector<int>& channels, std::int64_t firstMs) const {
    char station[8];
    std::snprintf(station, sizeof station, "%.2d", invNo_ + 1);
    std::string out = "# Vantel real-time trend\n";
    out += "# First sample (Time [ms] 0): " + vantel::IsoLocalTime(startWallMs_ + firstMs) + "\n";
    out += std::string("# Station: ") + station + "\n";
    out += "# Model: " + modelName_ + "\n";
    // The time base the samples were taken with (the selection may have
    // changed since the stop).
    const auto base = std::find(kTimeBases.begin(), kTimeBases.end(), interval_);
    const std::string baseText = base != kTimeBases.end()
                                     ? kTimeBaseItems[static_cast<std::size_t>(base - kTimeBases.begin())]
                                     : std::to_string(interval_) + "ms";
    out += "# Time base: " + baseText + " per division, one sample every " + std::to_string(PeriodMs()) + " ms\n";
    out += "Time [ms]";
    for (int c : channels) {
        const TTraceChannel& ch = kChannelTable[c];
        if (c == 0)
            out += std::string(",") + ch.Caption + " [Hz]," + ch.Caption + " [% of max. frequency]";
        else
            out += std::string(",") + ch.Caption + " [" + ch.Unit + "]," + ch.Caption + " raw";
    }
    return out + "\n";
}

std::string TTraceJob::CsvRow(const std::vector<int>& channels, int i, std::int64_t firstMs) const {
    std::string out = std::to_string(SampleTime(i) - firstMs);
    for (int c : channels) {
        const int v = Sample(i)[c];
        if (c == 0) {
            // The hertz are known even where the share of the maximum is
            // not (F03 so small that it reaches the special values).
            const int hz = SampleFrequency(i);
            out += "," + (hz == kGap ? std::string() : Fixed2(hz / 100.0)) + "," +
                   (v >= kGap ? std::string() : Fixed2(v / 200.0));
        } else if (v >= kGap) {
            out += ",,";
        } else {
            out += "," + Fixed2(v / kChannelTable[c].Divisor) + "," + std::to_string(v);
        }
    }
    return out + "\n";
}

std::string TTraceJob::Csv() const {
    const std::vector<int> cols = CsvChannels();
    int firstRow = 0;
    while (firstRow < Count() && !SampleHasValue(firstRow)) ++firstRow;
    const std::int64_t first = firstRow < Count() ? SlotStartMs(SampleTime(firstRow)) : 0;
    std::string out = CsvHeader(cols, first);
    // From the first sample with a value on, every sample has its row: one
    // the line could not carry is a row of empty cells, not a missing row.
    for (int s = firstRow; s < Count(); ++s) out += CsvRow(cols, s, first);
    return out;
}

bool TTraceJob::SaveCsv(const std::string& path, std::string* error) const {
    return vantel::WriteFileAtomic(path, Csv(), error);
}
