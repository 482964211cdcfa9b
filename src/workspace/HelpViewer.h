#pragma once
// The program's help: short HTML pages "help/<topic>.html" beside the
// executable, one per topic number, and "help/contents.html".
#include <QDialog>
#include <QString>

class QTextBrowser;

class THelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit THelpViewer(const QString& helpFolder, QWidget* parent = nullptr);

    // Opens the page of a topic (the contents when the topic has no page).
    void ShowTopic(int topic);
    void ShowContents();
    QString CurrentPage() const { return current_; }
    static QString PageFor(const QString& helpFolder, int topic);

private:
    void Open(const QString& file);
    QString folder_;
    QString current_;
    QTextBrowser* browser_;
};
