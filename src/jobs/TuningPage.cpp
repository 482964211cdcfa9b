/*
 * Keeps the Autotuning page's state without a window: the motor data shown before and after a
 * tuning, the motor choice, the rotation and tuning item, and Timer4's pacing. Each time TimerDue
 * fires, MotorDataTick first shows the values read for the codes it returned on the previous tick,
 * then returns the codes to read next. StartClick runs its checks and questions through Ask. Only
 * when the confirmation's answer handler sets the shared go flag does the closing callback build a
 * TTuningRequest, stop Timer4 and run the dialog; on success ShowAfter fills the after column.
 * Values are formatted through each code's configuration row when cfg has one.
 */
#include "jobs/TuningPage.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "model/KorvanCfgFile.h"
#include "model/KorvanSerFile.h"
#include "model/ValueCodec.h"

namespace {

constexpr const char* kFailed = "Failed autotuning";
constexpr const char* kBreak = "\n\r";

// Compares byte by byte, ignoring case; texts of different lengths never match. The unsigned char
// cast keeps tolower defined for bytes above 127.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Column 14 of a code's row when it is a number, else 10000.
int WriteTimeOutOf(const TKorvanCfgFile* cfg, const std::string& code) {
    // Any missing piece falls back to 10000: no cfg, an unknown code, a row too short for the
    // column, or a column text that is empty or holds any non-digit (so "-5" or " 300" give
    // 10000).
    if (!cfg) return 10000;
    const int row = cfg->IndexOfCode(code);
    if (row < 0) return 10000;
    const auto items = cfg->RowItems(static_cast<std::size_t>(row));
    if (items.size() <= TKorvanCfgFile::riWriteTimeOut) return 10000;
    const std::string& t = items[TKorvanCfgFile::riWriteTimeOut];
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 10000;
    return std::stoi(t);
}

}  // namespace

// --- the page -------------------------------------------------------------------

const std::array<const char*, 5> TTuningPage::kProcedure = {
    "1)Select Drive", "2)Select direction of rotation", "3)Select tuning item", "4)Select motor 1/motor 2",
    "5)Click \"Start tuning\""};
const std::array<const char*, 3> TTuningPage::kRotationItems = {"By local command", "FWD", "REV"};
const std::array<const char*, 2> TTuningPage::kTuningItems = {"%R1, %X", "%R1, %X, no load current"};

// Index by TField: Codes(true)[NoLoadCurrent] is "P06" and Codes(false)[X1] is "A17". ShowAfter
// relies on NoLoadCurrent, R1 and X1 being the last three fields.
const std::array<const char*, TTuningPage::kFields>& TTuningPage::Codes(bool motor1) {
    static const std::array<const char*, kFields> m1 = {"P01", "P02", "P03", "P06", "P07", "P08"};
    static const std::array<const char*, kFields> m2 = {"A10", "A11", "A12", "A15", "A16", "A17"};
    return motor1 ? m1 : m2;
}

void TTuningPage::ApplyModel(const TKorvanCfgFile* cfg) {
    motor2Visible_ = cfg && cfg->AllParam.size() > 5 && !cfg->AllParam[5].empty();
    if (!motor2Visible_) motor1_ = true;
    Changed();
}

void TTuningPage::Clear() {
    for (auto& t : before_) t.clear();
    for (auto& t : after_) t.clear();
    changed_.fill(false);
    resultShown_ = false;
    Changed();
}

void TTuningPage::SelectMotor(bool motor1) {
    // Clearing readCodes_ makes the next MotorDataTick skip showing values that were read for the
    // other motor's codes. Setting last4_ to -1 makes the next TimerDue fire at once.
    motor1_ = motor1 || !motor2Visible_;
    readCodes_.clear();
    Clear();
    last4_ = -1;
}

void TTuningPage::SetTimerOn(bool on) {
    // Only a switch from off to on resets the pacing, so the first tick comes at once; repeated
    // calls with true keep the running interval.
    if (on && !timerOn_) last4_ = -1;
    timerOn_ = on;
}

bool TTuningPage::TimerDue(std::int64_t nowMs) {
    if (!timerOn_) return false;
    // With last4_ = 1000, a call at 2500 gives false (only 1500 have passed), and a call at 3000
    // gives true and sets last4_ to 3000.
    if (last4_ >= 0 && nowMs - last4_ < kMotorDataMs) return false;
    last4_ = nowMs;
    return true;
}

std::string TTuningPage::FormatCode(const std::string& code, int value, const TKorvanCfgFile* cfg,
                                    const TKorvanSerFile* ser) {
    // Without cfg or a row for the code the raw number is shown, e.g. 37 becomes "37".
    if (!cfg) return std::to_string(value);
    const int row = cfg->IndexOfCode(code);
    if (row < 0) return std::to_string(value);
    const TParamRow& r = cfg->Row(static_cast<std::size_t>(row));
    return vantel::FormatValue(value, r.DataType, false, r.Scale, r.DispFormat, ser) + r.ShownUnit();
}

