/*
 * Holds one parameter set in memory: it loads or takes the configuration table (Cfg) and the data
 * lines (Dat), drops definition rows that have no data line, and composes the grid rows the
 * windows show. Opening a file, binding read data and changing the definition all replace Cfg and
 * Dat, then prune, recount ParamNo, append the change-mark item and refill the grid. Value lookups
 * go through two maps over the data lines, marked stale by lookupValid_ whenever the lines are
 * replaced and rebuilt on the next use. A fill builds the range/group filter, refreshes the lookup
 * and the series-file text lists, then composes each definition row; grid row 0 is always the
 * header.
 */
#include "model/ParamEditorCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/CommaText.h"
#include "model/IniFile.h"
#include "model/KorvanSerFile.h"
#include "model/SysData1.h"

using namespace vantel;

const std::array<const char*, TParamEditorCore::colCount> TParamEditorCore::kGridHeader = {
    "Edit", "Code", "Name", "Setting range", "Default", "Data", "Change"};
const std::array<const char*, 3> TParamEditorCore::kRangeNames = {
    "All parameters", "By index", "Changed from default"};
const std::array<const char*, 9> TParamEditorCore::kGroupNames = {
    "F:Fundamental functions", "E:Extension terminal functions", "C:Frequency control functions",
    "P:Motor 1", "H:High performance functions", "A:Motor 2", "o:Option functions",
    "u:Manufacture use", "n:N/A"};
const std::array<const char*, 10> TParamEditorCore::kGroupNamesA = {
    "F:Fundamental functions", "E:Extension terminal functions", "C:Frequency control functions",
    "P:Motor 1", "H:High performance functions", "A:Motor 2", "o:Option functions",
    "U:Manufacture use", "u:Manufacture use", "n:N/A"};
const std::array<const char*, 9> TParamEditorCore::kIndexNames = {
    "Frequency", "Voltage", "Time", "Sequence", "Control", "Motor parameter",
    "Pattern operation", "Keypad", "Option"};

namespace {
// Copies kGridHeader into a row; the grid and the printed rows always start with it.
TParamEditorCore::TGridRow HeaderRow() {
    TParamEditorCore::TGridRow row;
    for (int c = 0; c < TParamEditorCore::colCount; ++c) row[c] = TParamEditorCore::kGridHeader[c];
    return row;
}
}  // namespace

// The grid starts as the header row alone, so the data-row loops can always start at 1.
TParamEditorCore::TParamEditorCore(TSysData1* sys) : sys_(sys), grid_(1, HeaderRow()) {}

// With no module given, the process-wide SysData1 is used; callers still check for null, since
// that can be null too.
TSysData1* TParamEditorCore::Sys() const { return sys_ ? sys_ : SysData1; }

// Keyed by the current set's InvType, Capacity and RomVer, so the result follows Dat after every
// load.
std::shared_ptr<const TKorvanSerFile> TParamEditorCore::SerFile() {
    TSysData1* sys = Sys();
    if (!sys) return nullptr;
    const TManagement& m = Dat.Management;
    return sys->GetSerFile(m.InvType, m.Capacity, m.RomVer);
}

TSerFileLookup TParamEditorCore::SerLookup() const {
    TSysData1* sys = Sys();
    return sys ? sys->SerFileLookup() : TSerFileLookup();
}

std::string TParamEditorCore::ModelDisplayName() {
    TSysData1* sys = Sys();
    if (!sys) return std::string();
    const TManagement& m = Dat.Management;
    return sys->FormatInvTypeName(m.InvType, m.Capacity, m.RomVer);
}

// ---------------------------------------------------------------- opening

namespace {
// The definition in use is the ROM-specific file itself (its name has a "_"
// and no fallback was taken). Only the file-name part is looked at, as the
// fallbacks do, so a folder with "_" in its name changes nothing.
bool IsExactRomDefinition(const std::string& path, const std::string& loaded) {
    return ExtractFileName(path).find('_') != std::string::npos && EqualsNoCase(loaded, path);
}
}  // namespace

