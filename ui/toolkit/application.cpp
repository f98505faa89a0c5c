// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include "program_info.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <array>

namespace toolkit {

namespace {

const QString ProgramIconPattern = QStringLiteral(":/assets/icons/%1/orbek-prk.png");
const QString LogoPattern = QStringLiteral(":/assets/logo/orbek-logo-%1.png");

const QColor LightGrey{0xC0, 0xC0, 0xC0};

// pathPattern has %1 for the size in pixels; sizes ascend.
template<std::size_t N>
QPixmap picture(const QString &pathPattern, const std::array<int, N> &sizes, int logicalSize)
{
    const int needed = qCeil(logicalSize * qApp->devicePixelRatio());
    const auto sharp
        = std::find_if(sizes.begin(), sizes.end(), [needed](int size) { return size >= needed; });
    return QPixmap(pathPattern.arg(sharp != sizes.end() ? *sharp : sizes.back()));
}

} // namespace

void prepareApplication(QApplication &app)
{
    // Liberation Sans has the metrics the windows were drawn with; fontconfig
    // would otherwise pick a wider generic sans and clip captions.
    QFont::insertSubstitution(DesignFontFamily, QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"),
                              QStringLiteral("Liberation Sans Narrow"));
    useGermanQtTexts(app);
}

void useGermanQtTexts(QCoreApplication &app)
{
    // The interface is German whatever the locale, Qt's own texts included.
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

QFont designFont(const QString &family, qreal pointSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont windowFont()
{
    return designFont(DesignFontFamily, 8.25, true);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : program::IconSizes)
        icon.addFile(ProgramIconPattern.arg(size), QSize(size, size));
    return icon;
}

void useProgramIcon()
{
    static bool inUse = false;
    if (!inUse) {
        inUse = true;
        QApplication::setWindowIcon(programIcon());
    }
}

QPixmap programIconPicture(int logicalSize)
{
    return picture(ProgramIconPattern, program::IconSizes, logicalSize);
}

QPixmap logoPicture(int logicalSize)
{
    return picture(LogoPattern, program::LogoSizes, logicalSize);
}

QPalette designPalette(const QPalette &from, const QColor &text)
{
    QPalette grey = from;
    grey.setColor(QPalette::Window, LightGrey);
    grey.setColor(QPalette::WindowText, text);
    grey.setColor(QPalette::Button, QApplication::palette().color(QPalette::Base));
    return grey;
}

void endProgram()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace toolkit
