// vantel-cli print FILE.prm --pdf OUT.pdf: the parameter list of a data file
// as the print dialog prints it, into a PDF file, without a display; with
// --compare B.prm the comparison list of FILE against B instead. The only
// command that needs Qt (GUI, for fonts and the PDF writer).
#include <CLI/CLI.hpp>

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "Command.h"
#include "OffscreenQt.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TransferCommon.h"
#include "jobs/CompareJob.h"
#include "jobs/DetectJob.h"
#include "jobs/TransferLink.h"
#include "jobs/TransferStations.h"
#include "model/AtomicFile.h"
#include "model/CommaText.h"
#include "model/CompareSets.h"
#include "model/CountText.h"
#include "model/KorvanSerFile.h"
#include "model/IniFile.h"
#include "model/ParamEditorCore.h"
#include "model/SysData1.h"
#include "printing/GridPrinter.h"
#include "printing/PrintLists.h"

namespace {

using namespace vantel::cli;

struct PrintOptions : LinkOptions {
    std::string file;
    std::string pdf;
    std::optional<int> range;  // index of the --range word
    std::optional<int> group;
    std::optional<std::string> items;
    std::optional<int> columns;  // 0 auto, else the count
    std::optional<std::string> comment;
    std::optional<int> fontSize;
    std::string paper = "a4";
    bool landscape = false;
    // The destination data file; "" (--compare without a file) with --station:
    // the station, read for the purpose.
    std::optional<std::string> compare;
    std::optional<int> station;
    bool system = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

// Every failure of this command is local (a file that does not exist or
// cannot be read or written, a list that does not fit) except a station's
// refusal during --compare with --station, which returns its own status.
int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli print: %s\n", text.c_str());
    return kExitUsage;
}

// The items of --items set in info; a usage error for a word that is none.
void SetItems(const std::string& items, TPrintInfo& info) {
    info.ItemParamOn = info.ItemRangeOn = info.ItemDefaultOn = info.ItemChange = false;
    for (const std::string& i : vantel::SplitCommaText(items)) {
        if (i == "name") info.ItemParamOn = true;
        else if (i == "range") info.ItemRangeOn = true;
        else if (i == "default") info.ItemDefaultOn = true;
        else if (i == "status") info.ItemChange = true;
        else if (!i.empty()) throw CliUsageError("--items: bad item \"" + i + "\" (name, range, default or status)");
    }
}

// The options that exclude each other, checked before any file is opened.
void CheckPrintOptions(const PrintOptions& o) {
    if (o.items) {
        TPrintInfo probe;
        SetItems(*o.items, probe);
    }
    if (o.compare && (o.range || o.group || o.items || o.columns))
        throw CliUsageError("--compare: the comparison list has no print area, items or columns");
    CheckLinkOptions(o);
    const bool withStation = o.station.has_value();
    if (withStation && (!o.compare || !o.compare->empty()))
        throw CliUsageError("--station: only with --compare and no file (print A.prm --compare LINK --station N)");
    if (!withStation && (o.demo || o.port))
        throw CliUsageError("a LINK is only for --compare with --station");
    if (o.compare && o.compare->empty() && !withStation)
        throw CliUsageError("--compare: give B.prm, or a LINK and --station N");
}

// "" when file is a readable parameter data file, else why not.
std::string DataFileProblem(const std::string& file) {
    if (!vantel::FileExists(file)) return file + ": does not exist";
    TIniFile ini;
    std::string error;
    if (!ini.Load(file, &error)) return file + ": cannot be read: " + error;
    if (!ini.SectionExists("Management")) return file + ": not a parameter data file (no [Management] section)";
    return {};
}

// The parameter list's layout: what is not given comes from the stored
// print layout (as the print dialog opens), whose own defaults are all
// parameters, every item, auto columns, Arial 8.
TPrintInfo ListLayout(const PrintOptions& o, const TPrintInfo& stored) {
    TPrintInfo use = stored;
    const int range = o.range.value_or(std::clamp(stored.PrintRange, 0, 3));
    if (o.group && range != prGroup && range != prWord)
        throw CliUsageError("--group: only with --range group or word");
    use.PrintRange = range;
    use.PrintCount = 1;
    if (o.fontSize) use.FontSize = *o.fontSize;
    if (o.items) SetItems(*o.items, use);
    if (o.columns) {
        use.ColumnAuto = *o.columns == 0;
        if (*o.columns > 0) use.ColumnCount = *o.columns;
    }
    if (o.comment) {
        use.HeaderComment = *o.comment;
        use.HeaderCommOn = true;
    }
    return use;
}

// The comparison grid's rows as the window shows them, with the text lists
// of the source's series file.
void AddCompareRows(TParamEditorCore& core, const vantel::TCompareResult& result,
                    TPrintSource& source) {
    const std::shared_ptr<const TKorvanSerFile> ser = core.SerFile();
    std::unordered_map<int, std::vector<std::string>> lists;
    const vantel::TTextListFn listFn = [&ser, &lists](int n) -> const std::vector<std::string>* {
        auto it = lists.find(n);
        if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser.get(), n)).first;
        return &it->second;
    };
    for (const vantel::TCompareRow& r : vantel::ListedRows(result, listFn))
        source.CompareRows.push_back({r.Code, r.Name, r.Source, r.Destination});
    source.CompareDone = true;
}