// RowComplete counts this item, so it must be appended before any fill or the fill stops with a
// configuration error.
void TParamEditorCore::AppendChangeItems() { Cfg.AppendRowItem("0"); }

// Pruning comes before the counts so that ParamNo reflects the pruned table, and the change item
// comes before the fill for RowComplete.
void TParamEditorCore::FinishLoad(TUserMessage* message) {
    PruneDefinition();
    Cfg.ManageInfo.ParamNo = static_cast<std::int32_t>(Cfg.ParamDef.size());
    Dat.Management.ParamNo = static_cast<std::int32_t>(Dat.Parameter.size());
    AppendChangeItems();
    FillParameterGrid(message);
}

namespace {
// A null message simply drops the text; every caller may pass nullptr.
void Tell(TUserMessage* message, std::string text, const char* caption) {
    if (message) *message = {std::move(text), caption};
}
const char* const kCfgMissing = "Parameter configuration file does not exist";
}  // namespace

// The flags are reset before loading, so even a failed open leaves Saved true and StationNo -1,
// while Dat and Cfg stay as they were until both files have loaded into locals.
TParamEditorCore::TOpenResult TParamEditorCore::OpenParameterFile(const std::string& fileName,
                                                                  TUserMessage* message) {
    Saved = true;
    IsStandardDefinition = true;
    StationNo = -1;
    TKorvanDatFile dat;
    dat.FileName = fileName;
    if (!dat.LoadDat()) {
        Tell(message, fileName + " does not exist", "Warning");
        return TOpenResult::DataMissing;
    }
    // The configuration name comes from the file: only a bare name is joined
    // to a definition folder, so a data file cannot point anywhere else.
    if (!IsBareFileName(dat.Management.CfgFile)) {
        Tell(message, kCfgMissing, "Warning");
        return TOpenResult::CfgNameInvalid;
    }
    TSysData1* sys = Sys();
    TKorvanCfgFile cfg;
    cfg.FileName = sys ? sys->ModelFile(dat.Management.CfgFile) : dat.Management.CfgFile;
    // The name is taken before LoadCfg, which can move FileName to a fallback; comparing both
    // afterwards tells whether a fallback was used.
    const std::string path = cfg.FileName;
    if (!cfg.LoadCfg(dat.Management.Capacity, SerLookup())) {
        Tell(message, kCfgMissing, "Warning");
        return TOpenResult::CfgMissing;
    }
    Dat = std::move(dat);
    Cfg = std::move(cfg);
    StandardCfgName = path;
    // Example: a request for "X_12.cfg" that loads "X_12.cfg" is the exact ROM definition (not
    // standard); one that loads "X.cfg" by fallback stays standard.
    IsStandardDefinition = !IsExactRomDefinition(path, Cfg.FileName);
    // Dat was replaced, so the maps built for the old lines must not be used.
    lookupValid_ = false;
    FinishLoad(message);
    return TOpenResult::Ok;
}

void TParamEditorCore::BindToReadData(const TKorvanCfgFile& cfg, const TKorvanDatFile& dat,
                                      TUserMessage* message) {
    // A set read from a station always counts as using the standard definition.
    IsStandardDefinition = true;
    Cfg = cfg;
    Dat = dat;
    StandardCfgName = Cfg.FileName;
    lookupValid_ = false;
    FinishLoad(message);
}

