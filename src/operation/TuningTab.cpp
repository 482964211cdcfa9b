/*
 * Builds the autotuning page's widgets and wires them to the drive job's tuning page. User clicks
 * on the rotation, tuning-item and motor radios are forwarded to the job, and the start button
 * hands the job RunDialog, then calls Settle and Mirror. Mirror copies the job's state back into
 * the widgets and holds mirroring_ for its whole run, and the motor handler ignores clicks while
 * that flag is set. RunDialog is passed to the job as it stands, while Settle is called only when
 * it is set.
 */
#include "operation/TuningTab.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A value cell for the motor data: a sunken, right-aligned panel. Auto-fill is on so that the
// Window colour Mirror sets in its palette actually paints the background, and the minimum width
// keeps an empty cell from collapsing.
QLabel* DataField(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(80);
    return l;
}

}  // namespace

TTuningTab::TTuningTab(TDriveJob& job, QWidget* parent) : QWidget(parent), job_(job) {
    setObjectName(QStringLiteral("TabTuning"));
    // The procedure with its "Start tuning" button on the left; the choices
    // side by side above the motor data on the right, so every row keeps its
    // height on the window's designed 640 x 420.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    QString text = QStringLiteral("<Procedure>");
    // Each procedure line becomes its own paragraph under the "<Procedure>" heading, with a blank
    // line between paragraphs; the bytes are read as Latin-1.
    for (const char* line : TTuningPage::kProcedure) text += QStringLiteral("\n\n") + QString::fromLatin1(line);
    memo_->setPlainText(text);
    memo_->setMinimumWidth(170);
    // Spans rows 0 and 1 of column 0, so the procedure sits beside both the choices and the motor
    // data, and row 2 of that column is left for the start button.
    grid->addWidget(memo_, 0, 0, 2, 1);

    // Builds one titled box of radio buttons, one per slot of buttons, each captioned by the entry
    // of captions at the same index. Each button's id is its index, so onPick receives 0, 1, ...
    // for the chosen entry; captions needs at least buttons.size() entries.
    auto radios = [&](const char* title, const char* name, auto& buttons, const auto& captions, auto onPick) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        g->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(6, 2, 6, 2);
        l->setSpacing(0);
        auto* group = new QButtonGroup(g);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            buttons[i] = new QRadioButton(QString::fromLatin1(captions[i]), g);
            group->addButton(buttons[i], static_cast<int>(i));
            l->addWidget(buttons[i]);
        }
        // setChecked does not emit idClicked, so this default is shown but not sent to the job;
        // only a user's click reaches onPick.
        buttons[0]->setChecked(true);
        // The two boxes share a row and may differ in height, so the stretch keeps the buttons
        // packed at the top of the taller box.
        l->addStretch(1);
        connect(group, &QButtonGroup::idClicked, this, onPick);
        return g;
    };
    auto* choices = new QHBoxLayout;
    choices->setSpacing(3);
    choices->addWidget(radios("Rotation", "TuningTurn", turn_, TTuningPage::kRotationItems,
                              [this](int i) { job_.Tuning().SetRotation(i); }));
    choices->addWidget(radios("Tuning item", "TuningItem", item_, TTuningPage::kTuningItems,
                              [this](int i) { job_.Tuning().SetTuneItem(i); }));
    grid->addLayout(choices, 0, 1);

    auto* data = new QGroupBox(QStringLiteral("Motor data"), this);
    auto* dl = new QGridLayout(data);
    dl->setContentsMargins(6, 2, 6, 4);
    dl->setVerticalSpacing(2);
    const char* const motorCaptions[2] = {"Motor 1", "Motor 2"};
    auto* motors = new QButtonGroup(data);
    // Ids 0 and 1 go to "Motor 1" and "Motor 2"; the click handler turns id 0 into true for
    // SelectMotor.
    for (int i = 0; i < 2; ++i) {
        motor_[i] = new QRadioButton(QString::fromLatin1(motorCaptions[i]), data);
        motor_[i]->setObjectName(i == 0 ? QStringLiteral("Motor1") : QStringLiteral("Motor2"));
        motors->addButton(motor_[i], i);
        dl->addWidget(motor_[i], 0, i);
    }
    motor_[0]->setChecked(true);
    connect(motors, &QButtonGroup::idClicked, this, [this](int i) {
        if (!mirroring_) job_.SelectMotor(i == 0);
    });
    const char* const captions[TTuningPage::kFields] = {"Pole", "Capacity", "Rated current", "No load current(I0)",
                                                       "Primary resistance(%R1)", "Leakage reactance (%X1)"};
    // The heading spans columns 3 and 4, over the arrows and the after-tuning values.
    dl->addWidget(new QLabel(QStringLiteral("Auto-tuning result"), data), 0, 3, 1, 2, Qt::AlignRight);
    for (int f = 0; f < TTuningPage::kFields; ++f) {
        dl->addWidget(new QLabel(QString::fromLatin1(captions[f]), data), f + 1, 0, 1, 2);
        before_[f] = DataField(data, QStringLiteral("Before%1").arg(f + 1));
        dl->addWidget(before_[f], f + 1, 2);
        // Only the fields from NoLoadCurrent onward get an arrow and an after value, and k numbers
        // them from 0. For example, f == NoLoadCurrent gives k 0 and the object name "After1".
        // Because after_ holds three labels, kFields - NoLoadCurrent must not exceed 3.
        if (f >= TTuningPage::NoLoadCurrent) {
            const int k = f - TTuningPage::NoLoadCurrent;
            dl->addWidget(new QLabel(QStringLiteral("==>"), data), f + 1, 3);
            after_[k] = DataField(data, QStringLiteral("After%1").arg(k + 1));
            dl->addWidget(after_[k], f + 1, 4);
        }
    }
    // The empty row below the last field takes the box's spare height, so the fields stay packed
    // under the motor radios.
    dl->setRowStretch(TTuningPage::kFields + 1, 1);
    // The box spans rows 1 and 2 of column 1, so it reaches down beside the start button. The
    // stretch on row 1 gives it, and the procedure text, any extra height.
    grid->addWidget(data, 1, 1, 2, 1);
    grid->setRowStretch(1, 1);
    // Alt+S and Alt+T are the drive window's STOP and RESET on every page.
    start_ = new QPushButton(QStringLiteral("Start t&uning"), this);
    start_->setObjectName(QStringLiteral("TuningStart"));
    grid->addWidget(start_, 2, 0);
    connect(start_, &QPushButton::clicked, this, [this] {
        // The job runs tuning through RunDialog. Settle then lets the holder answer any questions
        // the job raised, and Mirror comes last so the page shows the state after both.
        job_.StartTuning(RunDialog);
        if (Settle) Settle();
        Mirror();
    });
}

// Refreshes every widget from the job's tuning page; call it whenever the job's tuning state may
// have changed.
void TTuningTab::Mirror() {
    mirroring_ = true;
    const TTuningPage& p = job_.Tuning();
    // The second motor's button is hidden when the job says so, and the checked button follows
    // Motor1() rather than the last click.
    motor_[1]->setVisible(p.Motor2Visible());
    motor_[p.Motor1() ? 0 : 1]->setChecked(true);
    for (int f = 0; f < TTuningPage::kFields; ++f) before_[f]->setText(QString::fromStdString(p.Before(f)));
    // For each of the three after values, the background turns red when AfterChanged(k) is true
    // and white otherwise.
    for (int k = 0; k < 3; ++k) {
        after_[k]->setText(QString::fromStdString(p.After(k)));
        QPalette pal = after_[k]->palette();
        pal.setColor(QPalette::Window, p.AfterChanged(k) ? Qt::red : Qt::white);
        after_[k]->setPalette(pal);
    }
    mirroring_ = false;
}
