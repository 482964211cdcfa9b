#pragma once
// Lets one copy of the program run per user and display: the first copy
// holds a lock file and listens on a local socket, both in the user's private
// runtime folder and named by the display; a second copy on the same display
// finds the lock taken, asks the first copy (through the socket) to bring its
// window to the front and to open the files it was given, and ends. A copy on
// another display (another session of the same user) runs on its own, as its
// user could not see the first copy's window.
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

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR when it names
    // a folder, else a private folder of this user in the temporary folder
    // (made 0700; one that is not this user's own, or open to others, is
    // refused). "" with *error set when there is none.
    static QString RuntimeFolder(QString* error = nullptr);
    // The display this copy's windows go to, as a file name part: the
    // Wayland display, else the X display without its screen (":0.0" and
    // ":0" are one display), "" when there is none.
    static QString DisplayKey();
    // The lock file and the socket of this UniqueName on this display.
    QString LockPath() const;
    QString SocketPath() const;
    // Why the first copy cannot be reached by later ones ("" when it can):
    // no private folder, or the socket could not listen. Such a copy runs
    // without the guard, so later copies start on their own instead of
    // handing their files to a copy that never hears them.
    const QString& GuardError() const { return guardError_; }

private:
    void Serve(class QLocalSocket* s);
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QString guardError_;
};