bool TParamEditorCore::ChangeParameterDefinition(const std::string& newName, bool standard,
                                                 TUserMessage* message) {
    TKorvanCfgFile cfg;
    if (standard) {
        cfg.FileName = StandardCfgName;
    } else {
        if (!IsBareFileName(newName)) {
            Tell(message, kCfgMissing, "Warning");
            return false;
        }
        TSysData1* sys = Sys();
        cfg.FileName = sys ? sys->ModelFile(newName) : newName;
    }
    const std::string path = cfg.FileName;
    // A definition that cannot be loaded changes nothing: keeping the old
    // table but naming the new file would save a set that no longer opens.
    if (!cfg.LoadCfg(Dat.Management.Capacity, SerLookup())) {
        Tell(message, kCfgMissing, "Warning");
        return false;
    }
    // The lookup is rebuilt over the old lines, so the loop below reads the values the set holds
    // now. Example: old line "F01,5" and new rows F01 and F02 give "F01,5" and "F02,0".
    RebuildLookup();
    // New data lines in the order of the new rows; values of shared codes are
    // kept, the others are 0.
    std::vector<std::string> lines;
    lines.reserve(cfg.ParamDef.size());
    for (std::size_t i = 0; i < cfg.ParamDef.size(); ++i) {
        const std::string& code = cfg.Row(i).Code;
        lines.push_back(code + "," + std::to_string(LookupData(code)));
    }
    // A definition the user chose by name never counts as standard.
    IsStandardDefinition = standard ? !IsExactRomDefinition(path, cfg.FileName) : false;
    Cfg = std::move(cfg);
    AppendChangeItems();
    Dat.Management.CfgFile = newName;
    Dat.Parameter = std::move(lines);
    lookupValid_ = false;
    // The new lines come from the new rows, so pruning normally keeps every row; it also refreshes
    // definedRows_ for comparisons.
    PruneDefinition();
    Cfg.ManageInfo.ParamNo = static_cast<std::int32_t>(Cfg.ParamDef.size());
    Dat.Management.ParamNo = static_cast<std::int32_t>(Dat.Parameter.size());
    Saved = false;
    FillParameterGrid(message);
    return true;
}

// Example: data lines "F01,5" and "E02,1" keep a row "F01,..." and drop a row "C03,...".
void TParamEditorCore::PruneDefinition() {
    // A row stays when "@" + its first three characters occurs in the data
    // lines joined as "@" + line: i.e. when some line begins with them.
    std::unordered_map<std::string, bool> prefixes;
    // Three-character keys without "@" are answered from this set; other keys fall back to a
    // joined text built once, on first need.
    prefixes.reserve(Dat.Parameter.size() * 2);
    for (const std::string& line : Dat.Parameter)
        if (line.size() >= 3) prefixes.emplace(line.substr(0, 3), true);
    std::string joined;  // only for rows shorter than three characters
    auto occurs = [&](const std::string& key) {
        if (key.size() == 3 && key.find('@') == std::string::npos) return prefixes.count(key) > 0;
        if (joined.empty())
            for (const std::string& line : Dat.Parameter) joined += "@" + line;
        return joined.find("@" + key) != std::string::npos;
    };
    // The rows as they were before pruning, kept for ComparisonCfg.
    definedRows_ = Cfg.ParamDef;
    std::vector<std::string> kept;
    kept.reserve(Cfg.ParamDef.size());
    for (std::string& row : Cfg.ParamDef)
        if (occurs(row.substr(0, 3))) kept.push_back(std::move(row));
    Cfg.ParamDef = std::move(kept);
}

TKorvanCfgFile TParamEditorCore::ComparisonCfg() const {
    TKorvanCfgFile cfg = Cfg;
    // Before any pruning, definedRows_ is empty and the table is used as it stands.
    if (!definedRows_.empty()) cfg.ParamDef = definedRows_;
    return cfg;
}

// ---------------------------------------------------------------- lookup

void TParamEditorCore::RebuildLookup() {
    byPrefix_.clear();
    byCodeField_.clear();
    byPrefix_.reserve(Dat.Parameter.size() * 2);
    byCodeField_.reserve(Dat.Parameter.size() * 2);
    for (std::size_t i = 0; i < Dat.Parameter.size(); ++i) {
        const std::string& line = Dat.Parameter[i];
        // emplace keeps the first line for a repeated key, so both maps point at the first line
        // that carries a code.
        if (line.size() >= 3) byPrefix_.emplace(line.substr(0, 3), i);
        // The code field runs to the first ",", or is the whole line when it has none.
        byCodeField_.emplace(line.substr(0, line.find(',')), i);
    }
    lookupValid_ = true;
}

