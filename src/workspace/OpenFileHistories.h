#pragma once
// Recently opened files: a list of full paths, most recent first, stored per
// user under the desktop's configuration folder (a key path ending in "OFH"
// and a value named at load time), shown as numbered menu entries.
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TOpenFileHistories : public QObject {
    Q_OBJECT
public:
    explicit TOpenFileHistories(QObject* parent = nullptr);

    // Folder holding the store; by default the per-user configuration folder.
    // Tests point it at a temporary folder.
    static void SetStoreFolder(const QString& folder);
    static QString StoreFile();

    int MaxHistory = 10;
    QMenu* SubFileItem = nullptr;  // entries become sub-items of this menu

    void LoadHistory(const QString& registryPath, const QString& keyName);
    bool SaveHistory(const QString& registryPath, const QString& keyName);
    void AddFile(const QString& path);
    void RefreshMenu(const QString& registryPath);

    const QStringList& History() const { return history_; }
    static QString CaptionPrefix(int index);

    std::function<void(QObject* sender, const QString& file)> OnOpenFile;

private:
    QStringList history_;
    std::unique_ptr<QStringList> pending_;
    QList<QAction*> items_;
    QString keyName_;
};