std::vector<std::string> TTuningPage::MotorDataTick(const std::function<int(const std::string&)>& value,
                                                    const TKorvanCfgFile* cfg, const TKorvanSerFile* ser) {
    // While a tuning result is shown the "before" column keeps the values
    // from before the tuning; the reads go on, so the next start compares
    // with what the station holds then.
    if (!readCodes_.empty() && !resultShown_) {
        // readCodes_ still holds the codes returned by the previous tick, so value() gives what
        // those reads brought back.
        for (int f = 0; f < kFields; ++f)
            before_[static_cast<std::size_t>(f)] = FormatCode(readCodes_[static_cast<std::size_t>(f)],
                                                              value(readCodes_[static_cast<std::size_t>(f)]), cfg, ser);
        Changed();
    }
    // Replaced after the values are shown, so a motor change takes effect on the next tick.
    readCodes_.assign(Codes(motor1_).begin(), Codes(motor1_).end());
    return readCodes_;
}

std::string TTuningPage::ConfirmText(int rotation) {
    std::string t = std::string("Execute tuning") + kBreak + kBreak;
    t += rotation != 0 ? "Note1) Set to remote mode to give RUN command by remote mode."
                       : "Note1) Set to local mode to give RUN command by local mode.";
    t += kBreak;
    t += "Note2) Motor will rotate partially as RUN signal will be turned ON.";
    t += std::string(kBreak) + kBreak + "Do you want to start tuning? ";
    return t;
}

void TTuningPage::ShowAfter(const std::function<int(const std::string&)>& value, const TKorvanCfgFile* cfg,
                            const TKorvanSerFile* ser) {
    const auto& codes = Codes(motor1_);
    // after_ slots 0..2 match fields NoLoadCurrent..X1 (3..5). A changed mark compares the
    // formatted texts without regard to case.
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Without the no-load current item its field stays empty.
        if (i == 0 && tuneItem_ != 1) continue;
        const std::string code = codes[static_cast<std::size_t>(NoLoadCurrent + i)];
        after_[k] = FormatCode(code, value(code), cfg, ser);
        changed_[k] = !SameNoCase(after_[k], before_[static_cast<std::size_t>(NoLoadCurrent + i)]);
    }
    resultShown_ = true;
    Changed();
}

void TTuningPage::StartClick(TStart start, std::function<bool(const TTuningRequest&)> runDialog,
                             const std::function<int(const std::string&)>& value, const TKorvanCfgFile* cfg,
                             const TKorvanSerFile* ser, bool* busy) {
    ++beeps_;
    if (OnBeep) OnBeep();
    // Status bit 12 set means remote. A local-command rotation (0) needs it clear, FWD or REV need
    // it set; a mismatch ends with the warning and no dialog.
    const bool remote = start.Status & (1u << 12);
    if (remote == (rotation_ == 0)) {
        Ask({"Warning", "Remote/local inconsistency", TMsgButtons::OK, false});
        return;
    }
    // Both Ask callbacks capture a copy of this pointer. The answer handler sets it only after OK,
    // with a station chosen and, for FWD/REV, a link function set. The closing callback does
    // nothing unless it is set.
    auto go = std::make_shared<bool>(false);
    Ask({"Warning", ConfirmText(rotation_), TMsgButtons::OKCancel, false},
        [this, start, go](int answer) {
            if (answer != mrOK || start.InvNo < 0) return;
            // A remote run command needs a link function, so CmbLink entries 0 and 1 are refused
            // for FWD and REV.
            if (rotation_ != 0 && (start.LinkIndex == 0 || start.LinkIndex == 1)) {
                Ask({"Error", std::string(kFailed) + kBreak + "Set link function for operating.", TMsgButtons::OK,
                     false});
                return;
            }
            *go = true;
        },
        [this, start, go, runDialog, value, cfg, ser, busy] {
            if (!*go) return;
            for (auto& t : after_) t.clear();
            changed_.fill(false);
            if (resultShown_) {
                // The result of an earlier tuning was shown: this one starts
                // from what the station holds now.
                resultShown_ = false;
                if (!readCodes_.empty())
                    for (int f = 0; f < kFields; ++f)
                        before_[static_cast<std::size_t>(f)] =
                            FormatCode(readCodes_[static_cast<std::size_t>(f)],
                                       value(readCodes_[static_cast<std::size_t>(f)]), cfg, ser);
            }
            // Timer4 is held off while the modal dialog runs, so no motor data reads go out
            // alongside the tuning; it returns to its earlier state afterwards.
            const bool wasOn = timerOn_;
            timerOn_ = false;
            TTuningRequest r = start.Request;
            r.InvNo = start.InvNo;
            r.Rotation = rotation_;
            r.TuneItem = tuneItem_;
            r.IsMotor1 = motor1_;
            // The tuning request code's own write time-out from its configuration row, 10000 when
            // the row gives none.
            r.WriteTimeOut = WriteTimeOutOf(cfg, motor1_ ? "P04" : "A13");
            // busy stays set for the whole dialog and is cleared whether the dialog succeeded or
            // not.
            if (busy) *busy = true;
            Changed();
            // A missing runDialog counts as a failure: the after column stays empty.
            const bool ok = runDialog && runDialog(r);
            if (ok) ShowAfter(value, cfg, ser);
            if (busy) *busy = false;
            SetTimerOn(wasOn);
            Changed();
        });
}
