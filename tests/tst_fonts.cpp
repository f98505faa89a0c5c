// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the windows use, as the system draws them: the faces of Arial's
// metrics (the system's or the Liberation twins the Windows build ships), a
// fixed-pitch face for lines to copy, and every letter drawn, the capital I
// above all (Wine draws none in Liberation Sans 1.07). Run under Wine with
// "-platform windows" it checks Windows' own font engine.
#include "ui/toolkit/application.h"
#include "window_fixture.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>

using namespace Qt::StringLiterals;

class TestFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void facesOfTheDesign_data();
    void facesOfTheDesign();
    void fixedPitchForLines();
    void everyLetterDrawn_data();
    void everyLetterDrawn();
    void shippedFilesDrawn_data();
    void shippedFilesDrawn();
};

namespace {

QFont dialogFont()
{
    return QApplication::font();
}

QFont narrowFont()
{
    return toolkit::designFont(QStringLiteral("Arial Narrow"), 24, true, true);
}

// The dark pixels of text drawn black on white.
int inkOf(const QString &text, const QFont &font)
{
    QImage canvas(200, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();
    int ink = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            ink += qGray(canvas.pixel(x, y)) < 160 ? 1 : 0;
    }
    return ink;
}

} // namespace

void TestFonts::facesOfTheDesign_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("faces");
    const QStringList sans{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    QTest::newRow("window") << toolkit::windowFont() << sans;
    QTest::newRow("narrow") << narrowFont()
                            << QStringList{QStringLiteral("Arial Narrow"),
                                           QStringLiteral("Liberation Sans Narrow")};
}

void TestFonts::facesOfTheDesign()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, faces);
    QVERIFY2(faces.contains(QFontInfo(font).family()), qPrintable(QFontInfo(font).family()));
}

void TestFonts::fixedPitchForLines()
{
    const QFont font = toolkit::fixedPitchFont();
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
    const QFontMetrics metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
             metrics.horizontalAdvance(QStringLiteral("WWWW")));
}

void TestFonts::everyLetterDrawn_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("window") << toolkit::windowFont();
    QTest::newRow("dialog") << dialogFont();
    QTest::newRow("fixed") << toolkit::fixedPitchFont();
    QFont regular = toolkit::windowFont();
    regular.setBold(false);
    QTest::newRow("window, regular") << regular;
}

void TestFonts::everyLetterDrawn()
{
    QFETCH(QFont, font);
    const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÄÖÜäöüß0123456789");
    for (const QChar letter : letters)
        QVERIFY2(
            inkOf(letter, font) > 0,
            qPrintable(QStringLiteral("„%1“ in %2").arg(letter).arg(QFontInfo(font).family())));
    // Drawn in a word as well: "BIOS" is wider than "BOS" by a whole letter.
    const QFontMetrics metrics(font);
    QVERIFY(inkOf(QStringLiteral("BIOS"), font) > inkOf(QStringLiteral("BOS"), font));
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("BIOS"))
            > metrics.horizontalAdvance(QStringLiteral("BOS")));
}

void TestFonts::shippedFilesDrawn_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("window") << toolkit::windowFont();
    QFont regular = toolkit::windowFont();
    regular.setBold(false);
    QTest::newRow("window, regular") << regular;
    QTest::newRow("fixed") << toolkit::fixedPitchFont();
    QTest::newRow("narrow") << narrowFont();
}

// A Liberation face drawn is the very file shipped beside the program, not
// another version of it the system has (Wine takes Linux's fonts too).
void TestFonts::shippedFilesDrawn()
{
    QFETCH(QFont, font);
    const QDir folder(QCoreApplication::applicationDirPath() + u"/fonts"_s);
    const QStringList files = folder.entryList({u"*.ttf"_s}, QDir::Files);
    if (files.isEmpty())
        QSKIP("no fonts beside the program: the system's are drawn");
    const QRawFont drawn = QRawFont::fromFont(font);
    if (!drawn.familyName().startsWith(u"Liberation"_s))
        QSKIP(qPrintable(u"the system's own face %1"_s.arg(drawn.familyName())));
    const QByteArray head = drawn.fontTable("head");
    QVERIFY(!head.isEmpty());
    for (const QString &file : files) {
        const QRawFont shipped(folder.filePath(file), 12);
        if (shipped.familyName() == drawn.familyName() && shipped.weight() == drawn.weight()
            && shipped.style() == drawn.style()) {
            QCOMPARE(shipped.fontTable("head"), head);
            return;
        }
    }
    QFAIL(qPrintable(u"%1 (weight %2) is not one of the files shipped"_s.arg(drawn.familyName())
                         .arg(drawn.weight())));
}

ORBEK_WINDOW_TEST_MAIN(TestFonts)
#include "tst_fonts.moc"
