// The installed MIME type as a desktop sees it (Qt reads the same
// shared-mime-info database as file managers; XDG_DATA_DIRS points at the
// scratch install), and the window icon compiled into the program.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "app/AppIcon.h"

namespace {

const QString kType = QStringLiteral("application/x-vantel-parameters");

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(DesktopMime, ShippedSetsAndTheirContent) {
    QMimeDatabase db;
    ASSERT_TRUE(db.mimeTypeForName(kType).isValid()) << "type not installed";
    EXPECT_TRUE(db.mimeTypeForName(kType).inherits(QStringLiteral("text/plain")));
    for (const char* name : {"Sample.prm", "Conveyor2.prm"})
        EXPECT_EQ(db.mimeTypeForFile(QStringLiteral(VANTEL_DATA_DIR "/Data/") + name).name(), kType) << name;

    QTemporaryDir dir;
    QFile sample(QStringLiteral(VANTEL_DATA_DIR "/Data/Sample.prm"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray set = sample.readAll();
    // By content alone: a set saved without its extension, also after a
    // byte order mark; a text that merely mentions the section is not one.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ours;
    } cases[] = {
        {"pump-set", set, true},
        {"pump-set-bom", QByteArray("\xEF\xBB\xBF") + set, true},
        {"empty-set", "[Management]\nTitle=x\n", true},
        {"notes", "Sets start with [Management]\r\n", false},
        {"other-ini", "[Settings]\r\nTitle=x\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.mimeTypeForFile(Write(dir, QString::fromLatin1(c.name), c.bytes)).name() == kType, c.ours)
            << c.name;
    // The extension alone: an empty file named *.prm.
    EXPECT_EQ(db.mimeTypeForFile(Write(dir, QStringLiteral("new.prm"), {})).name(), kType);
}

TEST(DesktopIcon, EverySizeFromTheResource) {
    const QIcon icon = VantelAppIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
        // A rounded square: transparent corners, an opaque middle.
        const QImage image = icon.pixmap(QSize(s, s)).toImage();
        ASSERT_EQ(image.size(), QSize(s, s)) << s;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << s;
        EXPECT_EQ(qAlpha(image.pixel(s / 2, s / 2)), 255) << s;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
