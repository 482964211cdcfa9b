#include "workspace/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>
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

QString TSingleInstance::LockPath() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QLatin1Char('/') + UniqueName + QStringLiteral(".lock");
}

QString TSingleInstance::ServerName() const {
    // Per user, so that two users on one desktop machine do not meet.
    return UniqueName + QStringLiteral("-") + QString::number(getuid());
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
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);  // a lock of a crashed copy (dead pid) is taken over
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(ServerName());
        server_->listen(ServerName());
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
            s.connectToServer(ServerName());
            while (!s.waitForConnected(1000) && !deadline.hasExpired()) {
                QThread::msleep(100);
                s.connectToServer(ServerName());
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
