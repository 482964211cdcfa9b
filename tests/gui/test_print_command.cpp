// The main window's Print command: enabled with or without an editor
// window, the monitor timers off while the dialog is open, and the dialog
// given the active editor window's set and its comparison rows.
#include <QtTest>

#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include "GuiTestSupport.h"
#include "printing/PrintForm1.h"
#include "workspace/MDIChild.h"
#include "workspace/MainForm.h"

class TestPrintCommand : public QObject {
    Q_OBJECT
    std::unique_ptr<TGuiFixture> f;
    std::unique_ptr<TMainForm> main;

private slots:
    void init() {
        f = std::make_unique<TGuiFixture>();
        main = std::make_unique<TMainForm>(f->sys.get(), nullptr, QStringList());
        main->show();
        QTRY_VERIFY(main->isVisible());
        // The first showing's work (timers on among it) has run.
        QTRY_VERIFY(main->MonitorTimersOn());
    }
    void cleanup() { CloseMainForm(main, f); }

    void enabledWithoutEditorAndSaysNoJobParameter() {
        QVERIFY(main->Action(QStringLiteral("PrintItem"))->isEnabled());
        QVERIFY(main->ToolButton(QStringLiteral("ToolBtnPrint"))->isEnabled());
        QCOMPARE(main->Action(QStringLiteral("PrintItem"))->shortcut(), QKeySequence(Qt::Key_F7));
        bool timersDuring = true;
        bool seen = false;
        WhenModal([&](QWidget* w) {
            auto* form = qobject_cast<TPrintForm1*>(w);
            QVERIFY(form);
            seen = true;
            timersDuring = main->MonitorTimersOn();
            QCOMPARE(form->windowTitle(), QStringLiteral("Print"));
            QVERIFY(form->BtnOK()->isEnabled());
            QVERIFY(form->BtnPreview()->isEnabled());
            form->BtnOK()->click();
            QCOMPARE(f->boxes.Shown.back().Text, std::string("No job parameter"));
            QVERIFY(form->isVisible());  // the dialog stays open
            form->reject();
        });
        main->ToolButton(QStringLiteral("ToolBtnPrint"))->click();
        QVERIFY(seen);
        QVERIFY(!timersDuring);
        QVERIFY(main->MonitorTimersOn());
    }

    void printsActiveEditorsSetAndComparison() {
        const QString sample = f->CopySample(QStringLiteral("Sample.prm"), QStringLiteral("Sample.prm"));
        QVERIFY(main->OpenFileNamed(sample));
        TMDIChild* e = main->ActiveEditor();
        QVERIFY(e);
        const QString pdf = f->temp.path() + QStringLiteral("/f7.pdf");
        // No comparison run yet: the comparison page has nothing to print,
        // not an empty list that would read "no differences".
        bool refused = false;
        WhenModal([&](QWidget* w) {
            auto* form = qobject_cast<TPrintForm1*>(w);
            if (!form) return;
            form->SelectPage(TPrintKind::Comp);
            refused = !form->PrepareGrid() && !f->boxes.Shown.empty() &&
                      f->boxes.Shown.back().Text == "No comparison result";
            form->reject();
        });
        main->Action(QStringLiteral("PrintItem"))->trigger();
        QVERIFY(refused);
        f->boxes.Shown.clear();
        WhenModal([&](QWidget* w) {
            auto* form = qobject_cast<TPrintForm1*>(w);
            if (!form) return;
            form->SelectPage(TPrintKind::Param);
            form->Page(TPrintKind::Param).Count->setValue(1);
            form->Printer()->setOutputFormat(QPrinter::PdfFormat);
            form->Printer()->setOutputFileName(pdf);
            form->BtnOK()->click();
        });
        main->Action(QStringLiteral("PrintItem"))->trigger();
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(f->boxes.Shown.empty());
        QCOMPARE(f->sys->KorvanIniFile1.ParamPrintInfo.PrintCount, 1);
    }
};

QTEST_MAIN(TestPrintCommand)
#include "test_print_command.moc"
