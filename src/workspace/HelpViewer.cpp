/*
 * Shows help pages from one folder in a QTextBrowser inside a dialog. ShowTopic and ShowContents
 * both go through Open, which loads the file, remembers it as the current page and brings the
 * dialog to the front.
 */
#include "workspace/HelpViewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpViewer::THelpViewer(const QString& helpFolder, QWidget* parent)
    : QDialog(parent), folder_(helpFolder), browser_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Vantel Help"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // The folder is the browser's search path, which it uses to resolve relative references in the
    // pages.
    browser_->setSearchPaths({helpFolder});
    browser_->setOpenLinks(true);
    resize(560, 480);
}

QString THelpViewer::PageFor(const QString& helpFolder, int topic) {
    const QString page = helpFolder + QStringLiteral("/%1.html").arg(topic);
    // For example, folder "help" and topic 10005 give "help/10005.html" when that file exists, and
    // "help/contents.html" otherwise.
    return QFileInfo::exists(page) ? page : helpFolder + QStringLiteral("/contents.html");
}

void THelpViewer::Open(const QString& file) {
    current_ = file;
    browser_->setSource(QUrl::fromLocalFile(file));
    show();
    raise();
    activateWindow();
}

void THelpViewer::ShowTopic(int topic) { Open(PageFor(folder_, topic)); }

void THelpViewer::ShowContents() { Open(folder_ + QStringLiteral("/contents.html")); }
