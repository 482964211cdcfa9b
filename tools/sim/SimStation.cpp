/*
 * Models one station: a map of function codes with their current raw values, the operation-command
 * words S01..S20 in s_, and a signed output frequency that ramps toward the commanded one. Every
 * public entry point first calls Advance with the caller's time. Ramping, the delayed local start
 * of tuning and the end of tuning therefore happen on each request rather than on a clock. Handle
 * dispatches a request by group: monitor items, S words, or function codes checked through
 * CodeDef::Accepts. It returns either an ACK value or a refusal code.
 */
#include "sim/SimStation.h"

#include "model/ParamEditorCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantel::sim {

namespace {

// At this rate a stopped motor reaches 50 Hz (5000 in freq_ units) in about 0.83 s, and a 100 ms
// interval adds 600.
constexpr double kRampCentiHzPerSecond = 6000;  // 60 Hz per second both ways
// Advance uses this: a request with rotation 0 starts tuning once this much time has passed since
// it was written.
constexpr double kLocalRunAfterMs = 1000;       // the operator presses RUN

std::string CodeName(char group, int number) {
    char buf[8];
    // Only the last two digits of number are kept, so 105 names the same code as 5, e.g. F05.
    std::snprintf(buf, sizeof buf, "%c%02d", group, number % 100);
    return buf;
}

// Monitor items that the motor model does not drive: fixed readings.
int FixedMonitor(int item) {
    switch (item) {
        case 1: case 27: return 20000;
        case 20: return 105;
        case 22: return 0;
        case 26: return 74;
        case 31: return 6000;
        case 32: return 10000;
        case 33: return 12000;
        case 34: case 37: return 13000;
        case 35: return 3000;
        case 36: return 9500;
        case 38: return 12500;
        case 39: return 1;
        case 40: return 513;
        case 41: return 5;
        case 42: return 98;
        case 43: return 255;
        case 44: return 50;
        case 45: return 80;
        case 46: return 970;
        case 47: return 247;
        case 48: return 184;
        default: return 0;
    }
}

}  // namespace

SimStation::SimStation(int address, const ModelId& model, const std::vector<CodeDef>& codes)
    : address_(address), model_(model) {
    // Each code starts at its factory default. With a duplicate code name the first entry stays,
    // because emplace does not overwrite.
    for (const CodeDef& d : codes) codes_.emplace(d.code, Code{d, d.value});
}

std::uint16_t SimStation::CodeValue(const std::string& code) const {
    auto it = codes_.find(code);
    // Unknown codes read as 0; ValueOf below lets the caller choose the fallback.
    return it == codes_.end() ? 0 : it->second.value;
}

int SimStation::ValueOf(const std::string& code, int fallback) const {
    auto it = codes_.find(code);
    return it == codes_.end() ? fallback : it->second.value;
}

bool SimStation::Remote() const {
    // With no link code configured, or one missing from this model's table, the station counts as
    // remote, so S06 always controls the run.
    if (linkOperationCode_.empty()) return true;
    auto it = codes_.find(linkOperationCode_);
    if (it == codes_.end()) return true;
    // One code for both (0 none, 1 frequency, 2 operation, 3 both) or a
    // separate 0/1 operation code: bit 1 or, for a 0/1 code, bit 0.
    const int v = it->second.value;
    // Example: with a 0/1 code, 1 is remote. With a 0..3 code, 2 and 3 are remote and 1 is not.
    return it->second.def.max <= 1 ? (v & 1) != 0 : (v & 2) != 0;
}

int SimStation::RunDirection() const {
    // An active trip forces a stop. A running tuning with a known rotation overrides S06, even in
    // local mode. Otherwise S06 bit 0 is forward and bit 1 reverse, and both or neither set means
    // stop.
    if (alarm_ != 0) return 0;
    if (tuning_ == TuneState::Running && tuneRotation_ != 0) return tuneRotation_ == 1 ? 1 : -1;
    if (!Remote()) return 0;
    const bool fwd = s_[6] & 1, rev = s_[6] & 2;
    if (fwd && !rev) return 1;
    if (rev && !fwd) return -1;
    return 0;
}

