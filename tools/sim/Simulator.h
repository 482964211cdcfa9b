#pragma once
// The line side of the station simulator: takes the byte stream the master
// sends, finds the request frames, lets the addressed stations answer,
// follows the protocol-switch messages and injects the faults asked for.
// Feed() is pure logic (time passed in); Run() drives it on a descriptor.
#include "sim/SimStation.h"

#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vantel::sim {

struct FaultSpec {
    enum class Kind { Silence, Nak, Bcc, OtherStation, Extra, Missing, Forget };
    Kind kind = Kind::Silence;
    int arg = 0;          // NAK code, number of extra/missing bytes, station for OtherStation
    std::string code;     // only requests for this code ("F03", "M09"); empty: any
    int station = 0;      // only this station; 0: any
    double share = -1;    // a random share of the matching frames; <0: all
    int count = -1;       // only the first `count` matching frames; <0: no limit
    int after = 0;        // the first `after` matching frames pass untouched
    int used = 0;
    int seen = 0;
};

struct AlarmSpec {
    int station = 1;
    int code = 0;
    double atSeconds = 0;
    double holdSeconds = 0;  // > 0: cleared this long after it was raised
    bool done = false;
    bool cleared = false;
};

struct SimOptions {
    std::string device;                   // serial device; empty: a new pty
    std::string tcpHost = "127.0.0.1";    // --tcp: address to listen on
    int tcpPort = -1;                     // --tcp: port (0: any free one); <0: no TCP
    int dropAfter = 0;                    // --drop-after: replies per connection; 0: no limit
    std::vector<int> stations{1};
    ModelId model;                        // for every station without its own
    bool mixedModels = false;             // --model mixed: the shipped models in turn
    std::map<int, ModelId> stationModels;
    bool writeProtect = false;            // UnAllWrite codes refuse writes
    std::vector<AlarmSpec> alarms;
    std::vector<FaultSpec> faults;
    double latencyMs = 0;
    int wireSpeed = 0;                    // 0: no wire time
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 2;
    int baud = 9600;                      // line speed of --device
    double tuningSeconds = -1;            // <0: the series' TuningTime
    unsigned seed = 1;
    std::string programDir;               // where the model files are; "": beside the executable
    bool verbose = false;
    int BitsPerChar() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
};

// Parses the command line (without the program name). False with a message
// on bad input.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);
extern const char* const kSimUsage;

// Parses "TYPE:CAPACITY:ROM" (decimal, or $/0x hexadecimal for the type).
bool ParseModelId(const std::string& text, ModelId& out);
// Parses "1,3-5" into station addresses 1..31.
bool ParseStationList(const std::string& text, std::vector<int>& out);
// Parses "silence:code=F03", "nak=79:count=2", "bcc:share=0.2", ...
bool ParseFault(const std::string& text, FaultSpec& out, std::string& error);

// Builds a station of a shipped model: function codes (numeric defaults,
// ranges, steps) from the model's configuration file, tuning time and the
// link-operation code from its series file, found by the program's name rule
// and fallbacks in programDir. False with a message when no file is found.
// With refuseUnAllWrite the codes of the configuration's UnAllWrite lines
// (codes, or whole display groups) refuse every write with 79, as a drive
// protects what a parameter download must never touch.
bool MakeModelStation(int address, const ModelId& model, const std::string& programDir,
                      double tuningSeconds, std::unique_ptr<SimStation>& out, std::string& error,
                      bool refuseUnAllWrite = false);

// One identification per configuration file in programDir (sorted by file
// name), each with a capacity of its series.
std::vector<ModelId> ShippedModels(const std::string& programDir);
// The model of every simulated station: its own --model, else the common
// one, or with --model mixed the shipped models in turn, with a different
// capacity each time a model comes round again. False when mixed finds no
// model file.
bool StationModels(const SimOptions& options, std::map<int, ModelId>& out, std::string& error);

class Simulator {
public:
    struct Output {
        std::string bytes;
        double dueMs;  // when the last byte of it is to leave
    };
    enum class Protocol { Xpb, Rtu, Keypad };

    Simulator(SimOptions options, std::vector<std::unique_ptr<SimStation>> stations);

    // Bytes received at nowMs; returns what to send and when.
    std::vector<Output> Feed(std::string_view bytes, double nowMs);
    // Timed events (alarms).
    void Tick(double nowMs);

    Protocol CurrentProtocol() const { return protocol_; }
    SimStation* Station(int address);
    // ms the wire needs for n characters (0 without --wire-speed).
    double WireMs(std::size_t chars) const;

    // How late, on average, replies left against their due time (ms): what
    // the machine adds to the emulated wire and latency.
    double MeanLateMs() const {
        const auto n = lateCount_.load();
        return n ? lateMsTotal_.load() / static_cast<double>(n) : 0.0;
    }

    // Serves the descriptor until stop is set: reads, answers on time,
    // raises the timed alarms. A connection (endAtHangUp) ends when the
    // client hangs up; replyLimit > 0 ends it after that many replies.
    enum class RunEnd { Stopped, HungUp, ReplyLimit };
    RunEnd Run(int fd, const std::atomic<bool>& stop, bool endAtHangUp = false, int replyLimit = 0);
    // Forgets a partly received frame (a new client starts afresh).
    void ResetInput() { buffer_.clear(); }

private:
    const FaultSpec* PickFault(int station, const std::string& code);
    std::string Answer(const std::string& frame, double nowMs, bool& silent);

    SimOptions options_;
    std::map<int, std::unique_ptr<SimStation>> stations_;
    std::string buffer_;
    double lastRxMs_ = 0;
    double startMs_ = -1;  // time of the first Tick: alarm times count from here
    Protocol protocol_ = Protocol::Xpb;
    std::mt19937 rng_;
    std::atomic<double> lateMsTotal_{0};
    std::atomic<std::uint64_t> lateCount_{0};
};

}  // namespace vantel::sim
