// The pictures drawn at build time into the program folder: every file the windows
// load is there, is a JPEG of the size its window lays out, and carries a legible
// caption where one belongs.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

QString imagePath(const QString &file)
{
    return QStringLiteral(QUILL_PROGRAM_DIR "/images/") + file;
}

QImage load(const QString &file)
{
    QImageReader reader(imagePath(file));
    QImage image = reader.read();
    if (image.isNull())
        qWarning("%s: %s", qPrintable(file), qPrintable(reader.errorString()));
    return image;
}

// Pixels in `area` whose brightness differs strongly from the area's median
// brightness: strokes of text or marks on an otherwise smooth ground.
int inkPixels(const QImage &image, const QRect &area)
{
    std::array<int, 256> histogram{};
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++histogram[qGray(image.pixel(x, y))];
    int median = 0;
    for (int seen = 0; seen * 2 < area.width() * area.height(); ++median)
        seen += histogram[median];
    int ink = 0;
    for (int level = 0; level < 256; ++level)
        if (std::abs(level - median) > 80)
            ink += histogram[level];
    return ink;
}

double meanGray(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

struct Tile {
    const char *file;
    const char *caption;
};

// Function buttons of the main window (160x120, icon over caption).
const Tile kTiles[] = {
    {"logo1-1.jpg", "修改密码"},
    {"logo1-2.jpg", "数据导出"},
    {"logo1-3.jpg", "数据导入"},
    {"logo1-4.jpg", "数据同步"},
    {"logo2-1.jpg", "申报表录入"},
    {"logo2-2.jpg", "纳税申报表在线上传"},
    {"logo3-1.jpg", "社保信息录入"},
    {"logo3-2.jpg", "社保信息在线上传"},
    {"logo4-1.jpg", "数据录入"},
    {"logo4-2.jpg", "数据上传"},
    {"logo5-1.jpg", "个税明细录入"},
    {"logo6-1.jpg", "申报信息查询"},
    {"logo6-2.jpg", "社保信息查询"},
    {"logo6-3.jpg", "涉税财务信息查询"},
    {"logo6-4.jpg", "个人所得税代扣代缴明细信息查询"},
    {"logo6-5.jpg", "纳税人登记信息查询"},
    {"logo6-6.jpg", "纳税人税种鉴定信息查询"},
    {"logo6-7.jpg", "银行登记信息查询"},
};

// Lower part of a function button, where its caption sits below the icon.
const QRect kTileCaption(8, 74, 144, 42);

}  // namespace

class ProgramImagesTest : public QObject {
    Q_OBJECT

private slots:
    void pictureIsThere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        const auto row = [](const char *file, int width, int height) {
            QTest::newRow(file) << QString::fromLatin1(file) << QSize(width, height);
        };
        row("login_left.jpg", 392, 415);
        row("login_right.jpg", 218, 415);
        row("login_enter.jpg", 80, 32);
        row("login_exit.jpg", 80, 32);
        row("banner.jpg", 800, 77);
        row("minimize.jpg", 18, 18);
        row("close.jpg", 18, 18);
        for (int k = 1; k <= 6; ++k) {
            const QByteArray off = "logo" + QByteArray::number(k) + ".jpg";
            const QByteArray on = "logo" + QByteArray::number(k) + "-o.jpg";
            row(off.constData(), 149, 49);
            row(on.constData(), 149, 49);
        }
        for (const Tile &tile : kTiles)
            row(tile.file, 160, 120);
    }

    void pictureIsThere()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QVERIFY2(QFile::exists(imagePath(file)), qPrintable(imagePath(file) + " is missing"));
        QCOMPARE(QImageReader::imageFormat(imagePath(file)), QByteArray("jpeg"));
        const QImage image = load(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
    }

    // A caption leaves a good share of its area in strokes that stand out from the ground.
    void captionIsDrawn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QRect>("area");
        QTest::newRow("login_enter") << "login_enter.jpg" << QRect(16, 6, 48, 20);
        QTest::newRow("login_exit") << "login_exit.jpg" << QRect(16, 6, 48, 20);
        QTest::newRow("login_right title") << "login_right.jpg" << QRect(40, 68, 138, 30);
        QTest::newRow("banner") << "banner.jpg" << QRect(100, 12, 420, 52);
        QTest::newRow("section off") << "logo2.jpg" << QRect(50, 8, 90, 33);
        QTest::newRow("section on") << "logo2-o.jpg" << QRect(50, 8, 80, 33);
        for (const Tile &tile : kTiles)
            QTest::newRow(tile.file) << QString::fromLatin1(tile.file) << kTileCaption;
    }

    void captionIsDrawn()
    {
        QFETCH(QString, file);
        QFETCH(QRect, area);
        const QImage image = load(file);
        QVERIFY(!image.isNull());
        const int ink = inkPixels(image, area);
        QVERIFY2(ink * 25 >= area.width() * area.height(),
                 qPrintable(QStringLiteral("%1: only %2 caption pixels in %3x%4")
                                .arg(file)
                                .arg(ink)
                                .arg(area.width())
                                .arg(area.height())));
    }

    // Long captions are wrapped or shrunk, never run into the edges of the button.
    void tileCaptionFitsInside_data()
    {
        QTest::addColumn<QString>("file");
        for (const Tile &tile : kTiles)
            QTest::newRow(tile.caption) << QString::fromLatin1(tile.file);
    }

    void tileCaptionFitsInside()
    {
        QFETCH(QString, file);
        const QImage image = load(file);
        QVERIFY(!image.isNull());
        const QRect left(4, kTileCaption.top(), 4, kTileCaption.height());
        const QRect right(image.width() - 8, kTileCaption.top(), 4, kTileCaption.height());
        const QRect below(8, image.height() - 5, image.width() - 16, 2);
        QCOMPARE(inkPixels(image, left), 0);
        QCOMPARE(inkPixels(image, right), 0);
        QCOMPARE(inkPixels(image, below), 0);
    }

    // The login window lays dark labels and line edits over this band of the picture.
    void loginFormGroundIsLight()
    {
        const QImage image = load(QStringLiteral("login_right.jpg"));
        QVERIFY(!image.isNull());
        for (int y = 120; y < 330; ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(qGray(image.pixel(x, y)) > 200,
                         qPrintable(QStringLiteral("dark pixel at %1,%2").arg(x).arg(y)));
    }

    void activeSectionStandsOut()
    {
        for (int k = 1; k <= 6; ++k) {
            const QImage off = load(QStringLiteral("logo%1.jpg").arg(k));
            const QImage on = load(QStringLiteral("logo%1-o.jpg").arg(k));
            QVERIFY(!off.isNull() && !on.isNull());
            QVERIFY2(std::abs(meanGray(off) - meanGray(on)) > 60,
                     qPrintable(QStringLiteral("logo%1: active and inactive look alike").arg(k)));
        }
    }
};

QTEST_MAIN(ProgramImagesTest)
#include "program_images_test.moc"
