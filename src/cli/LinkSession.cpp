/*
 * Declares the LINK options and runs the session the station commands share. The constructor reads
 * the settings without writing them, decides between demo and port, and builds the station set
 * with its engine and, off demo, the port. It also routes SIGINT and SIGTERM to a flag. Open opens
 * that port, and Run pumps the dispatcher until the job ends, asks a question, loses its port or
 * is interrupted. The destructor stops the engine and port before restoring the default signal
 * handling. The free helpers turn port failures and job questions into single lines for standard
 * error.
 */
#include "LinkSession.h"

#include "CliOptions.h"
#include "Command.h"
#include "Progress.h"
#include "TransferCommon.h"

#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "link/KorvanTransmit.h"
#include "link/LineResults.h"
#include "model/DemoSet.h"
#include "model/KorvanIniFile.h"
#include "model/SysData1.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace vantel::cli {

const char* const kLinkUsage =
    "LINK: --demo | --port DEVICE|ComN [--baud N] [--bits 7|8] [--parity none|odd|even]\n"
    "      [--stop 1|2] [--timeout MS] [--retry N] [--protocol-at-exit keep|rtu|keypad]";

namespace {
// Set only by the signal handler, and read by Run and Interrupted; an atomic flag is all the
// handler touches.
std::atomic<bool> g_interrupted{false};
void OnInterrupt(int) { g_interrupted.store(true); }
}  // namespace

void AddLinkOptions(CLI::App& cmd, LinkOptions& o) {
    cmd.add_flag("--demo", o.demo, "answers from the built-in demo data instead of the line");
    cmd.add_option("--port", o.port, "serial device, ComN of the settings, or tcp://HOST:PORT of a serial server")
        ->type_name("DEVICE|ComN");
    cmd.add_option("--baud", o.baud, "line speed in bit/s")->transform(IntIn(50, 4000000))->type_name("N");
    cmd.add_option("--bits", o.bits, "data bits")->transform(IntIn(5, 8))->type_name("N");
    cmd.add_option("--parity", o.parity, "parity")
        ->transform(OneOf("parity", {"none", "odd", "even"}))
        ->type_name("none|odd|even");
    cmd.add_option("--stop", o.stop, "stop bits")->transform(IntIn(1, 2))->type_name("N");
    cmd.add_option("--timeout", o.timeout, "reply time of one attempt in ms")
        ->transform(IntIn(1, 600000))
        ->type_name("MS");
    cmd.add_option("--retry", o.retry, "repetitions after a failed attempt")->transform(IntIn(0, 100))->type_name("N");
    cmd.add_option("--protocol-at-exit", o.protocol,
                   "protocol left on the stations at exit, and switched back from before a repetition "
                   "(default: AtExit of [Protocol] in the settings, as the desktop program left them; else keep)")
        ->transform(OneOf("protocol", {"keep", "rtu", "keypad"}))
        ->type_name("keep|rtu|keypad");
}

std::shared_ptr<const vantel::TDemoSet> ProgramDemoSet() {
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    return vantel::LoadDemoSet(sys);
}

int ProtocolAtExit(const LinkOptions& o, const TKorvanIniFile& ini) {
    // An explicit option wins. A negative AtExit in the settings falls back to 0 (keep).
    if (o.protocol) return *o.protocol;
    return ini.ProtocolAtExit >= 0 ? ini.ProtocolAtExit : 0;
}

void CheckLinkOptions(const LinkOptions& o) {
    if (o.demo && o.port) throw CliUsageError("--demo and --port exclude each other");
    if (o.port && o.port->empty()) throw CliUsageError("--port needs a device");
}