std::uint16_t SimStation::StatusWord() const {
    std::uint16_t w = 1u << 5;  // DC link established
    int dir = RunDirection();
    if (dir == 0 && freq_ != 0) dir = freq_ > 0 ? 1 : -1;  // still ramping down
    if (tuning_ == TuneState::Running && dir == 0) dir = 1;  // standing tuning counts as running
    if (dir > 0) w |= 1;
    if (dir < 0) w |= 2;
    if (alarm_ != 0) w |= 1u << 11;
    if (Remote()) w |= 1u << 12;
    if (tuning_ == TuneState::Running) w |= 1u << 15;
    return w;
}

void SimStation::Advance(double nowMs) {
    // The first call only sets the time base, so dt is 0. A clock that goes backwards also gives
    // dt 0 rather than a negative step.
    if (lastMs_ < 0) lastMs_ = nowMs;
    const double dt = std::max(0.0, nowMs - lastMs_);
    lastMs_ = nowMs;

    // The local start applies only when the request carried no rotation. A tuning that has run
    // long enough finishes in the same call, before the ramp is computed.
    if (tuning_ == TuneState::Requested && tuneRotation_ == 0 && nowMs - tuneRequestMs_ >= kLocalRunAfterMs)
        StartTuning(nowMs);
    if (tuning_ == TuneState::Running && nowMs >= tuneEndMs_) FinishTuning();

    if (alarm_ != 0) {
        freq_ = 0;  // the output is cut: the motor coasts
        return;
    }
    const int dir = RunDirection();
    // s_[5] is the S05 frequency command, in the same 0.01 Hz units as freq_, and a stop makes the
    // target 0. Example: freq_ 1000, reverse with S05 2000, dt 100 ms: target is -2000 and step is
    // 600, so freq_ moves to 400. Further calls are needed to cross zero and reach -2000.
    const double target = dir * static_cast<double>(s_[5]);
    const double step = kRampCentiHzPerSecond * dt / 1000.0;
    if (freq_ < target)
        freq_ = std::min(target, freq_ + step);
    else if (freq_ > target)
        freq_ = std::max(target, freq_ - step);
}

void SimStation::RaiseAlarm(int code, double nowMs) {
    Advance(nowMs);
    // Even a refused code moves the model on to nowMs first. The code is masked to 8 bits, and the
    // four-entry history shifts down, dropping its oldest entry. The output stops at once rather
    // than ramping.
    if (code <= 0) return;
    alarm_ = code & 0xFF;
    for (int i = 3; i > 0; --i) alarmHistory_[i] = alarmHistory_[i - 1];
    alarmHistory_[0] = alarm_;
    freq_ = 0;
    if (tuning_ != TuneState::Idle) tuning_ = TuneState::Idle;  // tuning fails with the trip
}

void SimStation::StartTuning(double nowMs) {
    tuning_ = TuneState::Running;
    // tuningMs_ comes from SetTuningSeconds; Advance finishes the run once nowMs reaches
    // tuneEndMs_.
    tuneEndMs_ = nowMs + tuningMs_;
}

void SimStation::FinishTuning() {
    tuning_ = TuneState::Idle;
    const char* codes[3] = {"P06", "P07", "P08"};
    const char* codes2[3] = {"A15", "A16", "A17"};
    // Item 2 or more also rewrites the first code of the set (P06 or A15); item 1 rewrites only
    // the second and third. Motor 2 uses the A codes.
    for (int i = tuneItem_ >= 2 ? 0 : 1; i < 3; ++i) {
        auto it = codes_.find(tuneMotor2_ ? codes2[i] : codes[i]);
        if (it == codes_.end()) continue;
        const CodeDef& d = it->second.def;
        // A measured value near the old one, but never equal, inside the
        // range and on the step.
        int v = static_cast<int>(std::lround(it->second.value * 1.07)) + 3 * (i + 1);
        // Example: old value 100, i 1, step 5, range 0..500: 107 + 6 = 113, which the step rounds
        // down to 110. A signed code holding 0xFFF6 (-10) becomes -7, and on a step of 2 it
        // becomes -8.
        if (d.min < 0 && it->second.value >= 0x8000) v = static_cast<std::int16_t>(it->second.value) + 3;
        v = std::clamp(v, std::min(d.min, d.max), std::max(d.min, d.max));
        // The modulo form rounds toward minus infinity for negative values too. If that takes v
        // below the minimum, one step up puts it back inside.
        if (d.step >= 2) v -= ((v % d.step) + d.step) % d.step;
        if (v < d.min) v += d.step;
        it->second.value = static_cast<std::uint16_t>(v);
    }
    auto req = codes_.find(tuneMotor2_ ? "A13" : "P04");
    // The new measured values stay in the code table, where later R requests read them back.
    if (req != codes_.end()) req->second.value = 0;  // the request code returns to 0
}