// The comparison with a station, read for the purpose, as the editor
// window's comparison page runs it. kExitOk, or the status to end with.
int CompareWithStation(const PrintOptions& o, TParamEditorCore& core, TPrintSource& source) {
    LinkSession session(o, o.system, o.quiet);
    if (!session.Open()) return kExitUsage;
    const auto ask = [](const TDecision&) { return static_cast<int>(mrOK); };
    TStationTransferLink link(session.Inverters(), {});
    TCompareJob compare(&link, session.ReplyTimeMs(), o.system);
    link.SetHandler([&compare](std::uint32_t w, std::int32_t l) { compare.OnResponse(w, l); });
    const std::string address = Address(*o.station);
    compare.StartWithStation(*o.station - 1, core.Dat, core.ComparisonCfg());
    const auto end = session.Run(compare, ask, [&] {
        return "station " + address + ": " + std::to_string(compare.Position()) + "/" +
               std::to_string(compare.Total()) + " codes";
    });
    if (end == LinkSession::TEnd::Interrupted) return Fail("interrupted");
    if (end == LinkSession::TEnd::PortFailed) return kExitUsage;
    if (compare.Phase() != TJob::TPhase::Done) {
        const std::string why = Describe(compare.Outcome());
        std::fprintf(stderr, "station %s: %s\n", address.c_str(), why.empty() ? "the comparison stopped" : why.c_str());
        return why.empty() ? kExitUsage : StatusOf(compare.Outcome());
    }
    std::vector<std::string> notCompared = compare.Result().NotCompared;
    for (const std::string& c : compare.NotReturned())
        if (std::find(notCompared.begin(), notCompared.end(), c) == notCompared.end()) notCompared.push_back(c);
    if (!notCompared.empty())
        std::fprintf(stderr, "%s not compared: %s\n", vantel::Counted(notCompared.size(), "code", "codes").c_str(),
                     JoinCodes(notCompared).c_str());
    source.NotCompared = notCompared;
    AddCompareRows(core, compare.Result(), source);
    // The destination as the comparison page names a station: its entry
    // of the station list, or its address when the settings list it not.
    source.CompareTarget = address + ":";
    for (const TTransferStation& st : TransferStations(session.Sys()))
        if (st.InvNo == *o.station - 1) source.CompareTarget = st.Text;
    // Its model as detection stored it; when it stored none, as the
    // station itself tells it.
    const auto k = static_cast<std::size_t>(*o.station - 1);
    const TConnectInfo& ci = session.Sys().KorvanIniFile1.ConnectInfo;
    if (ci.InvType[k] != 0) {
        source.CompareModelName = session.Sys().FormatInvTypeName(ci.InvType[k], ci.Capacity[k], ci.RomVer[k]);
    } else {
        TDetectJob identify(session.Inverters(), session.Retry(), session.ReplyTimeMs(), {*o.station - 1});
        identify.Start();
        const auto idEnd = session.Run(identify, [](const TDecision&) { return mrOK; },
                                       [&] { return "station " + address + ": model"; });
        if (idEnd == LinkSession::TEnd::Finished)
            for (const TDetectJob::TFound& f : identify.Result())
                source.CompareModelName = session.Sys().FormatInvTypeName(f.InvType, f.Capacity, f.RomVer);
    }
    return kExitOk;
}

