/*
 * Keeps a list of recently opened files in an INI file and shows it as numbered actions in a
 * submenu. AddFile only collects paths in a pending list. SaveHistory moves the pending paths to
 * the front of the history, trims it to MaxHistory and writes it comma-joined under a group
 * derived from a registry-style path. LoadHistory reads the list back and gives each entry an
 * action that passes its path to OnOpenFile. RefreshMenu drops the old actions, then saves and
 * reloads so the menu shows the newest order.
 */
#include "workspace/OpenFileHistories.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString& StoreFolder() {
    // Shared by every instance; while it is empty, StoreFile falls back to the user's generic
    // config folder.
    static QString folder;
    return folder;
}

// "\Software\Tamo Electric\" + "OFH" becomes the settings group
// "Software/Tamo Electric/OFH".
QString GroupFor(const QString& registryPath) {
    QString g = registryPath;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (g.startsWith(QLatin1Char('/'))) g.remove(0, 1);
    return g + QStringLiteral("OFH");
}
}  // namespace

TOpenFileHistories::TOpenFileHistories(QObject* parent) : QObject(parent) {}

void TOpenFileHistories::SetStoreFolder(const QString& folder) { StoreFolder() = folder; }

QString TOpenFileHistories::StoreFile() {
    QString folder = StoreFolder();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/vantel");
    }
    return folder + QStringLiteral("/history.ini");
}

QString TOpenFileHistories::CaptionPrefix(int index) {
    // Indexes 10 to 35 map to letters, for example 12 gives 'A' + 2, so "&C "; any other index
    // gets no prefix.
    if (index >= 0 && index <= 9) return QStringLiteral("&%1 ").arg(index);
    if (index >= 10 && index <= 35)
        return QStringLiteral("&") + QChar('A' + (index - 10)) + QLatin1Char(' ');
    return {};
}

void TOpenFileHistories::LoadHistory(const QString& registryPath, const QString& keyName) {
    keyName_ = keyName;
    QSettings store(StoreFile(), QSettings::IniFormat);
    store.beginGroup(GroupFor(registryPath));
    const QString value = store.value(keyName).toString();
    history_ = value.isEmpty() ? QStringList() : value.split(QLatin1Char(','));
    // Without a submenu the list is still loaded, but no actions are made.
    if (!SubFileItem) return;
    for (int i = 0; i < history_.size(); ++i) {
        QAction* a = SubFileItem->addAction(CaptionPrefix(i) + history_[i]);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] {
            if (!OnOpenFile || i >= history_.size()) return;
            // A copy: opening the file rebuilds the history list (AddFile,
            // RefreshMenu), which would leave a reference into it dangling.
            const QString file = history_[i];
            OnOpenFile(this, file);
        });
        items_.append(a);
    }
    SubFileItem->setEnabled(true);
}

bool TOpenFileHistories::SaveHistory(const QString& registryPath, const QString& keyName) {
    if (!pending_) return true;
    // Walking backward and prepending keeps the pending order at the top: pending [b, a] with
    // history [a, c] becomes [b, a, c].
    for (int i = pending_->size() - 1; i >= 0; --i) {
        history_.removeAll(pending_->at(i));
        history_.prepend(pending_->at(i));
    }
    while (history_.size() > MaxHistory) history_.removeLast();
    QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
    QSettings store(StoreFile(), QSettings::IniFormat);
    store.beginGroup(GroupFor(registryPath));
    store.setValue(keyName, history_.join(QLatin1Char(',')));
    store.endGroup();
    store.sync();
    // The pending entries are in the history now; a second save must not
    // move them to the top again over files opened in between.
    pending_->clear();
    // With nothing pending the file is left untouched and true is returned.
    return store.status() == QSettings::NoError;
}

void TOpenFileHistories::AddFile(const QString& path) {
    if (!pending_) pending_ = std::make_unique<QStringList>();
    pending_->removeAll(path);
    pending_->prepend(path);
}

void TOpenFileHistories::RefreshMenu(const QString& registryPath) {
    for (QAction* a : items_) {
        if (SubFileItem) SubFileItem->removeAction(a);
        // Deleted later because RefreshMenu can run inside one of these actions' own triggered
        // handler.
        a->deleteLater();
    }
    items_.clear();
    // Saving first makes the entries still pending show in the reloaded menu.
    SaveHistory(registryPath, keyName_);
    LoadHistory(registryPath, keyName_);
}
