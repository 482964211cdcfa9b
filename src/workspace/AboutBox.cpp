/*
 * Builds the about window: a bold product line, a one-line description and a version label, then a
 * right-aligned masked code field and one OK button. Code returns whatever the user typed into the
 * field; the constructor never fills it, so it starts empty every time the box is built.
 */
#include "workspace/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), passwd_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About vantel software"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QStringLiteral("<b>Vantel</b>"), this);
    layout->addWidget(product);
    layout->addWidget(new QLabel(QStringLiteral("Parameter and drive support tool for inverters on one "
                                                "RS-485 line"), this));
    layout->addWidget(new QLabel(QStringLiteral("Version %1").arg(QStringLiteral("0.1")), this));
    auto* row = new QHBoxLayout;
    row->addStretch();
    passwd_->setObjectName(QStringLiteral("Passwd"));
    passwd_->setEchoMode(QLineEdit::Password);
    // Input stops at 8 characters, so Code never returns a longer string.
    passwd_->setMaxLength(8);
    passwd_->setFixedWidth(90);
    row->addWidget(passwd_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    // Only the accept role is wired and no Cancel button exists, so OK is the only button that
    // closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString TAboutBox::Code() const { return passwd_->text(); }
