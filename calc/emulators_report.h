// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/emulators.h"

#include <QLocale>
#include <QString>

#include <array>

// The emulators' rows put into German words for the "Für Emulatoren" box:
// each emulator's name and version, and its verdict in one sentence.
namespace calc {

// "Emulator", "Zeilen", "Urteil".
std::array<QString, 3> emulatorColumns();
// "QEMU 7.2", "86Box 5.0, MFM".
QString emulatorTitle(Emulator emulator);
// "rohes Abbild", "VHD", "qcow2".
QString imageFormatName(ImageFileFormat format);
QString verdictSentence(const EmulatorRow &row, const QLocale &locale = QLocale());
// "QEMU 7.2: DOS sieht 1023/16/63, LBA 1.032.192 Sektoren — wie angekündigt".
QString checkSentence(const GuestCheck &check, const QLocale &locale = QLocale());
// "DOS sieht 1023/16/63, LBA 1.032.192 Sektoren".
QString guestViewText(const GuestView &view, const QLocale &locale = QLocale());
// "Geometrie: 1024/16/63 = 528.482.304 Byte".
QString geometrySummary(const WholeGeometry &geometry, const QLocale &locale = QLocale());
// What the lines assume of the image: its format and size as read, or raw.
QString imageSummary(const EmulatorImage &image, const QLocale &locale = QLocale());
// The message when a field holds no usable value for the lines.
QString unusableFieldText(const QString &caption);
// Why the lines assume a raw image: the file is not there, or the reason it could not be read.
QString rawAssumed(const QString &reason);
// Why an image of a format the lines do not name counts as raw.
QString formatNotNamed(const QString &formatName);

} // namespace calc