int TParamEditorCore::LookupData(std::string_view code) {
    if (!lookupValid_) RebuildLookup();
    // The value follows the code and one separator character and runs to the
    // end of the line ("@" ends it, as in the lines joined with "@").
    auto valueAfter = [&](std::size_t line, std::size_t skip) -> int {
        std::string_view text;
        const std::string& l = Dat.Parameter[line];
        // Example: line "F01,5" with skip 3 leaves "5".
        if (l.size() > skip) {
            text = std::string_view(l).substr(skip + 1);
        } else if (l.size() == skip && line + 1 < Dat.Parameter.size()) {
            text = Dat.Parameter[line + 1];  // the separator skipped was the "@"
        }
        return ItemInt(text.substr(0, text.find('@')));
    };
    // Well-formed codes are three characters and are answered from the prefix map without joining
    // the lines.
    if (code.size() == 3 && code.find('@') == std::string_view::npos) {
        auto it = byPrefix_.find(std::string(code));
        return it == byPrefix_.end() ? 0 : valueAfter(it->second, 3);
    }
    if (code.empty()) return 0;
    // Other code lengths (never in well-formed files): search the joined
    // text as it is.
    std::string joined;
    for (const std::string& line : Dat.Parameter) joined += line + "@";
    // This finds the first occurrence anywhere in the text, not only at a line start. Example:
    // code "E1" in "E1,4@" gives start 3, end 4, value "4".
    const std::size_t pos = joined.find(code);
    if (pos == std::string::npos) return 0;
    std::size_t start = pos + code.size() + 1;
    // A match at the very end leaves no room for a separator; the value is then 0.
    if (start > joined.size()) return 0;
    const std::size_t end = joined.find('@', start);
    return ItemInt(std::string_view(joined).substr(start, end == std::string::npos ? std::string::npos : end - start));
}

bool TParamEditorCore::SetData(std::string_view code, int value) {
    if (!lookupValid_) RebuildLookup();
    auto it = byCodeField_.find(std::string(code));
    if (it == byCodeField_.end()) return false;
    std::string& line = Dat.Parameter[it->second];
    const std::string old3 = line.substr(0, 3);
    // The whole line is rewritten, so any fields after the value are dropped.
    line = std::string(code) + "," + std::to_string(value);
    // Only the prefix map is keyed by the first three characters; the code-field key stays the
    // same, so the lookup stays current otherwise.
    if (line.substr(0, 3) != old3) lookupValid_ = false;
    const int row = FindGridRow(code);
    // A code not shown in the grid gives -1 and marks nothing; row 0, the header, is never marked.
    if (row > 0) grid_[row][colChange] = "1";
    return true;
}

// ---------------------------------------------------------------- filter

void TParamEditorCore::TEntryMatcher::Add(std::string_view entry) {
    // A one-character entry stands for a whole group and matches every code beginning with it;
    // empty entries are ignored.
    if (entry.size() == 1)
        firstChar[static_cast<unsigned char>(entry[0])] = true;
    else if (entry.size() > 1)
        codes.emplace_back(entry);
}

bool TParamEditorCore::TEntryMatcher::Matches(std::string_view code) const {
    if (!code.empty() && firstChar[static_cast<unsigned char>(code[0])]) return true;
    // binary_search needs codes sorted, which PrepareFilter and ComposePrintRows do after adding.
    return std::binary_search(codes.begin(), codes.end(), code,
                              [](auto&& a, auto&& b) { return std::string_view(a) < std::string_view(b); });
}

