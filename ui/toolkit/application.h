// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

// Program-wide set-up of the toolkit, and the end of the program.
namespace toolkit {

// Font substitutes for the design's fonts and Qt's own texts in German.
// Call before the first widget is made.
void prepareApplication(QApplication &app);

// The narrow cut of the design's sans, for captions that have no room to grow.
inline const QString NarrowFamily = QStringLiteral("Arial Narrow");

// A font of the design, after substitution ("MS Sans Serif" is not on Linux).
QFont designFont(const QString &family, qreal pointSize, bool bold, bool italic = false);

// The font of every window and its controls: "MS Sans Serif" 8.25 pt bold.
QFont windowFont();

QIcon programIcon();

// Closes every window of the program at once and leaves the event loop with
// exit status 0; nothing is asked and nothing is saved.
void endProgram();

} // namespace toolkit
