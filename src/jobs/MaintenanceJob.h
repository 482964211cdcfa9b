#pragma once
// The drive window's "Maintenance" page without the window: which monitor
// items a poll of the page reads, the field texts (identity, running hours,
// DC link voltage, motor temperature, the inverter's last RS-485 error, the
// life data of its wear parts) and the life-expectancy captions of the
// series. The drive job polls the items and hands the station's stored
// values over after each batch.
#include <array>
#include <functional>
#include <string>
#include <vector>

class TKorvanSerFile;

enum TMaintenanceField : int {
    MntType, MntRomVer, MntDrvTime, MntMidVolt, MntMotorTemp, MntRs485Err, MntLifeMain, MntLifePrint, MntLifeCool,
    kMaintenanceFields
};

class TMaintenanceJob {
public:
    // The monitor item of a field (MntType: 23, with 24 and 25 for the name).
    static int FieldItem(TMaintenanceField f);
    static const char* FieldCaption(TMaintenanceField f);
    static const char* FieldName(TMaintenanceField f);

    // Label switches and life captions from the series of the station's model
    // (nullptr: every label enabled, the default limits).
    void ApplyModel(const TKorvanSerFile* ser);
    // The reads of one poll of the page, in order.
    std::vector<int> Items() const;
    // Field texts from the station's stored item values; modelName gives the
    // display name of (type, capacity, ROM version).
    void Redraw(const std::function<int(int item)>& monitor,
                const std::function<std::string(int type, int capacity, int rom)>& modelName);
    void Clear();

    const std::string& FieldText(TMaintenanceField f) const { return text_[f]; }
    bool LabelEnabled(TMaintenanceField f) const { return on_[f]; }
    // "80% Less than life expectancy", "65000h More than life expectancy", ...
    const std::string& LblLifeMain() const { return lifeMain_; }
    const std::string& LblLifePrint() const { return lifePrint_; }
    const std::string& LblLifeCool() const { return lifeCool_; }

    // A wear part's life data (MntLifeMain, MntLifePrint, MntLifeCool) in
    // plain words, from its item's raw value and the series' limit:
    // "247 h of 65 000 h expected life: within its life", or "past its
    // expected life" once the hours reach the limit (the DC capacitor: its
    // capacity in % against the least it may fall to). Empty for any other
    // field.
    std::string LifeStatement(TMaintenanceField f, int raw) const;

    // The text of a communication error code the inverter recorded (item 26);
    // empty for any value that is no error code.
    static std::string CommErrorText(int code);

    TMaintenanceJob() { ApplyModel(nullptr); }

private:
    std::array<std::string, kMaintenanceFields> text_;
    std::array<bool, kMaintenanceFields> on_{};
    std::string lifeMain_, lifePrint_, lifeCool_;
    int lifeMainLimit_ = 0, lifePrintLimit_ = 0, lifeCoolLimit_ = 0;
};
