#include "workspace/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int& Instances() {
    static int n = 0;
    return n;
}
}  // namespace

TSingleInstance::TSingleInstance(QObject* parent) : QObject(parent) {
    if (Instances() > 0) throw std::logic_error("Only single component allowed");
    ++Instances();
}

TSingleInstance::~TSingleInstance() {
    if (server_) server_->close();
    lock_.reset();
    --Instances();
}

QString TSingleInstance::RuntimeFolder(QString* error) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        return QString::fromLocal8Bit(runtime);
    // No runtime folder (a session without a login manager): one of our own,
    // which nobody else may enter or plant a socket in.
    const QByteArray folder = (QDir::tempPath() + QStringLiteral("/vantel-") + QString::number(getuid())).toLocal8Bit();
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QStringLiteral("cannot make %1: %2").arg(QString::fromLocal8Bit(folder), qt_error_string(errno));
        return {};
    }
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        if (error) *error = QStringLiteral("%1 is not a folder of this user").arg(QString::fromLocal8Bit(folder));
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0) {
        if (error) *error = QStringLiteral("%1 is open to other users").arg(QString::fromLocal8Bit(folder));
        return {};
    }
    return QString::fromLocal8Bit(folder);
}

QString TSingleInstance::DisplayKey() {
    QString display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    if (display.isEmpty()) {
        display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        // host:display.screen: the screen is the same display.
        const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
        const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
        if (colon >= 0 && dot > colon) display.truncate(dot);
    }
    display.replace(QLatin1Char('/'), QLatin1Char('_'));
    return display;
}

QString TSingleInstance::LockPath() const {
    return RuntimeFolder() + QLatin1Char('/') + UniqueName + QLatin1Char('-') + DisplayKey() + QStringLiteral(".lock");
}

QString TSingleInstance::SocketPath() const {
    return RuntimeFolder() + QLatin1Char('/') + UniqueName + QLatin1Char('-') + DisplayKey() + QStringLiteral(".socket");
}

QByteArray TSingleInstance::Request(const QStringList& files) {
    QByteArray r = "activate\n";
    for (const QString& f : files) r += "open " + f.toUtf8().toPercentEncoding("/") + '\n';
    r += "end\n";
    return r;
}

bool TSingleInstance::ParseRequest(const QByteArray& text, QStringList* files) {
    QStringList found;
    for (const QByteArray& line : text.split('\n')) {
        if (line == "end") {
            if (files) *files = found;
            return true;
        }
        if (line.startsWith("open ")) found << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
    }
    return false;
}

void TSingleInstance::Serve(QLocalSocket* s) {
    auto received = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    // Answers the later copy first (so it can end), then comes forward and
    // opens the files from the event loop, where a box may wait for the user.
    auto act = [this, received, done](QLocalSocket* socket, bool complete) {
        if (*done) return;
        QStringList files;
        if (!ParseRequest(*received, &files)) {
            if (!complete) return;
            // A request cut short still asked for the window to come forward.
            if (!received->startsWith("activate")) return;
            files.clear();
        }
        *done = true;
        if (socket && socket->state() == QLocalSocket::ConnectedState) {
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
        }
        QTimer::singleShot(0, this, [this, files] {
            if (OnActivate) OnActivate();
            if (!files.isEmpty() && OnOpenFiles) OnOpenFiles(files);
        });
    };
    connect(s, &QLocalSocket::readyRead, this, [s, received, act] {
        *received += s->readAll();
        act(s, false);
    });
    connect(s, &QLocalSocket::disconnected, this, [s, received, act] {
        *received += s->readAll();
        act(nullptr, true);
    });
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
}

bool TSingleInstance::Acquire(const QStringList& files) {
    guardError_.clear();
    if (RuntimeFolder(&guardError_).isEmpty()) {
        qWarning("vantel: runs without the single-copy guard: %s", qPrintable(guardError_));
        return true;
    }
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);  // a lock of a crashed copy (dead pid) is taken over
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by a crashed copy (whose lock was taken over above).
        QLocalServer::removeServer(SocketPath());
        if (!server_->listen(SocketPath())) {
            guardError_ = QStringLiteral("cannot listen on %1: %2").arg(SocketPath(), server_->errorString());
            qWarning("vantel: runs without the single-copy guard: %s", qPrintable(guardError_));
            // Nobody would answer a later copy: it must not find the lock.
            delete server_;
            server_ = nullptr;
            lock_.reset();
            return true;
        }
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) Serve(s);
        });
        return true;
    }
    lock_.reset();
    if (OnDuplicate) OnDuplicate();
    switch (DupInstAction) {
        case TDupInstAction::diActivateFirst: {
            // A first copy started at the same moment (the desktop starts one
            // copy per file) may hold the lock before it listens.
            QLocalSocket s;
            QDeadlineTimer deadline(5000);
            s.connectToServer(SocketPath());
            while (!s.waitForConnected(1000) && !deadline.hasExpired()) {
                QThread::msleep(100);
                s.connectToServer(SocketPath());
            }
            if (s.state() == QLocalSocket::ConnectedState) {
                s.write(Request(files));
                s.waitForBytesWritten(3000);
                // The first copy answers once it has the whole request.
                s.waitForDisconnected(5000);
            }
            return false;
        }
        case TDupInstAction::diException:
            throw std::runtime_error(ErrorMessage.toStdString());
        case TDupInstAction::diTerminate:
            return false;
    }
    return false;
}
