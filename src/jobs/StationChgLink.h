#pragma once
// The change dialog's individual read and write through the station set: a
// registered window handle receives WM_INV_RESPONSE and hands the result
// code to the dialog.
#include <functional>

#include "link/Inverters1.h"
#include "jobs/ParamChgLogic.h"

class TStationChgLink : public TChgLink {
public:
    TStationChgLink(TInverters1& inverters, std::function<void(int result)> onResponse,
                    std::function<void()> cancelRunningOperations);
    ~TStationChgLink() override;

    void ReadFunctionCode(int invNo, const std::string& commCode, int timeoutMs) override;
    void WriteFunctionCode(int invNo, const std::string& commCode, int value, int timeoutMs) override;
    bool ParamValue(int invNo, const std::string& code, int* value) override;
    void SetSuspend(bool on) override;
    void RequestPortClose() override;
    void CancelRunningOperations() override;
    TWindowHandle Handle() const { return handle_; }

private:
    TInverters1& inverters_;
    std::function<void(int)> onResponse_;
    std::function<void()> cancel_;
    TWindowHandle handle_ = 0;
};
