#pragma once
// The parameter editor's logic without any window: one parameter set (the
// configuration table Cfg and the data lines Dat), the value formatting, the
// row filter of the range and group selectors, the composition of the grid
// rows and the text export. The editor window wraps it; the change dialog,
// the comparison, printing and vantel-cli call the same formatting and row
// rules so that every view shows a value the same way.
//
// Nothing here talks to the user: what the user must be told is handed back
// as a TUserMessage for the window (or the command) to show.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/CompareSets.h"
#include "model/KorvanCfgFile.h"
#include "model/KorvanDatFile.h"
#include "model/UserMessage.h"
#include "model/ValueCodec.h"

class TKorvanSerFile;
class TSysData1;


class TParamEditorCore {
public:
    // Grid columns: the six shown ones and the hidden change mark.
    enum Column { colEdit = 0, colCode, colName, colRange, colDefault, colData, colChange, colCount };
    using TGridRow = std::array<std::string, colCount>;

    // Items of the range selector.
    enum RangeItem { rangeAll = 0, rangeIndex = 1, rangeChanged = 2 };

    enum class TOpenResult {
        Ok,
        DataMissing,     // the data file is missing or unreadable
        CfgNameInvalid,  // its CfgFile is not a bare file name
        CfgMissing,      // no configuration file after the fallbacks
    };

    static const std::array<const char*, colCount> kGridHeader;
    static const std::array<const char*, 3> kRangeNames;
    static const std::array<const char*, 9> kGroupNames;   // standard model
    static const std::array<const char*, 10> kGroupNamesA; // "a" model
    static const std::array<const char*, 9> kIndexNames;

    // sys: the system data module for series files, display names and the
    // program folder (nullptr: the process-wide SysData1).
    explicit TParamEditorCore(TSysData1* sys = nullptr);

    TKorvanCfgFile Cfg;
    TKorvanDatFile Dat;

    int StationNo = -1;
    bool Saved = false;
    bool IsStandardDefinition = true;
    std::string StandardCfgName;
    // System mode: the manufacturer groups "u" and "n" are listed.
    bool SysMode = false;
    // Opens a data file with its configuration (from the program folder, by
    // Management.CfgFile and Capacity, with the name fallbacks), prunes the
    // table and fills the grid. Failures give *message ("... does not exist"
    // / "Parameter configuration file does not exist", caption "Warning");
    // the window then closes. A fill that stops gives its message too.
    TOpenResult OpenParameterFile(const std::string& fileName, TUserMessage* message = nullptr);
    // Takes the definition and values of a set read from a station.
    void BindToReadData(const TKorvanCfgFile& cfg, const TKorvanDatFile& dat,
                        TUserMessage* message = nullptr);
    // Switches to another definition: the standard one named by the set when
    // standard, else newName from the program folder. Values of the codes
    // both definitions share are kept, the other codes get 0. False (and
    // nothing changed, *message says why) when the configuration cannot be
    // loaded.
    bool ChangeParameterDefinition(const std::string& newName, bool standard,
                                   TUserMessage* message = nullptr);

    // Drops the definition rows that have no data line (the first three
    // characters of the row decide). Rows keep their order.
    void PruneDefinition();
    // The definition as loaded, before PruneDefinition dropped the rows the
    // set has no line for: a comparison over it names those codes as
    // missing on this side instead of passing over them.
    TKorvanCfgFile ComparisonCfg() const;

    // Value lookup by code over the data lines; rebuilt after the lines are
    // replaced (SetData keeps it current).
    void RebuildLookup();
    // The value of the first data line that carries code; 0 when there is
    // none or the value is not a decimal number.
    int LookupData(std::string_view code);
    // Replaces the value of the first data line whose code field equals code
    // and marks the grid row of the code changed. False when no line has it.
    bool SetData(std::string_view code, int value);

    // Whether a code passes the system-mode rule and the current range and
    // group selection.
    bool ShowRow(std::string_view code, int defaultValue, int data, int dataType);

    // Text of a raw value under the row's data type, scale and display
    // format; rangeMode for the ends of the setting range. Text lists come
    // from the series file of the set's model.
    std::string FormatValue(std::int64_t raw, int dataType, bool rangeMode, int scale, int dispFormat);

    // Range and group selectors. SetRange is the range selector's change:
    // the group list is rebuilt, item 0 chosen and the grid refilled.
    int Range() const { return range_; }
    void SetRange(int range, TUserMessage* message = nullptr);
    const std::vector<std::string>& GroupItems() const { return groupItems_; }
    int GroupIndex() const { return groupIndex_; }
    std::string GroupText() const;
    // The group selector's change. With "By index" or "Changed from default"
    // the grid is refilled; with "All parameters" the grid stays and the
    // result is the grid row to jump to (first row of the group, else 1).
    int SetGroupIndex(int index, TUserMessage* message = nullptr);
    // The group list for the current range, system mode and model.
    std::vector<std::string> BuildGroupItems() const;
    // The configuration is an "a" model (its file name has "a." or "a_").
    bool IsAModel() const;
    // Status text while the grid is refilled after a selector change.
    std::string UpdatingStatusText() const;