// The comparison with a file, as the editor window's comparison page runs
// it. kExitOk, or the status to end with.
int CompareWithFile(const PrintOptions& o, TSysData1& sys, TParamEditorCore& core, TPrintSource& source) {
    const std::string& other = *o.compare;
    TKorvanDatFile dest;
    dest.FileName = other;
    if (other.empty() || !vantel::FileExists(other) || !dest.LoadDat()) return Fail(other + " does not exist");
    const vantel::TCompareResult result = vantel::CompareSets(core.ComparisonCfg(), core.Dat.Parameter, dest.Parameter, o.system);
    source.NotCompared = result.NotCompared;
    AddCompareRows(core, result, source);
    source.CompareTarget = other;
    source.CompareModelName =
        sys.FormatInvTypeName(dest.Management.InvType, dest.Management.Capacity, dest.Management.RomVer);
    return kExitOk;
}

// Lays the list out on the chosen paper and writes the PDF. The PDF is made
// in memory and written beside its name, renamed over it only when every
// step succeeded: a failed run leaves the previous file. The pages, or -1.
int WritePdf(const PrintOptions& o, TPrintKind kind, const TPrintSource& source, const TPrintInfo& info,
             int group, const std::string& comment, int& rows) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(o.paper == "letter" ? QPageSize::Letter : QPageSize::A4));
    writer.setPageOrientation(o.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("vantel-cli"));
    const TPageFrame frame = TPageFrame::Of(writer.pageLayout(), ScreenDpi());
    TPrintJob job;
    TUserMessage message;
    if (!PreparePrintJob(kind, source, info, group, comment, frame, job, &message)) {
        Fail(OneLine(message.Text));  // nothing drawn, no file touched
        return -1;
    }
    TGridPrinter printer;
    job.Setup(printer, false);
    printer.SetGrid(&job.Grid);
    std::string error;
    const int pages = printer.Print(writer, 1, &error);
    if (pages < 0) {
        Fail(o.pdf + ": " + error);
        return -1;
    }
    vantel::TAtomicFile pdf;
    if (!pdf.Open(o.pdf) ||
        !pdf.Write(std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size()))) ||
        !pdf.Commit()) {
        Fail(pdf.Error());
        return -1;
    }
    rows = job.DataRows;
    return pages;
}

int RunPrint(const PrintOptions& o) {
    CheckPrintOptions(o);
    if (const std::string problem = DataFileProblem(o.file); !problem.empty()) return Fail(problem);

    // The program's folders and settings, never written back.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    TSysData1* const previous = SysData1;
    SysData1 = &sys;
    struct Restore {
        TSysData1* p;
        ~Restore() { SysData1 = p; }
    } restore{previous};

    const TPrintInfo use = ListLayout(o, sys.KorvanIniFile1.ParamPrintInfo);
    TParamEditorCore core(&sys);
    core.SysMode = o.system;
    TUserMessage message;
    if (core.OpenParameterFile(o.file, &message) != TParamEditorCore::TOpenResult::Ok)
        return Fail(o.file + ": " + (message.Empty() ? std::string("cannot be opened") : message.Text));

    const std::unique_ptr<QGuiApplication> app = StartOffscreenQt("print");
    const std::vector<std::string> groups = PrintGroupItems(&core, use.PrintRange, o.system);
    const int group = o.group.value_or(0);
    if (o.group && group >= static_cast<int>(groups.size()))
        throw CliUsageError("--group " + std::to_string(group) + ": the list has " +
                            vantel::Counted(groups.size(), "entry", "entries"));

    TPrintSource source;
    source.Editor = &core;
    source.EditorCaption = QFileInfo(QString::fromStdString(o.file)).absoluteFilePath().toStdString();
    source.ActiveModelName = core.ModelDisplayName();
    source.CompareDone = true;  // a parameter list needs no comparison

    TPrintKind kind = TPrintKind::Param;
    TPrintInfo info = use;
    if (o.compare) {
        kind = TPrintKind::Comp;
        source.CompareDone = false;
        const int status = o.station ? CompareWithStation(o, core, source) : CompareWithFile(o, sys, core, source);
        if (status != kExitOk) return status;
        info = sys.KorvanIniFile1.CompPrintInfo;
        if (o.fontSize) info.FontSize = *o.fontSize;
        info.PrintCount = 1;
        if (o.comment) info.HeaderCommOn = true;
    }

    int rows = 0;
    const int pages = WritePdf(o, kind, source, info, group, use.HeaderComment, rows);
    if (pages < 0) return kExitUsage;
    RecordWriter out(stdout, o.format, {{"pdf"}, {"pages", true}, {"rows", true}});
    out.Row({o.pdf, std::to_string(pages), std::to_string(rows)});
    if (!out.Finish()) return Fail("cannot write the output");
    return kExitOk;
}

