#pragma once
// The link of the commands that talk to stations: the LINK options (--demo,
// or --port with the line options) and a session that opens the line with
// them over the station set and runs window-free jobs to their end, with
// the progress line on a terminal and Ctrl+C as the job's Cancel. Every
// command that talks to stations goes through it: one set of options, one
// handling of Ctrl+C and SIGTERM (Interrupted), one report of a port that
// fails (PortFailed), for jobs that end by themselves (Run) and for those
// that run until interrupted (monitor, trace, list --watch).
#include <CLI/CLI.hpp>

#include <exception>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jobs/Job.h"
#include "link/Dispatcher.h"

class TSysData1;
class TInverters1;
class TCommVantel;
class TKorvanIniFile;
namespace vantel {
class TDemoSet;
}

namespace vantel::cli {

class ProgressLine;

extern const char* const kLinkUsage;

struct LinkOptions {
    bool demo = false;
    std::optional<std::string> port;
    std::optional<int> baud, bits, stop, timeout, retry;
    std::optional<int> parity, protocol;  // index of the word
};

// --demo, --port and the line options (not --station).
void AddLinkOptions(CLI::App& command, LinkOptions& o);
// The protocol the stations are left in at exit (0 keep, 1 Modbus RTU, 2
// keypad), which also chooses the switch-back message sent before the first
// repetition of a failed request: --protocol-at-exit, else the settings'
// AtExit of [Protocol] that the desktop program writes when it closes, so a
// run finds the stations where it left them and leaves them the same way;
// else keep (a line the desktop program never closed on).
int ProtocolAtExit(const LinkOptions& o, const TKorvanIniFile& ini);
// The demo station's set from the definition files of this program (for a
// command that sets up its engine without a session).
std::shared_ptr<const vantel::TDemoSet> ProgramDemoSet();
// The usage errors every LINK shares (--demo with --port, an empty --port).
void CheckLinkOptions(const LinkOptions& o);

class LinkSession {
public:
    // The settings file beside the program gives what the options leave
    // open; it is read, never written. system: the manufacturer groups too.
    LinkSession(const LinkOptions& o, bool system, bool quiet);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Opens the port (nothing to do in demo mode); false after printing
    // why it cannot be opened.
    bool Open();

    TSysData1& Sys() { return *sys_; }
    TInverters1& Inverters() { return *inverters_; }
    TLoopDispatcher& Ui() { return ui_; }
    int ReplyTimeMs() const { return timeout_; }
    // Demo mode: --demo, or the settings' demo mode without --port.
    bool Demo() const { return demo_; }
    // The port failed under a running command (already reported).
    bool PortFailed() const { return portFailed_; }
    int Retry() const { return retry_; }
    bool Quiet() const { return quiet_; }

    enum class TEnd { Finished, Interrupted, PortFailed };
    // Runs a started job to its end: pumps the replies, answers its
    // questions with ask (the link held where the question says so), and
    // shows progress(job) on a terminal. Ctrl+C cancels the job.
    TEnd Run(TJob& job, const std::function<int(const TDecision&)>& ask,
             const std::function<std::string()>& progress);
    // Whether Ctrl+C was pressed during the session.
    static bool Interrupted();
    // Removes the progress line before other output.
    void ClearProgress();

private:
    TLoopDispatcher ui_;
    std::unique_ptr<TSysData1> sys_;
    std::unique_ptr<TInverters1> inverters_;
    TCommVantel* comm_ = nullptr;
    std::unique_ptr<ProgressLine> progress_;
    bool demo_ = false;
    bool quiet_ = false;
    bool portFailed_ = false;
    int timeout_ = 1000, retry_ = 0;
};

// "Do not open the communication port", then the fixed error of the failed
// Open and why it failed (the port's LastOpenFailure), for standard error.
std::string PortOpenFailure(const TCommVantel& comm, const std::exception& e);

// The message of a job's question as one line on standard error: the
// "\n\r" between its parts become ": ".
std::string OneLine(const std::string& text);

// What vantel-cli says of a job's question: its message as one line,
// without the question a window puts to its user ("Do you retry the
// communication?"), since a command-line run does not retry.
std::string CliMessage(const TDecision& question);

}  // namespace vantel::cli
