#pragma once
// vantel-sim for the GUI tests: a simulator process on a pseudo-terminal of
// its own, the settings of a station stored as detected, and the station set
// on the simulator's device as the program sets it up from the settings.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <memory>

#include "link/CommVantel.h"
#include "link/Inverters1.h"
#include "model/KorvanIniFile.h"
#include "workspace/QtDispatcher.h"

class TSimProcess {
public:
    TSimProcess() = default;
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;
    ~TSimProcess() { Stop(); }

    static bool Built() { return QFile::exists(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim")); }

    // Starts vantel-sim with args and waits (5 s at most) for the path it
    // prints; false when it did not start or printed no path.
    bool Start(const QStringList& args) {
        process_.setProgram(QStringLiteral(VANTEL_PROGRAM_DIR "/vantel-sim"));
        process_.setArguments(args);
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (!process_.canReadLine() && t.elapsed() < 5000) process_.waitForReadyRead(100);
        if (!process_.canReadLine()) return false;
        path_ = QString::fromUtf8(process_.readLine()).trimmed();
        return path_.startsWith(QLatin1Char('/'));
    }
    const QString& Path() const { return path_; }
    // Holds the simulator, so its stations fall silent, or lets it go on.
    void Pause(bool on) {
        if (process_.state() == QProcess::Running) ::kill(static_cast<pid_t>(process_.processId()), on ? SIGSTOP : SIGCONT);
    }
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        Pause(false);
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }

private:
    QProcess process_;
    QString path_;
};

// Station invNo connected, stored as detected with this model (by default
// the simulator's VX21S4a).
inline void ConnectStation(TKorvanIniFile& ini, int invNo, std::uint16_t type = 0x2113, std::uint16_t cap = 3000,
                           std::uint16_t rom = 50000) {
    const auto k = static_cast<std::size_t>(invNo);
    ini.ConnectInfo.Chk[k] = true;
    ini.ConnectInfo.InvType[k] = type;
    ini.ConnectInfo.Capacity[k] = cap;
    ini.ConnectInfo.RomVer[k] = rom;
}

// The station set on the device, with the settings' line values; the
// stations are not switched to another protocol at exit.
struct TSimLine {
    TQtDispatcher dispatcher{qApp};
    TInverters1 inverters{dispatcher};
    TSimLine(const QString& device, const TKorvanIniFile& ini) {
        auto comm = std::make_unique<TCommVantel>();
        comm->SetDevice(device.toStdString());
        inverters.SetComm(std::move(comm));
        inverters.ApplyCommSettings(false, ini.TransmitInfo);
        inverters.KorvanTransmit1().ProtcolChange = 0;
    }
};
