#pragma once
// The about window with its masked code field (at most 8 characters). The
// field starts empty: the stored code is kept only as a hash.
#include <QDialog>
#include <QString>

class QLineEdit;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QString Code() const;
    QLineEdit* Passwd() const { return passwd_; }

private:
    QLineEdit* passwd_;
};
