#pragma once
// One simulated inverter station: its function-code values, the operation
// command data S01..S20, a small motor model behind the monitor items
// M01..M48, alarms and the auto-tuning sequence. Time is passed in (ms on
// any monotonic scale), so the logic runs the same in tests and on a line.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantel::sim {

// One function code of the model's configuration, as the station enforces it.
struct CodeDef {
    std::string code;        // as sent on the line: group character + two digits
    int min = 0;             // raw setting range; a negative minimum makes the
    int max = 65535;         // code signed on the line
    int step = 1;            // 2 or more: a written value must be a multiple
    std::uint16_t value = 0; // factory default (raw)
    int type = 0;            // data type of the definition row: 3..5 are
                             // mantissa/exponent words, compared decoded
    std::vector<std::string> specials;  // raw values accepted outside the range
    bool writeProhibited = false;        // every write refused with 79

    // Whether a written word is a value this code takes.
    bool Accepts(std::uint16_t raw) const;
};

struct ModelId {
    std::uint16_t invType = 0x2113;
    std::uint16_t capacity = 3000;
    std::uint16_t romVer = 50000;
};

// What a request frame asks of a station.
struct StationRequest {
    char command = 'R';  // 'R', 'W', 'A'
    char group = 'F';
    int number = 0;
    std::uint16_t data = 0;
};
struct StationAnswer {
    int nak = 0;                // 0 = ACK; else the refusal code
    std::uint16_t value = 0;    // ACK data
    bool negative = false;      // sign byte "-"
};

class SimStation {
public:
    SimStation(int address, const ModelId& model, const std::vector<CodeDef>& codes);

    int Address() const { return address_; }
    const ModelId& Model() const { return model_; }

    // Seconds the tuning runs once started.
    void SetTuningSeconds(double seconds) { tuningMs_ = seconds * 1000.0; }
    // Codes whose value decides remote operation (bit 1 set: operation
    // command over the link). Empty: the station is always remote.
    void SetLinkOperationCode(const std::string& code) { linkOperationCode_ = code; }

    StationAnswer Handle(const StationRequest& request, double nowMs);
    // A broadcast write (no answer is sent).
    void HandleBroadcast(const StationRequest& request, double nowMs) { (void)Handle(request, nowMs); }

    // Moves the motor model on to nowMs.
    void Advance(double nowMs);

    // Trips the station with an alarm code (1..255).
    void RaiseAlarm(int code, double nowMs);
    // Clears the trip as a reset at the keypad does; the history stays.
    void ClearAlarm() { alarm_ = 0; }

    // Inspection.
    std::uint16_t CodeValue(const std::string& code) const;
    std::uint16_t Monitor(int item, double nowMs);
    int FrequencyCentiHz() const { return static_cast<int>(freq_); }  // signed, 0.01 Hz
    bool Tuning() const { return tuning_ == TuneState::Running; }

private:
    enum class TuneState { Idle, Requested, Running };
    struct Code {
        CodeDef def;
        std::uint16_t value;
    };
    bool Remote() const;
    int RunDirection() const;  // +1 forward, -1 reverse, 0 stop
    std::uint16_t StatusWord() const;
    void StartTuning(double nowMs);
    void FinishTuning();
    int ValueOf(const std::string& code, int fallback) const;

    int address_;
    ModelId model_;
    std::map<std::string, Code> codes_;
    std::uint16_t s_[21] = {};  // S01..S20
    std::string linkOperationCode_;

    double lastMs_ = -1;
    double freq_ = 0;          // output frequency, 0.01 Hz, signed (reverse < 0)
    int alarm_ = 0;            // active alarm code, 0 none
    int alarmHistory_[4] = {};  // latest first

    TuneState tuning_ = TuneState::Idle;
    bool tuneMotor2_ = false;
    int tuneItem_ = 0;      // 1: %R1, %X; 2: also the no-load current
    int tuneRotation_ = 0;  // 0 local run command, 1 FWD, 2 REV
    double tuneRequestMs_ = 0;
    double tuneEndMs_ = 0;
    double tuningMs_ = 5000;
};

}  // namespace vantel::sim