std::uint16_t SimStation::Monitor(int item, double nowMs) {
    Advance(nowMs);
    // F03 is in 0.1 Hz, and times 10 it is in 0.01 Hz like freq_. A missing F03 counts as 60 Hz,
    // and max(1, ...) keeps the divisions below from dividing by zero.
    const int fmaxCenti = std::max(1, ValueOf("F03", 600) * 10);  // F03 in 0.1 Hz
    const double f = std::fabs(freq_);
    // running also covers ramping down after the run command is gone.
    const bool running = RunDirection() != 0 || freq_ != 0;
    const int sign = freq_ < 0 ? -1 : 1;
    // Negative values go out as their 16-bit two's complement, e.g. -3000 as 0xF448.
    auto word = [](int v) { return static_cast<std::uint16_t>(v & 0xFFFF); };
    switch (item) {
        case 2: return running ? 3000 : 0;
        case 3: return running ? 2800 : 0;
        case 4: return running ? 10000 : 0;
        case 5: return s_[5];
        // Output as a share of the maximum frequency, 10000 at full. Example: 30 Hz (3000) of a 60
        // Hz maximum (6000) gives 5000, and reverse gives the negative word.
        case 6: return word(static_cast<int>(std::lround(freq_ * 10000.0 / fmaxCenti)));
        case 7: return word(running ? sign * 3000 : 0);
        case 8: return word(running ? sign * 2800 : 0);
        // Magnitude only, in 0.01 Hz; the sign travels in StationAnswer::negative, which Handle
        // sets for this item.
        case 9: return word(static_cast<int>(std::lround(f)));
        case 10: return word(static_cast<int>(std::lround(sign * 5000.0 * f / fmaxCenti)));
        case 11: return word(running ? static_cast<int>(std::lround(2000 + 5000.0 * f / fmaxCenti)) : 0);
        case 12: return word(static_cast<int>(std::lround(std::min(4000.0, 4000.0 * f / fmaxCenti))));
        case 13: return Remote() ? s_[6] : 0;
        case 14: return StatusWord();
        case 15: {
            std::uint16_t y = 0;
            if (running) y |= 1;  // Y1 running
            // The output magnitude, rounded, must equal S05 exactly, so this bit shows only once
            // the ramp has settled.
            if (running && std::lround(f) == s_[5]) y |= 2;  // Y2 frequency reached
            if (alarm_) y |= 1u << 4;  // Y5 alarm
            return y;
        }
        // The latest alarm stays recorded after a reset (bit 11 of the status
        // word tells whether it is still active); 17..19 are the ones before.
        case 16: case 17: case 18: case 19: return static_cast<std::uint16_t>(alarmHistory_[item - 16]);
        case 21: return static_cast<std::uint16_t>(running ? 275 : 282);  // DC link voltage
        case 23: return model_.invType;
        case 24: return model_.capacity;
        case 25: return model_.romVer;
        default: return static_cast<std::uint16_t>(FixedMonitor(item));
    }
}