    // Refills the grid from the set. False when a definition row is too short:
    // *message is "Parameter configuration file error" (caption "Error") and
    // the rows composed so far stay.
    bool FillParameterGrid(TUserMessage* message = nullptr);
    // Row 0 is the header, data rows follow.
    const std::vector<TGridRow>& Grid() const { return grid_; }
    // Sets one cell of a data row as the window shows it (an edit's value
    // text, its marks), so that export and printing see what is shown.
    void SetCell(int row, int column, std::string text) {
        if (row > 0 && row < static_cast<int>(grid_.size()) && column >= 0 && column < colCount)
            grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
    }
    // The rows of the printed parameter list (header first): composed as in
    // the grid with "All parameters", for the codes matched by the joined
    // group lines, whose last two entries (the manufacturer groups) are
    // dropped without the system mode. *ok false when a definition row is
    // too short (*message as by the fill; the rows before it are kept).
    std::vector<TGridRow> ComposePrintRows(bool* ok = nullptr, TUserMessage* message = nullptr);
    // Grid row that shows code, or -1.
    int FindGridRow(std::string_view code) const;
    // The codes of the grid's data rows, in order: what the window lists.
    std::vector<std::string> ListedCodes() const;
    // The code of a grid data row; "" for the header or a row off the grid.
    std::string CodeAt(int row) const;

    // The comparison page's rows as shown: the last comparison's result,
    // with the source values edited since then and their marks.
    struct TShownCompareRow {
        vantel::TCompareRow Row;
        bool Edited = false;  // the source value was changed after the comparison
    };
    const std::vector<TShownCompareRow>& ComparisonRows() const { return compareRows_; }
    void SetComparisonRows(const std::vector<vantel::TCompareRow>& rows);
    // A code's value was edited: its comparison rows show sourceText, marked.
    // Returns the indexes of the rows changed.
    std::vector<int> NoteEditInComparison(std::string_view code, const std::string& sourceText);
    // The set was saved: no comparison row counts as edited any more.
    void ClearComparisonMarks();
    // Refreshes grid row `row` from the value of code after a paste or an
    // edit (no special-value rule). False when code has no definition row.
    bool UpdateRow(std::string_view code, int row);

    // The model's display name (FormatInvTypeName of the set's model).
    std::string ModelDisplayName();
    // The series file of the set's model (empty without a system module).
    std::shared_ptr<const TKorvanSerFile> SerFile();

    // Definition row index of code, or -1.
    int FindDefinitionRow(std::string_view code) const;
    // Sets item 16 (the change mark) of every definition row to "0" or of one.
    void ResetChangeMarks();
    void MarkDefinitionChanged(int row);

    // Saves the set as a data file (not the text export); marks reset,
    // StationNo -1, Saved. False with the error text when it cannot be written.
    bool SaveDataFile(const std::string& fileName, std::string* error = nullptr,
                      TUserMessage* message = nullptr);

    // The grid's shown columns as text: each row as comma text + CR LF.
    std::string ExportText() const;
    // The same, tab-separated with LF (for the terminal).
    std::string GridAsTabText() const;
    // Writes ExportText to fileName, replacing the file atomically.
    bool ExportTextFile(const std::string& fileName, std::string* error = nullptr) const;
    // ".txt" or ".csv" in any case.
    static bool IsTextExportName(const std::string& fileName);

    // Appends the change mark item "0" to every definition row.
    void AppendChangeItems();

private:
    struct TEntryMatcher {
        bool firstChar[256] = {};
        std::vector<std::string> codes;  // entries of two or more characters, sorted
        void Add(std::string_view entry);
        bool Matches(std::string_view code) const;
    };

    TSysData1* Sys() const;
    TSerFileLookup SerLookup() const;
    std::vector<std::string> AllParamEntries() const;
    void PrepareFilter();
    // Lookup and text lists fresh for composing rows.
    void StartComposing();
    bool ComposeRow(const TParamRow& row, TGridRow& out, const vantel::TTextListFn& lists,
                    const TEntryMatcher* printBase = nullptr);
    // The text lists of the held series file, split once each.
    vantel::TTextListFn ListFn();
    const std::vector<std::string>* TextList(int dispFormat);
    void FinishLoad(TUserMessage* message);
    // ShowRow against the filter PrepareFilter built.
    bool ShowPrepared(std::string_view code, int def, int data, int type) const;

    TSysData1* sys_;
    int range_ = rangeAll;
    int groupIndex_ = 0;
    std::vector<std::string> groupItems_;
    std::vector<TGridRow> grid_;
    std::vector<TShownCompareRow> compareRows_;

    // Lookup: first line by its first three characters, first line by its
    // code field; values are read from the lines themselves.
    bool lookupValid_ = false;
    std::vector<std::string> definedRows_;  // ParamDef before the last pruning
    std::unordered_map<std::string, std::size_t> byPrefix_;
    std::unordered_map<std::string, std::size_t> byCodeField_;

    // Filter of the current fill.
    TEntryMatcher filter_;

    // Text lists of the current series file, split once.
    std::shared_ptr<const TKorvanSerFile> listSer_;
    std::unordered_map<int, std::vector<std::string>> lists_;
};
