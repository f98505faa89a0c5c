// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/application.h"

#include "calc/program_info.h"
#include "cli/cli.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImageReader>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <array>

namespace toolkit {

namespace {

const QString ProgramIconPattern = QStringLiteral(":/assets/icons/%1/orbek-prk.png");
const QString LogoPattern = QStringLiteral(":/assets/logo/orbek-logo-%1.png");

const QColor LightGrey{0xC0, 0xC0, 0xC0};

// The largest raster of the window icon, in device-independent pixels: X11
// sends a window every size its icon has, and frames and task switchers show
// none larger; the 256-pixel raster alone would be a quarter of a megabyte.
constexpr int LargestWindowIcon = 64;

// A PNG of the program's resources, decoded for the control that shows it and
// freed with it (the start-up screen's when it closes). Read as PNG outright:
// told only a file name, Qt first loads every image plugin to ask each
// whether it reads the file.
QPixmap loadPicture(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// pathPattern has %1 for the size in pixels; sizes ascend.
template<std::size_t N>
QPixmap picture(const QString &pathPattern, const std::array<int, N> &sizes, int logicalSize)
{
    const int needed = qCeil(logicalSize * qApp->devicePixelRatio());
    const auto sharp
        = std::find_if(sizes.begin(), sizes.end(), [needed](int size) { return size >= needed; });
    return loadPicture(pathPattern.arg(sharp != sizes.end() ? *sharp : sizes.back()));
}

// Every colour of every group marked as set: Qt then takes the palette as it
// is for a widget instead of a new copy resolved against the inherited one.
QPalette withEveryColourSet(QPalette palette)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            palette.setBrush(g, r, palette.brush(g, r));
        }
    }
    return palette;
}

// Whether the system has a family of that very name. QFontDatabase::hasFamily
// would first ask fontconfig for what the name stands for (Arial for Liberation
// Sans), a search of its own for every name at every start.
bool installed(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The fonts shipped beside the program where the system has none of its own
// (the Windows build, under Wine in particular).
void addShippedFonts()
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    const QStringList files = folder.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(folder.filePath(file));
    // A system without even Arial (Wine) has no dialog face either, and Qt's
    // default font would fall back to a serif one.
    if (!files.isEmpty() && !installed(QStringLiteral("Arial"))) {
        QFont dialogFont(QStringLiteral("Liberation Sans"));
        dialogFont.setPointSizeF(QApplication::font().pointSizeF());
        QApplication::setFont(dialogFont);
    }
}

// family where the system has it (Arial on Windows), else its Liberation
// twin of the same metrics, which Linux has and the Windows build ships.
QString installedOrTwin(const QString &family, const QString &twin)
{
    return installed(family) ? family : twin;
}

} // namespace

void prepareFonts()
{
    addShippedFonts();
    // Arial's metrics (and Liberation Sans's) are those the windows were drawn
    // with; fontconfig would otherwise pick a wider generic sans and clip
    // captions.
    const QString sans
        = installedOrTwin(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(DesignFontFamily, sans);
    if (sans != QLatin1String("Arial"))
        QFont::insertSubstitution(QStringLiteral("Arial"), sans);
    QFont::insertSubstitution(
        QStringLiteral("Arial Narrow"),
        installedOrTwin(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")));
}

void prepareApplication(QApplication &)
{
    prepareFonts();
    // The interface is German whatever the locale, Qt's own texts included.
    cli::useGermanQtTexts();
}

QFont designFont(const QString &family, qreal pointSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return withInstalledFamily(font);
}

QFont withInstalledFamily(QFont font)
{
    font.setFamily(QFont::substitute(font.family()));
    return font;
}

QFont windowFont()
{
    return designFont(DesignFontFamily, 8.25, true);
}

QFont fixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Wine names Courier New but has none: Qt would fall back to a serif face.
    const QFontInfo drawn(font);
    font.setFamily(drawn.fixedPitch() ? drawn.family() : QStringLiteral("Liberation Mono"));
    return font;
}

QIcon programIcon()
{
    QIcon icon;
    const qreal largest = LargestWindowIcon * qApp->devicePixelRatio();
    for (int size : program::IconSizes) {
        if (size <= largest)
            icon.addPixmap(loadPicture(ProgramIconPattern.arg(size)));
    }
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

void useDesignPalette(QWidget *window, const QColor &text)
{
    static qint64 madeFrom = 0;
    static QHash<QRgb, QPalette> byText;
    const QPalette application = QApplication::palette();
    if (application.cacheKey() != madeFrom) {
        byText.clear();
        madeFrom = application.cacheKey();
    }
    auto shared = byText.find(text.rgba());
    if (shared == byText.end())
        shared = byText.insert(text.rgba(), withEveryColourSet(designPalette(application, text)));
    window->setPalette(*shared);
    const auto controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls)
        control->setPalette(*shared);
}

void endProgram()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

} // namespace toolkit