// Example: lines "F", "" and "E01,E02" join to "F,E01,E02" and give three entries.
std::vector<std::string> TParamEditorCore::AllParamEntries() const {
    // The non-empty group lines joined with "," and split as one list.
    std::string joined;
    for (const std::string& line : Cfg.AllParam) {
        if (line.empty()) continue;
        if (!joined.empty()) joined += ",";
        joined += line;
    }
    return SplitCommaText(joined);
}

void TParamEditorCore::PrepareFilter() {
    filter_ = TEntryMatcher();
    if (range_ == rangeAll) {
        // "All parameters" admits every code of every group line.
        for (const std::string& e : AllParamEntries()) filter_.Add(e);
    } else if (range_ == rangeIndex) {
        const std::string text = GroupText();
        // The chosen group's text is matched against kIndexNames to pick the Word line of that
        // index.
        int k = 9;
        for (int i = 0; i < 9; ++i)
            if (text == kIndexNames[i]) { k = i; break; }
        if (k < static_cast<int>(Cfg.Word.size()))
            for (const std::string& e : SplitCommaText(Cfg.Word[k])) filter_.Add(e);
    }
    // Long entry lists are matched through a sorted vector.
    std::sort(filter_.codes.begin(), filter_.codes.end());
    filter_.codes.erase(std::unique(filter_.codes.begin(), filter_.codes.end()), filter_.codes.end());
}

bool TParamEditorCore::ShowPrepared(std::string_view code, int def, int data, int type) const {
    // Without system mode, codes beginning with "u" or "n" are hidden in every range.
    if (!SysMode && !code.empty() && (code[0] == 'u' || code[0] == 'n')) return false;
    if (range_ == rangeChanged) {
        // Data of type 1 passes through SignExtend16 before it is compared with the default.
        const int d = type == 1 ? SignExtend16(data) : data;
        return d != def;
    }
    return filter_.Matches(code);
}

bool TParamEditorCore::ShowRow(std::string_view code, int defaultValue, int data, int dataType) {
    // The filter is rebuilt on each call; the fill builds it once and calls ShowPrepared per row
    // instead.
    PrepareFilter();
    return ShowPrepared(code, defaultValue, data, dataType);
}

// ---------------------------------------------------------------- selectors

bool TParamEditorCore::IsAModel() const {
    // The file name is lowered, so "A." and "A_" count too; the folder part is not looked at.
    const std::string name = ToLowerAscii(ExtractFileName(Cfg.FileName));
    return name.find("a.") != std::string::npos || name.find("a_") != std::string::npos;
}

std::vector<std::string> TParamEditorCore::BuildGroupItems() const {
    std::vector<std::string> items;
    if (range_ == rangeAll) {
        const bool a = IsAModel();
        // Example: a standard model lists groups 0..6 (F to o), system mode adds u and n; an "a"
        // model adds U as item 7. A group whose AllParam line is empty is left out.
        const int n = (a ? 8 : 7) + (SysMode ? 2 : 0);
        for (int i = 0; i < n; ++i)
            if (i < static_cast<int>(Cfg.AllParam.size()) && !Cfg.AllParam[i].empty())
                items.emplace_back(a ? kGroupNamesA[i] : kGroupNames[i]);
    } else if (range_ == rangeIndex) {
        for (int k = 0; k < 9; ++k)
            if (k < static_cast<int>(Cfg.Word.size()) && !Cfg.Word[k].empty())
                items.emplace_back(kIndexNames[k]);
    }
    return items;
}

std::string TParamEditorCore::GroupText() const {
    // No selection, or an index past the list, gives "".
    if (groupIndex_ < 0 || groupIndex_ >= static_cast<int>(groupItems_.size())) return std::string();
    return groupItems_[groupIndex_];
}

std::string TParamEditorCore::UpdatingStatusText() const {
    // The clamp keeps the index inside kRangeNames whatever range_ holds.
    const int r = std::clamp(range_, 0, 2);
    return std::string(kRangeNames[r]) + ":" + GroupText() + "Updating display by ...";
}

