#include "workspace/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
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

bool TSingleInstance::Acquire() {
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);  // a lock of a crashed copy (dead pid) is taken over
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(ServerName());
        server_->listen(ServerName());
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().contains("activate") && OnActivate) OnActivate();
                    s->disconnectFromServer();
                });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return true;
    }
    lock_.reset();
    if (OnDuplicate) OnDuplicate();
    switch (DupInstAction) {
        case TDupInstAction::diActivateFirst: {
            QLocalSocket s;
            s.connectToServer(ServerName());
            if (s.waitForConnected(1000)) {
                s.write("activate\n");
                s.waitForBytesWritten(1000);
                s.waitForDisconnected(1000);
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
