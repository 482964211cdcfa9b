// vantel-cli print FILE.prm --pdf OUT.pdf: the parameter list of a data file
// as the print dialog prints it, into a PDF file, without a display; with
// --compare B.prm the comparison list of FILE against B instead. The only
// command that needs Qt (GUI, for fonts and the PDF writer).
#include <CLI/CLI.hpp>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "Command.h"
#include "LinkSession.h"
#include "RecordWriter.h"
#include "TransferCommon.h"
#include "jobs/CompareJob.h"
#include "jobs/TransferLink.h"
#include "jobs/TransferStations.h"
#include "model/CommaText.h"
#include "model/CompareSets.h"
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
    // The destination data file; "" (--compare without a file) with --station:
    // the station, read for the purpose.
    std::optional<std::string> compare;
    std::optional<int> station;
    bool system = false, quiet = false;
    RecordFormat format = RecordFormat::Text;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "vantel-cli print: %s\n", text.c_str());
    return kExitRefused;
}

// Qt's own notes (a missing runtime folder and the like) are no concern of
// a command that only writes a file; its errors still show.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vantel-cli print: %s\n", qPrintable(text));
}

// A Qt GUI application without a window system: the offscreen platform,
// unless the caller chose one.
std::unique_ptr<QGuiApplication> StartQt() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQt);
    static int argc = 1;
    static char name[] = "vantel-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int RunPrint(const PrintOptions& o) {
    TPrintInfo info;
    if (o.items) {
        info.ItemParamOn = info.ItemRangeOn = info.ItemDefaultOn = info.ItemChange = false;
        for (const std::string& i : vantel::SplitCommaText(*o.items)) {
            if (i == "name") info.ItemParamOn = true;
            else if (i == "range") info.ItemRangeOn = true;
            else if (i == "default") info.ItemDefaultOn = true;
            else if (i == "status") info.ItemChange = true;
            else if (!i.empty())
                throw CliUsageError("--items: bad item \"" + i + "\" (name, range, default or status)");
        }
    }
    const int range = o.range.value_or(prAll);
    if (o.group && range != prGroup && range != prWord)
        throw CliUsageError("--group: only with --range group or word");
    if (o.compare && (o.range || o.group || o.items || o.columns))
        throw CliUsageError("--compare: the comparison list has no print area, items or columns");
    const bool withStation = o.station.has_value();
    CheckLinkOptions(o);
    if (withStation && (!o.compare || !o.compare->empty()))
        throw CliUsageError("--station: only with --compare and no file (print A.prm --compare LINK --station N)");
    if (!withStation && (o.demo || o.port))
        throw CliUsageError("a LINK is only for --compare with --station");
    if (o.compare && o.compare->empty() && !withStation)
        throw CliUsageError("--compare: give B.prm, or a LINK and --station N");

    const std::string& file = o.file;
    if (!vantel::FileExists(file)) return Fail(file + ": does not exist");
    {
        TIniFile ini;
        std::string error;
        if (!ini.Load(file, &error)) return Fail(file + ": cannot be read: " + error);
        if (!ini.SectionExists("Management"))
            return Fail(file + ": not a parameter data file (no [Management] section)");
    }

    // The program's folders and settings, never written back.
    TSysData1 sys("", false);
    sys.SaveOnDestroy = false;
    TSysData1* const previous = SysData1;
    SysData1 = &sys;
    struct Restore {
        TSysData1* p;
        ~Restore() { SysData1 = p; }
    } restore{previous};

    // The stored print layout of the parameter list, changed by the options.
    const TPrintInfo stored = sys.KorvanIniFile1.ParamPrintInfo;
    TPrintInfo use = stored;
    use.PrintRange = range;
    use.PrintCount = 1;
    if (o.items) {
        use.ItemParamOn = info.ItemParamOn;
        use.ItemRangeOn = info.ItemRangeOn;
        use.ItemDefaultOn = info.ItemDefaultOn;
        use.ItemChange = info.ItemChange;
    }
    if (o.columns) {
        use.ColumnAuto = *o.columns == 0;
        if (*o.columns > 0) use.ColumnCount = *o.columns;
    }
    if (o.comment) {
        use.HeaderComment = *o.comment;
        use.HeaderCommOn = true;
    }

    TParamEditorCore core(&sys);
    core.SysMode = o.system;
    TUserMessage message;
    if (core.OpenParameterFile(file, &message) != TParamEditorCore::TOpenResult::Ok)
        return Fail(file + ": " + (message.Empty() ? std::string("cannot be opened") : message.Text));

    const std::unique_ptr<QGuiApplication> app = StartQt();
    const std::vector<std::string> groups = PrintGroupItems(&core, range, o.system);
    const int group = o.group.value_or(0);
    if (o.group && group >= static_cast<int>(groups.size()))
        throw CliUsageError("--group " + std::to_string(group) + ": the list has " +
                            std::to_string(groups.size()) + " entries");

    TPrintSource source;
    source.Editor = &core;
    source.EditorCaption = QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
    source.ActiveModelName = core.ModelDisplayName();

    TPrintKind kind = TPrintKind::Param;
    TPrintInfo compInfo = sys.KorvanIniFile1.CompPrintInfo;
    if (withStation) {
        // The comparison with a station, read for the purpose, as the editor
        // window's comparison page runs it.
        kind = TPrintKind::Comp;
        LinkSession session(o, o.system, o.quiet);
        if (!session.Open()) return kExitUsage;
        const auto ask = [](const TDecision&) { return static_cast<int>(mrOK); };
        TStationTransferLink link(session.Inverters(), {});
        TCompareJob compare(&link, session.ReplyTimeMs(), o.system);
        link.SetHandler([&compare](std::uint32_t w, std::int32_t l) { compare.OnResponse(w, l); });
        const std::string address = Address(*o.station);
        compare.StartWithStation(*o.station - 1, core.Dat, core.Cfg);
        const auto end = session.Run(compare, ask, [&] {
            return "station " + address + ": " + std::to_string(compare.Position()) + "/" +
                   std::to_string(compare.Total()) + " codes";
        });
        if (end == LinkSession::TEnd::Interrupted) {
            std::fprintf(stderr, "vantel-cli print: interrupted\n");
            return kExitUsage;
        }
        if (end == LinkSession::TEnd::PortFailed) return kExitUsage;
        if (compare.Phase() != TJob::TPhase::Done) {
            const std::string why = Describe(compare.Outcome());
            std::fprintf(stderr, "station %s: %s\n", address.c_str(),
                         why.empty() ? "the comparison stopped" : why.c_str());
            return why.empty() ? kExitUsage : StatusOf(compare.Outcome());
        }
        const auto& notCompared = compare.Result().NotCompared;
        if (!notCompared.empty())
            std::fprintf(stderr, "%zu codes not compared: %s\n", notCompared.size(), JoinCodes(notCompared).c_str());
        const std::shared_ptr<const TKorvanSerFile> ser = core.SerFile();
        std::unordered_map<int, std::vector<std::string>> lists;
        const vantel::TTextListFn listFn = [&ser, &lists](int n) -> const std::vector<std::string>* {
            auto it = lists.find(n);
            if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser.get(), n)).first;
            return &it->second;
        };
        for (const vantel::TCompareRow& r : vantel::CompareRows(compare.Result().Lines, listFn))
            source.CompareRows.push_back({r.Code, r.Name, r.Source, r.Destination});
        // The destination as the comparison page names a station: its entry
        // of the station list, or its address when the settings list it not.
        source.CompareTarget = address + ":";
        for (const TTransferStation& st : TransferStations(session.Sys()))
            if (st.InvNo == *o.station - 1) source.CompareTarget = st.Text;
        compInfo.PrintCount = 1;
        if (o.comment) compInfo.HeaderCommOn = true;
    } else if (o.compare) {
        // The comparison with a file, as the editor window's comparison page
        // runs it, and its grid rows as the window shows them.
        kind = TPrintKind::Comp;
        const std::string& other = *o.compare;
        TKorvanDatFile dest;
        dest.FileName = other;
        if (other.empty() || !vantel::FileExists(other) || !dest.LoadDat()) return Fail(other + " does not exist");
        const vantel::TCompareResult result =
            vantel::CompareSets(core.Cfg, core.Dat.Parameter, dest.Parameter, o.system);
        const std::shared_ptr<const TKorvanSerFile> ser = core.SerFile();
        std::unordered_map<int, std::vector<std::string>> lists;
        const vantel::TTextListFn listFn = [&ser, &lists](int n) -> const std::vector<std::string>* {
            auto it = lists.find(n);
            if (it == lists.end()) it = lists.emplace(n, vantel::SplitTextList(ser.get(), n)).first;
            return &it->second;
        };
        for (const vantel::TCompareRow& r : vantel::CompareRows(result.Lines, listFn))
            source.CompareRows.push_back({r.Code, r.Name, r.Source, r.Destination});
        source.CompareTarget = other;
        source.CompareModelName = sys.FormatInvTypeName(dest.Management.InvType, dest.Management.Capacity,
                                                        dest.Management.RomVer);
        compInfo.PrintCount = 1;
        if (o.comment) compInfo.HeaderCommOn = true;
    }

    QPdfWriter writer(QString::fromStdString(o.pdf));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("vantel-cli"));
    TPageFrame frame;
    const QSizeF page = PageSizeOnScreen(writer.pageLayout(), ScreenDpi());
    frame.Width = page.width();
    frame.Height = page.height();
    TPrintJob job;
    if (!PreparePrintJob(kind, source, kind == TPrintKind::Comp ? compInfo : use, group, use.HeaderComment, frame,
                         job, &message)) {
        return Fail(message.Text);  // nothing drawn: the writer leaves no file behind
    }
    TGridPrinter printer;
    job.Setup(printer, false);
    printer.SetGrid(&job.Grid);
    std::string error;
    const int pages = printer.Print(writer, 1, &error);
    if (pages < 0) return Fail(o.pdf + ": " + error);

    RecordWriter out(stdout, o.format, {{"pdf"}, {"pages"}, {"rows"}});
    out.Row({o.pdf, std::to_string(pages), std::to_string(job.Grid.RowCount() - 1)});
    return out.Finish() ? kExitOk : kExitRefused;
}