void TParamEditorCore::SetRange(int range, TUserMessage* message) {
    range_ = std::clamp(range, 0, 2);
    groupItems_ = BuildGroupItems();
    groupIndex_ = groupItems_.empty() ? -1 : 0;
    FillParameterGrid(message);
}

int TParamEditorCore::SetGroupIndex(int index, TUserMessage* message) {
    // An index off the list clears the selection (-1), so GroupText gives "" and the index filter
    // admits nothing.
    groupIndex_ = (index >= 0 && index < static_cast<int>(groupItems_.size())) ? index : -1;
    if (range_ != rangeAll) {
        FillParameterGrid(message);
        return -1;
    }
    // "All parameters" is not filtered by group: the selector jumps to the
    // first row of the group.
    const std::string text = GroupText();
    // Example: "P:Motor 1" jumps to the first grid row whose code begins with "P"; with no such
    // row the result is 1.
    if (!text.empty())
        for (std::size_t r = 1; r < grid_.size(); ++r)
            if (!grid_[r][colCode].empty() && grid_[r][colCode][0] == text[0])
                return static_cast<int>(r);
    return 1;
}

// ---------------------------------------------------------------- grid

const std::vector<std::string>* TParamEditorCore::TextList(int dispFormat) {
    // Each display format is split once per held series file; the map is cleared when the file is
    // taken again. Element pointers of an unordered_map survive rehashing, so earlier results stay
    // valid until then.
    auto it = lists_.find(dispFormat);
    if (it == lists_.end())
        it = lists_.emplace(dispFormat, SplitTextList(listSer_.get(), dispFormat)).first;
    return &it->second;
}

std::string TParamEditorCore::FormatValue(std::int64_t raw, int dataType, bool rangeMode, int scale,
                                          int dispFormat) {
    // Takes the series file afresh on each call, not the one held for a fill.
    return vantel::FormatValue(raw, dataType, rangeMode, scale, dispFormat, SerFile().get());
}

vantel::TTextListFn TParamEditorCore::ListFn() {
    // The function captures this, so it must not be called after the core is gone.
    return [this](int n) { return TextList(n); };
}

bool TParamEditorCore::ComposeRow(const TParamRow& row, TGridRow& out, const vantel::TTextListFn& lists,
                                  const TEntryMatcher* printBase) {
    const std::string& code = row.Code;
    const int data = LookupData(code);
    // With a print base only that list decides; otherwise the range, group and system-mode rules
    // apply.
    if (printBase ? !printBase->Matches(code)
                  : !ShowPrepared(code, row.Default, data, row.DataType))
        return false;
    const bool changedView = !printBase && range_ == rangeChanged;
    out[colCode] = code;
    out[colName] = row.Name;
    out[colRange] = RangeCellText(row, lists);
    out[colDefault] = ValueCellText(row.Default, row, lists);
    out[colData] = ValueCellText(data, row, lists);
    // Every cell of out is written below, so a reused row carries nothing over from the previous
    // one.
    out[colChange] = row.Changed;
    if (row.DefaultKind == 1) {
        // Only rows with DefaultKind 1 compare data with the default; the others show DefaultText
        // in the default column.
        out[colEdit] = DiffersFromDefault(data, row) ? "*" : "";
    } else {
        out[colEdit] = changedView ? " " : "";
        out[colDefault] = row.DefaultText;
    }
    return true;
}

void TParamEditorCore::StartComposing() {
    // Rebuilt unconditionally, since the lines may have changed without the flag being cleared.
    RebuildLookup();
    // The series file's lists are split once per fill; the file is held for
    // the fill, whatever the cache does meanwhile.
    listSer_ = SerFile();
    lists_.clear();
}

namespace {
// A row the grid can show has items 0..16 (the change mark included).
bool RowComplete(const TParamRow& row) { return row.ItemCount() > TKorvanCfgFile::riChanged; }
const char* const kCfgError = "Parameter configuration file error";
}  // namespace

