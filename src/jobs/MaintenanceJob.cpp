/*
 * Describes the maintenance page's fields through tables indexed by TMaintenanceField (monitor
 * item, caption, name) and turns item values into field texts. ApplyModel sets which fields are on
 * and the wear-part limits. Items, Redraw and LifeStatement read that state, so a new model takes
 * effect only after ApplyModel runs again. Redraw fills the text of each enabled field and empties
 * the others.
 */
#include "jobs/MaintenanceJob.h"

#include <cstdio>

#include "link/LineResults.h"
#include "model/KorvanSerFile.h"

namespace {

std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

int TMaintenanceJob::FieldItem(TMaintenanceField f) {
    // The items are listed in field order, so MntType reads item 23 and MntLifeCool item 48; f is
    // not range-checked.
    static const int items[kMaintenanceFields] = {23, 25, 20, 21, 22, 26, 46, 47, 48};
    return items[f];
}

const char* TMaintenanceJob::FieldCaption(TMaintenanceField f) {
    static const char* const captions[kMaintenanceFields] = {
        "Type", "ROM version", "Powered on time", "DC link voltage", "Motor temperature",
        "Communication error code", "DC capacitor", "Electrolytic capacitor on PCB", "Cooling fan life expectancy"};
    return captions[f];
}

const char* TMaintenanceJob::FieldName(TMaintenanceField f) {
    static const char* const names[kMaintenanceFields] = {"MntType",      "MntRomVer",   "MntDrvTime",
                                                          "MntMidVolt",   "MntMotorTemp", "MntRs485Err",
                                                          "MntLifeMain",  "MntLifePrint", "MntLifeCool"};
    return names[f];
}

void TMaintenanceJob::ApplyModel(const TKorvanSerFile* ser) {
    for (int f = 0; f < kMaintenanceFields; ++f) {
        const auto m = static_cast<TMaintenanceField>(f);
        // The type field is always on; with no series every field is on, else the series' SwM of
        // the field's item decides.
        on_[f] = m == MntType || !ser || ser->SwM(FieldItem(m));
    }
    // With no series the limits are 80 %, 65000 h and 25000 h.
    const int lifeMain = ser ? ser->LifeMain : 80;
    const int lifePrint = ser ? ser->LifePrint : 65000;
    const int lifeCool = ser ? ser->LifeCool : 25000;
    lifeMainLimit_ = lifeMain;
    lifePrintLimit_ = lifePrint;
    lifeCoolLimit_ = lifeCool;
    lifeMain_ = std::to_string(lifeMain) + "% Less than life expectancy";
    lifePrint_ = std::to_string(lifePrint) + "h More than life expectancy";
    lifeCool_ = std::to_string(lifeCool) + "h More than life expectancy";
}

namespace {
// "65 000": a blank between thousands from five digits on.
std::string Grouped(long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    // Only numbers of five digits or more are grouped: 4500 stays "4500", while 1234567 becomes "1
    // 234 567".
    if (digits.size() > 4)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), " ");
    return (v < 0 ? "-" : "") + digits;
}
}  // namespace

std::string TMaintenanceJob::LifeStatement(TMaintenanceField f, int raw) const {
    const int word = raw & 0xFFFF;
    if (f == MntLifeMain) {
        // The capacitor's capacity falls with age; its life ends below the limit.
        char value[32];
        std::snprintf(value, sizeof value, "%.1f", word / 10.0);
        // The item is in tenths of a percent and the limit in whole percent: raw 805 shows "80.5
        // %" and is within its life, since 805 >= 800.
        const bool within = word >= lifeMainLimit_ * 10;
        return std::string(value) + " %, expected life down to " + Grouped(lifeMainLimit_) + " %: " +
               (within ? "within its life" : "past its expected life");
    }
    if (f != MntLifePrint && f != MntLifeCool) return {};
    const int limit = f == MntLifePrint ? lifePrintLimit_ : lifeCoolLimit_;
    // Hours equal to the limit already count as past: 65000 of 65000 h is past its expected life.
    return Grouped(word) + " h of " + Grouped(limit) + " h expected life: " +
           (word < limit ? "within its life" : "past its expected life");
}

std::vector<int> TMaintenanceJob::Items() const {
    // Items 23 and 24 are read on every poll because the type field is always on and its name
    // needs both; each other item is read only when its field is on.
    std::vector<int> items = {23, 24};
    for (TMaintenanceField f : {MntRomVer, MntDrvTime, MntMidVolt, MntMotorTemp, MntRs485Err, MntLifeMain,
                                MntLifePrint, MntLifeCool})
        if (on_[f]) items.push_back(FieldItem(f));
    return items;
}

std::string TMaintenanceJob::CommErrorText(int code) {
    // Codes outside the refusal range, 0 among them, give an empty field.
    if (code < vantel::kFirstRefusalCode || code > vantel::kLastRefusalCode) return {};
    return vantel::LineResultText(code, vantel::TTextFamily::MaintenancePage);
}

void TMaintenanceJob::Redraw(const std::function<int(int)>& monitor,
                             const std::function<std::string(int, int, int)>& modelName) {
    auto word = [&](int item) { return monitor(item) & 0xFFFF; };
    for (int i = 0; i < kMaintenanceFields; ++i) {
        const auto f = static_cast<TMaintenanceField>(i);
        std::string& t = text_[f];
        if (!on_[f]) {
            t.clear();
            continue;
        }
        switch (f) {
            case MntType:
                // Type and capacity both zero count as nothing read yet, so no model name is asked
                // for.
                t = word(23) == 0 && word(24) == 0 ? std::string() : modelName(word(23), word(24), word(25));
                break;
            case MntRomVer: {
                char b[16];
                // "%.5u" pads with zeros to five digits, so 123 shows "00123".
                std::snprintf(b, sizeof b, "%.5u", static_cast<unsigned>(word(25)));
                t = b;
                break;
            }
            case MntDrvTime: t = Format("%5.0f", word(20)) + "h"; break;
            case MntMidVolt: t = Format("%5.0f", word(21)) + "V"; break;
            // Items 22 and 46 hold tenths, so 253 shows " 25.3deg.C".
            case MntMotorTemp: t = Format("%5.1f", word(22) / 10.0) + "deg.C"; break;
            case MntRs485Err: t = CommErrorText(word(26)); break;
            case MntLifeMain: t = Format("%5.1f", word(46) / 10.0) + "%"; break;
            case MntLifePrint: t = Format("%5.0f", word(47)) + "h"; break;
            case MntLifeCool: t = Format("%5.0f", word(48)) + "h"; break;
            default: break;
        }
    }
}

void TMaintenanceJob::Clear() {
    for (auto& t : text_) t.clear();
}
