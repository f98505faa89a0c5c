// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "emulators.h"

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

} // namespace calc
