#include "model/KorvanCfgFile.h"

#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/KorvanSerFile.h"
#include "model/ModelFiles.h"


namespace {

void ReadList(const TIniFile& ini, const char* section, std::vector<std::string>& list) {
    list.clear();
    for (std::size_t i = 0;; ++i) {
        std::string v = ini.ReadString(section, std::to_string(i), "Err");
        if (v == "Err") break;
        list.push_back(std::move(v));
    }
}

}  // namespace

bool TKorvanCfgFile::LoadCfg(std::uint16_t capacity, const TSerFileLookup& series) {
    const std::string found = vantel::FindModelFile(FileName, ".cfg");
    if (found.empty()) return false;
    TIniFile ini;
    if (!ini.Load(found)) return false;

    TManageInfo m;
    const char* mg = "Management";
    m.Title = ini.ReadString(mg, "Title", "Err");
    m.FileVer = ini.ReadInteger(mg, "FileVer", 0);
    m.InvType = static_cast<std::uint16_t>(ini.ReadHexInteger(mg, "InvType", 0));
    m.Capacity = static_cast<std::uint16_t>(ini.ReadInteger(mg, "Capacity", 0));
    m.RomVer = static_cast<std::uint16_t>(ini.ReadInteger(mg, "RomVer", 0));
    m.ParamNo = ini.ReadInteger(mg, "ParamNo", 0);

    // The motor-capacity codes of large inverters get the range of the
    // series file. The series file is fetched once, when the first such row
    // turns up; the first row is never rewritten.
    std::shared_ptr<const TKorvanSerFile> ser;
    bool serFetched = false;
    std::vector<std::string> rows;
    for (std::size_t i = 0;; ++i) {
        std::string row = ini.ReadString("ParamDefine", std::to_string(i), "Err");
        if (row == "Err") break;
        // The first row is taken as stored: the adjustment applies from the second row on.
        if (i > 0 && (row.find("P02") != std::string::npos || row.find("A11") != std::string::npos)) {
            std::vector<std::string> items = vantel::SplitCommaText(row);
            if (items.size() > riDispFormat && (items[riLinkCode] == "P02" || items[riLinkCode] == "A11")) {
                if (!serFetched) {
                    serFetched = true;
                    if (series) ser = series(m.InvType, m.Capacity, m.RomVer);
                }
                if (ser && ser->CapRange <= capacity) {
                    items[riMin] = std::to_string(ser->CapMin);
                    items[riMax] = std::to_string(ser->CapMax);
                    items[riDispFormat] = "1";
                    row = vantel::BuildCommaText(items);
                }
            }
        }
        rows.push_back(std::move(row));
    }

    FileName = found;
    ManageInfo = std::move(m);
    ParamDef = std::move(rows);
    rows_.clear();  // parsed when first asked for
    ReadList(ini, "Application", Application);
    ReadList(ini, "Word", Word);
    ReadList(ini, "UnWrite", UnWrite);
    ReadList(ini, "UnAllWrite", UnAllWrite);
    ReadList(ini, "AllParam", AllParam);
    return true;
}

void TKorvanCfgFile::Assign(const TKorvanCfgFile& source) {
    FileName = source.FileName;
    ManageInfo = source.ManageInfo;
    ParamDef = source.ParamDef;
    Application = source.Application;
    Word = source.Word;
    UnWrite = source.UnWrite;
    UnAllWrite = source.UnAllWrite;
    AllParam = source.AllParam;
}

std::vector<std::string> TKorvanCfgFile::RowItems(std::size_t row) const {
    if (row >= ParamDef.size()) return {};
    return Row(row).Items();
}

const TParamRow& TKorvanCfgFile::Row(std::size_t i) const {
    // ParamDef is open to its holders, so a row is checked against its text
    // on every access: a comparison is far cheaper than a split.
    if (rows_.size() != ParamDef.size()) rows_.resize(ParamDef.size());
    TParamRow& row = rows_[i];
    if (!row.Parsed || row.Source != ParamDef[i]) row.Assign(ParamDef[i]);
    return row;
}

void TKorvanCfgFile::SetRowItem(std::size_t i, std::size_t index, const std::string& value) {
    Row(i);
    rows_[i].SetItem(index, value);
    ParamDef[i] = rows_[i].Source;
}

void TKorvanCfgFile::AppendRowItem(const std::string& value) {
    const std::string suffix = "," + value;
    for (std::size_t i = 0; i < ParamDef.size(); ++i) {
        // Only rows parsed and current are kept parsed; the others parse
        // when asked for.
        const bool current = i < rows_.size() && rows_[i].Parsed && rows_[i].Source == ParamDef[i];
        ParamDef[i] += suffix;
        if (current) rows_[i].Assign(ParamDef[i]);
    }
}

std::string TKorvanCfgFile::RowCode(std::size_t row) const {
    if (row >= ParamDef.size()) return {};
    return ParamDef[row].substr(0, 3);
}

int TKorvanCfgFile::IndexOfCode(const std::string& code) const {
    if (code.size() != 3) return -1;
    for (std::size_t i = 0; i < ParamDef.size(); ++i)
        if (ParamDef[i].compare(0, 3, code) == 0) return static_cast<int>(i);
    return -1;
}