// Every path returns an answer with either nak or value set. Any group other than M and S is
// looked up in the code table.
StationAnswer SimStation::Handle(const StationRequest& rq, double nowMs) {
    Advance(nowMs);
    StationAnswer a;
    const bool write = rq.command == 'W' || rq.command == 'A';
    // Any command other than R, W and A is refused with 75 before the group is looked at.
    if (!write && rq.command != 'R') {
        a.nak = 75;
        return a;
    }
    if (rq.group == 'M') {
        // Monitor items exist as 1..48, and any write to them is refused with 79.
        if (rq.number < 1 || rq.number > 48) a.nak = 78;
        else if (write) a.nak = 79;
        else {
            a.value = Monitor(rq.number, nowMs);
            a.negative = rq.number == 9 && freq_ < 0;
        }
        return a;
    }
    if (rq.group == 'S') {
        // S words are 1..20; s_[0] is never used.
        if (rq.number < 1 || rq.number > 20) {
            a.nak = 78;
            return a;
        }
        if (!write) {
            a.value = s_[rq.number];
            return a;
        }
        // Only S05 has a limit (40000); every other S word takes any 16-bit value.
        if (rq.number == 5 && rq.data > 40000) {
            a.nak = 80;
            return a;
        }
        // The reset bit is compared with the S06 value written before this one. Holding bit 15 set
        // over repeated writes therefore clears the trip only once.
        const bool resetBefore = s_[6] & 0x8000;
        s_[rq.number] = rq.data;
        if (rq.number == 6) {
            if ((rq.data & 0x8000) && !resetBefore) alarm_ = 0;  // RESET edge clears the trip
            // A run command written while tuning waits starts it now if no trip is active. This
            // also starts a request sent with command A and a direction.
            if (tuning_ == TuneState::Requested && (rq.data & 3) && alarm_ == 0) StartTuning(nowMs);
        }
        a.value = rq.data;
        return a;
    }

    // Other groups map to a code name such as F03; a name missing from this model is refused with
    // 78.
    const std::string code = CodeName(rq.group, rq.number);
    auto it = codes_.find(code);
    if (it == codes_.end()) {
        a.nak = 78;
        return a;
    }
    if (!write) {
        a.value = it->second.value;
        return a;
    }
    const CodeDef& d = it->second.def;
    if (d.writeProhibited) {
        a.nak = 79;
        return a;
    }
    // Example: P04 written as 0x0102 stores 0x0102, checks 2 against the code's range and checks
    // rotation 1 (FWD) against the limit 2.
    const bool tuningCode = code == "P04" || code == "A13";
    // The tuning request may carry the direction of rotation in its high byte.
    const int v = tuningCode ? (rq.data & 0xFF) : rq.data;
    const bool ok = tuningCode ? (v >= d.min && v <= d.max && (rq.data >> 8) <= 2)
                               : d.Accepts(static_cast<std::uint16_t>(rq.data));
    if (!ok) {
        a.nak = 80;
        return a;
    }
    it->second.value = rq.data;
    a.value = rq.data;
    // Writing 0 only stores the value. A nonzero request during a trip is stored and acknowledged
    // but starts no tuning. A new request replaces one that has not started yet.
    if (tuningCode && v != 0) {
        if (alarm_ != 0) return a;
        tuneMotor2_ = code == "A13";
        tuneItem_ = v;
        tuneRotation_ = rq.data >> 8;
        tuneRequestMs_ = nowMs;
        tuning_ = TuneState::Requested;
        // The combined request (command W with a direction) runs at once.
        if (rq.command == 'W' && tuneRotation_ != 0) StartTuning(nowMs);
    }
    return a;
}

// Special values are matched as the decimal text of the raw word, so a listed "65535" passes
// whatever the range.
bool CodeDef::Accepts(std::uint16_t raw) const {
    const std::string dec = std::to_string(raw);
    for (const std::string& sv : specials)
        if (sv == dec) return true;
    if (type >= 3 && type <= 5) {
        // The limits are stored as words of the same kind: compare what they mean.
        const double x = vantel::DecodeRaw(raw, type);
        const double lo = vantel::DecodeRaw(min, type), hi = vantel::DecodeRaw(max, type);
        return x >= std::min(lo, hi) && x <= std::max(lo, hi);
    }
    // A negative minimum reads the word as signed: with min -100, 0xFF9C is -100 and passes. The
    // step test applies to the value itself, so with step 5 a value of 7 fails even inside the
    // range.
    const int v = min < 0 ? static_cast<std::int16_t>(raw) : raw;
    return v >= min && v <= max && (step < 2 || v % step == 0);
}

}  // namespace vantel::sim
