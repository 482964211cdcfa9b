/*
 * Copies the shipped .prm samples into the user's folder and returns how many were copied. It
 * copies nothing unless that folder is missing or empty and is not the shipped folder itself. A
 * failure to make the folder gives 0, and a failed copy only lowers the count.
 */
#include "workspace/SampleSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int OfferSampleSets(const QString& shippedFolder, const QString& userFolder) {
    const QDir shipped(shippedFolder);
    if (!shipped.exists()) return 0;
    // Comparing canonical paths catches the same folder reached by different spellings or links.
    if (QDir(shippedFolder).canonicalPath() == QDir(userFolder).canonicalPath()) return 0;
    QDir user(userFolder);
    if (user.exists() && !user.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return 0;
    if (!QDir().mkpath(userFolder)) return 0;
    int copied = 0;
    const QStringList samples = shipped.entryList({QStringLiteral("*.prm")}, QDir::Files, QDir::Name);
    for (const QString& name : samples) {
        const QString to = user.filePath(name);
        if (QFileInfo::exists(to) || !QFile::copy(shipped.filePath(name), to)) continue;
        // The shipped copy may be read-only; the user's copy is the user's.
        QFile(to).setPermissions(QFile(to).permissions() | QFile::ReadOwner | QFile::WriteOwner);
        ++copied;
    }
    return copied;
}
