/*
 * Builds the transfer jobs' list of connected stations and tells whether a station already has an
 * editor open. A station's address is its index plus one, padded to two digits; the list titles
 * and the caption test both depend on that form.
 */
#include "jobs/TransferStations.h"

#include <cctype>
#include <cstdio>

#include "model/SysData1.h"

std::string StationAddress(int invNo) {
    char no[16];
    // Index 0 gives "01", and index 30 gives "31".
    std::snprintf(no, sizeof no, "%.2d", invNo + 1);
    return no;
}

std::vector<TTransferStation> TransferStations(TSysData1& sys) {
    std::vector<TTransferStation> out;
    const TConnectInfo& ci = sys.KorvanIniFile1.ConnectInfo;
    for (const TSysData1::TStationEntry& e : sys.ConnectedStations()) {
        const auto k = static_cast<std::size_t>(e.index);
        TTransferStation s;
        s.InvNo = e.index;
        s.Text = e.text;
        s.Title = StationAddress(e.index) + ":" +
                  sys.FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]) + " " + ci.Comment[k];
        out.push_back(std::move(s));
    }
    return out;
}

bool IsStationOpened(int invNo, const std::vector<std::string>& editorCaptions) {
    const std::string address = StationAddress(invNo);
    for (const std::string& caption : editorCaptions) {
        // Only the first two characters are compared, case-insensitively, so a caption "05:..."
        // matches station 4. Shorter captions are skipped.
        if (caption.size() < 2) continue;
        bool same = true;
        for (std::size_t i = 0; i < 2; ++i)
            same = same && std::tolower(static_cast<unsigned char>(caption[i])) ==
                               std::tolower(static_cast<unsigned char>(address[i]));
        if (same) return true;
    }
    return false;
}
