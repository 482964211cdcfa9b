#pragma once
// Lets one copy of the program run per user: the first copy holds a lock file
// and listens on a local socket; a second copy finds the lock taken, asks the
// first copy (through the socket) to bring its window to the front and to
// open the files it was given, and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class TDupInstAction { diActivateFirst, diException, diTerminate };

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    TDupInstAction DupInstAction = TDupInstAction::diActivateFirst;
    QString ErrorMessage = QStringLiteral("Already started");
    QString UniqueName;

    // Takes the lock. Returns true for the first copy. For a later copy it
    // fires OnDuplicate, and with diActivateFirst asks the first copy to come
    // to the front and to open files (full paths, in order); with
    // diException it throws std::runtime_error(ErrorMessage).
    bool Acquire(const QStringList& files = {});

    // Fired in the first copy when a later copy asked it to come forward.
    std::function<void()> OnActivate;
    // Fired in the first copy after OnActivate with the files a later copy
    // was started with (never with an empty list). Both run from the event
    // loop after the later copy has been answered, so they may show modal
    // boxes.
    std::function<void(const QStringList&)> OnOpenFiles;
    // Fired in a later copy before it acts by DupInstAction; the program
    // assigns none today.
    std::function<void()> OnDuplicate;

    // The request a later copy sends, and its reading: an "activate" line,
    // one "open" line per file (percent-encoded, so any name fits on a line)
    // and an "end" line. Parse returns false until the "end" line is there.
    static QByteArray Request(const QStringList& files);
    static bool ParseRequest(const QByteArray& text, QStringList* files);

private:
    QString LockPath() const;
    QString ServerName() const;
    void Serve(class QLocalSocket* s);
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