CliAction SetupPrint(CLI::App& cmd) {
    auto o = std::make_shared<PrintOptions>();
    cmd.add_option("FILE", o->file, "parameter data file (.prm)")->required();
    cmd.add_option("--pdf", o->pdf, "the PDF file to print into")->required()->type_name("OUT.pdf");
    cmd.add_option("--range", o->range, "print area (default all)")
        ->transform(OneOf("range", {"all", "group", "word", "changed"}))
        ->type_name("all|group|word|changed");
    cmd.add_option("--group", o->group, "entry N of the group or word list, counted from 0")
        ->transform(IntIn(0, 999999))
        ->type_name("N");
    cmd.add_option("--items", o->items, "printed items besides code and data (default all)")
        ->type_name("name,range,default,status");
    cmd.add_option("--columns", o->columns, "column blocks side by side (default auto)")
        ->transform(OneOf("columns", {"auto", "1", "2", "3"}))
        ->type_name("auto|1|2|3");
    cmd.add_option("--comment", o->comment, "the header's comment")->type_name("TEXT");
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
    return [o] { return RunPrint(*o); };
}

const CliRegistrar kRegisterPrint({"print", "the printed parameter list of a data file, or a comparison, as PDF",
                                   "print FILE.prm --pdf OUT.pdf [--range all|group|word|changed] [--group N]\n"
                                   "       [--items name,range,default,status] [--columns auto|1|2|3]\n"
                                   "       [--comment TEXT] [--system] [--csv|--json]\n"
                                   "   or: print FILE.prm --compare B.prm --pdf OUT.pdf [--comment TEXT] [--system]\n"
                                   "   or: print FILE.prm --compare LINK --station N --pdf OUT.pdf [--comment TEXT]\n"
                                   "       [--system] [--quiet]",
                                   SetupPrint});

}  // namespace
