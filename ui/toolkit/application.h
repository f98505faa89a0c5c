// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QApplication;

// Program-wide set-up of the toolkit, and the end of the program.
namespace toolkit {

// Font substitutes for the design's fonts and Qt's own texts in German.
// Call before the first widget is made.
void prepareApplication(QApplication &app);

// A font of the design, after substitution ("MS Sans Serif" is not on Linux).
QFont designFont(const QString &family, qreal pointSize, bool bold, bool italic = false);

// The font of every window and its controls: "MS Sans Serif" 8.25 pt bold.
QFont windowFont();

QIcon programIcon();

// Makes the program icon the icon of every window from now on. Called by the
// first window with a frame: decoding the icon's sizes would delay the
// start-up screen, which shows none.
void useProgramIcon();

// The picture from a set of rasters (pathPattern with %1 for the size in
// pixels) that is sharpest for a control of the given logical size on the
// screen: the smallest raster at least as large, else the largest. The sizes
// are given in ascending order.
QPixmap picture(const QString &pathPattern, std::initializer_list<int> sizes, int logicalSize);

inline const QString ProgramIconPattern = QStringLiteral(":/assets/icons/%1/orbek-prk.png");
inline const QString LogoPattern = QStringLiteral(":/assets/logo/orbek-logo-%1.png");

// Closes every window of the program at once and leaves the event loop with
// exit status 0; nothing is asked and nothing is saved.
void endProgram();

} // namespace toolkit