LinkSession::LinkSession(const LinkOptions& o, bool system, bool quiet) : quiet_(quiet) {
    CheckLinkOptions(o);
    // The program's folders; the current directory stays (file names on the
    // command line are relative to it) and the settings are not rewritten.
    sys_ = std::make_unique<TSysData1>("", false);
    sys_->SaveOnDestroy = false;
    TKorvanIniFile& ini = sys_->KorvanIniFile1;
    const TTransmitInfo& info = ini.TransmitInfo;
    // The settings' demo mode applies only when no --port was given.
    demo_ = o.demo || (!o.port && ini.DemoMode);
    // A reply time of 0 or less in the settings falls back to 1000 ms.
    timeout_ = o.timeout.value_or(info.AnsInterval > 0 ? info.AnsInterval : 1000);
    // A negative Retry in the settings counts as no repetitions.
    retry_ = o.retry.value_or(std::max(0, info.Retry));
    ini.SysMode = system;
    // The jobs take the reply time and repetitions from the settings.
    ini.TransmitInfo.AnsInterval = timeout_;
    ini.TransmitInfo.Retry = retry_;

    inverters_ = std::make_unique<TInverters1>(ui_);
    if (!demo_) {
        auto comm = std::make_unique<TCommVantel>();
        comm->SetLineSettings(vantel::LineSettingsFromTexts(info));
        comm->SetPortDevices(ini.PortDevice);
        if (o.port) {
            // A nonzero PortNumber selects that numbered port of the settings. Zero means the text
            // is used as a device path.
            if (const int n = TKorvanIniFile::PortNumber(*o.port))
                comm->SetPort(static_cast<std::uint8_t>(n));
            else
                comm->SetDevice(*o.port);
        }
        if (o.baud) comm->SetBaudRate(*o.baud);
        // Maps 5..8 data bits (IntIn guarantees the range) to 1..4 of TCommByteSize.
        if (o.bits) comm->SetbyteSize(static_cast<TCommByteSize>(*o.bits - 4));
        if (o.stop) comm->SetStopBits(*o.stop == 2 ? csb2 : csb1);
        static const TCommParityBits kParity[] = {cpbNone, cpbOdd, cpbEven};
        // The parity index from OneOf (0..2) picks the entry of kParity.
        if (o.parity) comm->SetParityBits(kParity[*o.parity]);
        // A plain pointer taken before ownership moves into the station set, for Open and the
        // failure messages.
        comm_ = comm.get();
        inverters_->SetComm(std::move(comm));
    }
    TKorvanTransmit& engine = inverters_->KorvanTransmit1();
    engine.Demo = demo_;
    if (demo_) engine.DemoSet = vantel::LoadDemoSet(*sys_);
    engine.TimeOut = timeout_;
    engine.Retry = retry_;
    engine.ProtcolChange = ProtocolAtExit(o, ini);
    NoteLinkInEffect({engine.ProtcolChange, retry_, timeout_});
    // Port failures arrive here. The progress line is cleared before printing, and portFailed_
    // makes Run end with PortFailed.
    inverters_->OnMessage = [this](const std::string& text) {
        ClearProgress();
        std::fprintf(stderr, "%s\n", WithOpenReason(text, comm_).c_str());
        portFailed_ = true;
    };
    progress_ = std::make_unique<ProgressLine>();

    // Cleared so that a Ctrl+C from an earlier session does not stop this one.
    g_interrupted.store(false);
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

LinkSession::~LinkSession() {
    ClearProgress();
    // The station set goes before the signals are restored, so a Ctrl+C during teardown still only
    // sets the flag.
    inverters_.reset();  // the engine stops, then the port closes
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

bool LinkSession::Open() {
    // Demo mode has no port, so there is nothing to open.
    if (demo_ || !comm_) return true;
    try {
        comm_->Open();
    } catch (const ECommError& e) {
        std::fprintf(stderr, "%s\n", PortOpenFailure(*comm_, e).c_str());
        return false;
    }
    return true;
}

bool LinkSession::Interrupted() { return g_interrupted.load(); }

void LinkSession::ClearProgress() {
    if (progress_) progress_->Clear();
}

LinkSession::TEnd LinkSession::Run(TJob& job, const std::function<int(const TDecision&)>& ask,
                                   const std::function<std::string()>& progress) {
    using namespace std::chrono_literals;
    TKorvanTransmit& engine = inverters_->KorvanTransmit1();
    // Starting a second in the past lets the first progress line appear after the first pump.
    auto last = std::chrono::steady_clock::now() - 1s;
    // A job that goes back to Idle (nothing accepted, nothing to do) has ended too.
    while (!job.Finished() && job.Phase() != TJob::TPhase::Idle) {
        if (job.NeedsDecision()) {
            ClearProgress();
            // The engine is suspended while a question is settled, when the question holds the
            // link. The loop then checks the job again.
            SettleDecisions(job, [&](bool hold) { engine.SetSuspend(hold); }, ask);
            continue;
        }
        if (g_interrupted.load()) {
            job.Cancel();
            ClearProgress();
            return TEnd::Interrupted;
        }
        if (portFailed_) {
            // The job hears of it through its link and ends with the port's
            // reason; one that does not is stopped here.
            ui_.ProcessPending();
            if (!job.Finished()) job.Cancel();
            ClearProgress();
            return TEnd::PortFailed;
        }
        // Waits at most 50 ms, or less once any end condition holds, so an interrupt or question
        // is seen quickly.
        ui_.ProcessUntil(
            [&] {
                return job.Finished() || job.Phase() == TJob::TPhase::Idle || job.NeedsDecision() || portFailed_ ||
                       g_interrupted.load();
            },
            50ms);
        const auto now = std::chrono::steady_clock::now();
        // Progress is redrawn at most every 100 ms, and only when not quiet and a progress
        // function was given.
        if (!quiet_ && progress && now - last >= 100ms && !job.Finished()) {
            progress_->Show(progress());
            last = now;
        }
    }
    ClearProgress();
    // Checked again because Ctrl+C may arrive in the same pump in which the job finished.
    return g_interrupted.load() ? TEnd::Interrupted : TEnd::Finished;
}

std::string PortOpenFailure(const TCommVantel& comm, const std::exception& e) {
    const std::string why = comm.LastOpenFailure();
    // The reason names the device itself; a refusal that is its own reason
    // (a line setting this system cannot do) gets the device in front.
    if (why.empty() || why == e.what()) return std::string(kOpenPortFailed) + "\n" + comm.DevicePath() + ": " + e.what();
    return std::string(kOpenPortFailed) + "\n" + e.what() + " - " + why;
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At a "\n\r" pair, trailing blanks are trimmed, ": " is added unless nothing came before,
        // and the blanks after the pair are skipped: "Timeout \n\r  Station 3" becomes "Timeout:
        // Station 3".
        if (text.compare(i, 2, "\n\r") == 0) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (!out.empty()) out += ": ";
            ++i;
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        } else if (text[i] == '\n' || text[i] == '\r') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CliMessage(const TDecision& question) {
    std::string text = question.Text;
    const std::string retry = vantel::kRetryQuestion;
    // Removes every occurrence of the retry question, not just the first.
    for (std::size_t at; (at = text.find(retry)) != std::string::npos;) text.erase(at, retry.size());
    // The line breaks that led up to the question go with it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return OneLine(text);
}

}  // namespace vantel::cli