bool TParamEditorCore::FillParameterGrid(TUserMessage* message) {
    // In "All parameters" each fill rebuilds the group list and selects item 0 again.
    if (range_ == rangeAll) {
        groupItems_ = BuildGroupItems();
        groupIndex_ = groupItems_.empty() ? -1 : 0;
    }
    // Pruning, filter and lookup must be current before any row is composed, hence this order.
    grid_.assign(1, HeaderRow());
    PrepareFilter();
    StartComposing();
    const vantel::TTextListFn lists = ListFn();
    grid_.reserve(Cfg.ParamDef.size() + 1);
    TGridRow out;
    for (std::size_t i = 0; i < Cfg.ParamDef.size(); ++i) {
        const TParamRow& row = Cfg.Row(i);
        if (!RowComplete(row)) {
            Tell(message, kCfgError, "Error");
            // The fill stops at the first short row; the header and the rows composed before it
            // stay in the grid.
            return false;
        }
        if (ComposeRow(row, out, lists)) grid_.push_back(out);
    }
    return true;
}

std::vector<TParamEditorCore::TGridRow> TParamEditorCore::ComposePrintRows(bool* ok, TUserMessage* message) {
    if (ok) *ok = true;
    std::vector<TGridRow> rows(1, HeaderRow());
    std::vector<std::string> entries = AllParamEntries();
    // The last two entries are the manufacturer groups; with fewer than two entries nothing is
    // left and only the header is printed.
    if (!SysMode) entries.resize(entries.size() >= 2 ? entries.size() - 2 : 0);
    TEntryMatcher base;
    for (const std::string& e : entries) base.Add(e);
    // Duplicates are left in; binary_search still finds them.
    std::sort(base.codes.begin(), base.codes.end());
    StartComposing();
    const vantel::TTextListFn lists = ListFn();
    TGridRow out;
    for (std::size_t i = 0; i < Cfg.ParamDef.size(); ++i) {
        const TParamRow& row = Cfg.Row(i);
        if (!RowComplete(row)) {
            Tell(message, kCfgError, "Error");
            if (ok) *ok = false;
            break;
        }
        if (ComposeRow(row, out, lists, &base)) rows.push_back(out);
    }
    return rows;
}

int TParamEditorCore::FindGridRow(std::string_view code) const {
    for (std::size_t r = 1; r < grid_.size(); ++r)
        if (grid_[r][colCode] == code) return static_cast<int>(r);
    return -1;
}

int TParamEditorCore::FindDefinitionRow(std::string_view code) const {
    for (std::size_t i = 0; i < Cfg.ParamDef.size(); ++i) {
        const TParamRow& row = Cfg.Row(i);
        // Empty rows (no items) are passed over.
        if (row.ItemCount() > 0 && row.Code == code) return static_cast<int>(i);
    }
    return -1;
}

bool TParamEditorCore::UpdateRow(std::string_view code, int row) {
    const int d = FindDefinitionRow(code);
    if (d < 0) return false;
    const TParamRow& def = Cfg.Row(static_cast<std::size_t>(d));
    if (!RowComplete(def)) return false;
    // The set counts as changed even when the grid row is off the grid and nothing is redrawn.
    Saved = false;
    if (row <= 0 || row >= static_cast<int>(grid_.size())) return true;
    const int data = LookupData(code);
    TGridRow& g = grid_[row];
    listSer_ = SerFile();
    lists_.clear();
    // The lists are taken afresh here, since this can run long after the last fill.
    g[colData] = PlainValueCellText(data, def, ListFn());
    if (def.DefaultKind != 1) {
        g[colEdit].clear();
        g[colDefault] = def.DefaultText;
        // Rows without a default compare clear their change mark in the grid.
        g[colChange] = "0";
    } else {
        g[colEdit] = DiffersFromDefault(data, def) ? "*" : "";
    }
    return true;
}

// ---------------------------------------------------------------- change marks, saving

