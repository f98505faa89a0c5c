// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

// Program-wide set-up of the toolkit, and the end of the program.
namespace toolkit {

// Font substitutes for the design's fonts. Call before the first widget is made.
void prepareFonts();

// prepareFonts(), and Qt's own texts (buttons, context menus) in German.
void prepareApplication(QApplication &app);

// The design's font family; on Linux it is substituted by prepareFonts.
inline const QString DesignFontFamily = QStringLiteral("MS Sans Serif");

// A font of the design, after substitution ("MS Sans Serif" is not on Linux).
QFont designFont(const QString &family, qreal pointSize, bool bold, bool italic = false);

// font under the family that stands in for its own (see prepareFonts).
// Asked for a family it does not have, Qt first works out fallback families
// for it through fontconfig, a costly search before the first frame.
QFont withInstalledFamily(QFont font);

// The font of every window and its controls: "MS Sans Serif" 8.25 pt bold.
QFont windowFont();

// The program icon in the sizes a window's frame shows (up to 64 pixels at
// the screen's scale).
QIcon programIcon();

// Makes the program icon the icon of every window from now on. Called by the
// first window with a frame: decoding the icon's sizes would delay the
// start-up screen, which shows none.
void useProgramIcon();

// The program icon and the maker's logo for a picture control of the given
// logical size: the raster that is sharpest on the screen (the smallest at
// least as large, else the largest).
QPixmap programIconPicture(int logicalSize);
QPixmap logoPicture(int logicalSize);

// The design's light grey window background with the given text colour;
// buttons keep the system's background.
QPalette designPalette(const QPalette &from, const QColor &text);

// Gives window and each of its controls the design's palette on the
// application's, as one palette with every colour set, shared by all windows
// that ask with the same text colour. The style caches its drawings by
// palette, so a window made afresh for each showing with a palette made
// afresh would leave new drawings in that cache every time.
void useDesignPalette(QWidget *window, const QColor &text);

// Closes every window of the program at once and leaves the event loop with
// exit status 0; nothing is asked and nothing is saved.
void endProgram();

} // namespace toolkit