CliAction SetupPrint(CLI::App& cmd) {
    auto o = std::make_shared<PrintOptions>();
    cmd.add_option("FILE", o->file, "parameter data file (.prm)")->required();
    cmd.add_option("--pdf", o->pdf, "the PDF file to print into")->required()->type_name("OUT.pdf");
    cmd.add_option("--range", o->range, "print area (default: the stored layout's, all without one)")
        ->transform(OneOf("range", {"all", "group", "word", "changed"}))
        ->type_name("all|group|word|changed");
    cmd.add_option("--group", o->group, "entry N of the group or word list, counted from 0")
        ->transform(IntIn(0, 999999))
        ->type_name("N");
    cmd.add_option("--items", o->items,
                   "printed items besides code and data (default: the stored layout's, all without one)")
        ->type_name("name,range,default,status");
    cmd.add_option("--columns", o->columns,
                   "column blocks side by side (default: the stored layout's, auto without one)")
        ->transform(OneOf("columns", {"auto", "1", "2", "3"}))
        ->type_name("auto|1|2|3");
    cmd.add_option("--comment", o->comment, "the header's comment (default: the stored layout's, if it prints one)")
        ->type_name("TEXT");
    cmd.add_option("--font-size", o->fontSize, "font size in points (default: the stored layout's, 8 without one)")
        ->transform(IntIn(4, 72))
        ->type_name("PT");
    cmd.add_option("--paper", o->paper, "paper size (default a4)")
        ->transform(CLI::IsMember({"a4", "letter"}))
        ->type_name("a4|letter");
    cmd.add_flag("--landscape", o->landscape, "landscape pages (default portrait)");
    cmd.add_option("--compare", o->compare,
                   "print the comparison of FILE with this data file, or without a file with --station, instead")
        ->expected(0, 1)
        ->type_name("[B.prm]");
    AddLinkOptions(cmd, *o);
    cmd.add_option("--station", o->station, "with --compare: the station to compare FILE with")
        ->transform(IntIn(1, 31))
        ->type_name("N");
    cmd.add_flag("--quiet", o->quiet, "no progress line");
    cmd.add_flag("--system", o->system, "system mode: manufacturer codes too");
    AddRecordFormatOptions(cmd, o->format);
    cmd.footer("Defaults: an option not given takes its value from the print layout stored in the\n"
               "settings (Vantel.INI, as the print dialog last stored it: ParamPrintInfo for the\n"
               "list, CompPrintInfo for a comparison); without a stored layout: all parameters,\n"
               "every item, auto columns, Arial 8 points. The paper is A4 portrait unless given.\n"
               "Columns are as wide as their widest text; where the page is too narrow, names\n"
               "wrap at blanks and ranges between their ends (no word, code or value is cut),\n"
               "then the font shrinks to three quarters of its size; \"Font too large\" when\n"
               "even that does not fit. Auto columns: the most blocks that fit at the size.\n"
               "The PDF replaces OUT.pdf only when it was written whole.\n"
               "Record: pdf, pages, rows (parameter rows printed; for a comparison the\n"
               "rows printed: differing codes, and codes one side lacks, (missing) on that side).");
    return [o] { return RunPrint(*o); };
}

const CliRegistrar kRegisterPrint({"print", "the printed parameter list of a data file, or a comparison, as PDF",
                                   "print FILE.prm --pdf OUT.pdf [--range all|group|word|changed] [--group N]\n"
                                   "       [--items name,range,default,status] [--columns auto|1|2|3]\n"
                                   "       [--comment TEXT] [--font-size PT] [--paper a4|letter] [--landscape]\n"
                                   "       [--system] [--csv|--json]\n"
                                   "   or: print FILE.prm --compare B.prm --pdf OUT.pdf [--comment TEXT] [--system]\n"
                                   "   or: print FILE.prm --compare LINK --station N --pdf OUT.pdf [--comment TEXT]\n"
                                   "       [--system] [--quiet]",
                                   SetupPrint});

}  // namespace
