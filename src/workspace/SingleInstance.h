#pragma once
// Lets one copy of the program run per user: the first copy holds a lock file
// and listens on a local socket; a second copy finds the lock taken, asks the
// first copy (through the socket) to bring its window to the front, and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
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
    // to the front; with diException it throws std::runtime_error(ErrorMessage).
    bool Acquire();

    // Fired in the first copy when a later copy asked it to come forward.
    std::function<void()> OnActivate;
    // Fired in a later copy before it acts by DupInstAction; the program
    // assigns none today.
    std::function<void()> OnDuplicate;

private:
    QString LockPath() const;
    QString ServerName() const;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