void TParamEditorCore::ResetChangeMarks() {
    // Needs the change item appended by AppendChangeItems to exist in each row.
    for (std::size_t i = 0; i < Cfg.ParamDef.size(); ++i) Cfg.SetRowItem(i, TKorvanCfgFile::riChanged, "0");
}

void TParamEditorCore::MarkDefinitionChanged(int row) {
    if (row >= 0 && row < static_cast<int>(Cfg.ParamDef.size()))
        Cfg.SetRowItem(static_cast<std::size_t>(row), TKorvanCfgFile::riChanged, "1");
}

bool TParamEditorCore::SaveDataFile(const std::string& fileName, std::string* error,
                                    TUserMessage* message) {
    StationNo = -1;
    const std::string before = Dat.FileName;
    Dat.FileName = fileName;
    if (!Dat.SaveDat()) {
        // On failure the set keeps naming the file it came from.
        Dat.FileName = before;
        if (error) *error = Dat.LastError();
        return false;
    }
    Saved = true;
    ResetChangeMarks();
    // The grid's change column is cleared before the refill composes the rows again.
    for (std::size_t r = 1; r < grid_.size(); ++r) grid_[r][colChange].clear();
    FillParameterGrid(message);
    return true;
}

std::string TParamEditorCore::ExportText() const {
    std::string out;
    // Only the six shown columns go out; the hidden change mark never does. The header row is
    // exported too.
    std::vector<std::string> items(colChange);
    for (const TGridRow& row : grid_) {
        for (int c = 0; c < colChange; ++c) items[c] = row[c];
        out += BuildCommaText(items);
        out += "\r\n";
    }
    return out;
}

std::string TParamEditorCore::GridAsTabText() const {
    std::string out;
    for (const TGridRow& row : grid_) {
        for (int c = 0; c < colChange; ++c) {
            if (c) out += '\t';
            out += row[c];
        }
        out += '\n';
    }
    return out;
}

bool TParamEditorCore::ExportTextFile(const std::string& fileName, std::string* error) const {
    return WriteFileAtomic(fileName, ExportText(), error);
}

bool TParamEditorCore::IsTextExportName(const std::string& fileName) {
    // Only the file-name part is looked at, so a dot in a folder name does not count. Example:
    // "list.CSV" gives true, "list" gives false.
    const std::string name = ExtractFileName(fileName);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = ToLowerAscii(name.substr(dot));
    return ext == ".txt" || ext == ".csv";
}

std::vector<std::string> TParamEditorCore::ListedCodes() const {
    std::vector<std::string> codes;
    // Row 0 is the header, so the codes number one less than the grid rows.
    codes.reserve(grid_.empty() ? 0 : grid_.size() - 1);
    for (std::size_t r = 1; r < grid_.size(); ++r) codes.push_back(grid_[r][colCode]);
    return codes;
}

std::string TParamEditorCore::CodeAt(int row) const {
    return row > 0 && row < static_cast<int>(grid_.size()) ? grid_[static_cast<std::size_t>(row)][colCode]
                                                           : std::string();
}

void TParamEditorCore::SetComparisonRows(const std::vector<vantel::TCompareRow>& rows) {
    compareRows_.clear();
    compareRows_.reserve(rows.size());
    // Every row starts unmarked; marks come only from NoteEditInComparison.
    for (const vantel::TCompareRow& r : rows) compareRows_.push_back({r, false});
}

std::vector<int> TParamEditorCore::NoteEditInComparison(std::string_view code, const std::string& sourceText) {
    std::vector<int> changed;
    for (std::size_t i = 0; i < compareRows_.size(); ++i) {
        // Every row with the code is updated, not only the first one.
        if (compareRows_[i].Row.Code != code) continue;
        compareRows_[i].Row.Source = sourceText;
        compareRows_[i].Edited = true;
        changed.push_back(static_cast<int>(i));
    }
    return changed;
}

void TParamEditorCore::ClearComparisonMarks() {
    for (TShownCompareRow& r : compareRows_) r.Edited = false;
}
