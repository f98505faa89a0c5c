// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/drive_tables.h"

#include <QLocale>
#include <QString>

#include <array>
#include <vector>

// The drive tables in German words for the "Laufwerk wählen" box and the
// drives command: numbers grouped for reading, C/H/S never grouped, MB of
// 10^6 bytes as the makers count.
namespace calc {

struct DriveText
{
    QString maker;
    QString name; // the model, or "BIOS-Typ 2 (IBM PC AT/PS/2)"
    QString interface;
    QString cylinders;
    QString heads;
    QString sectors;
    QString precomp;
    QString landingZone;
    QString capacity;      // C x H x S x 512 in MB
    QString capacityBytes; // the same in bytes, exactly
    QString stated;        // as the source states it
    QString remarks;       // the difference, the note, sources that disagree
    QString source;
};

inline constexpr int DriveColumnCount = 12;
// Where cells() puts each.
inline constexpr int DriveMakerColumn = 0;
inline constexpr int DriveNameColumn = 1;
inline constexpr int DriveInterfaceColumn = 2;
inline constexpr int DriveCylindersColumn = 3;
inline constexpr int DriveHeadsColumn = 4;
inline constexpr int DriveSectorsColumn = 5;
inline constexpr int DrivePrecompColumn = 6;
inline constexpr int DriveLandingZoneColumn = 7;
inline constexpr int DriveCapacityColumn = 8;
inline constexpr int DriveStatedColumn = 9;
inline constexpr int DriveRemarksColumn = 10;
inline constexpr int DriveSourceColumn = 11;
std::array<QString, DriveColumnCount> driveColumns();
std::array<QString, DriveColumnCount> cells(const DriveText &text);

// Every number of a row in one line, for where its columns do not all fit:
// "MFM, C/H/S 615/4/17, Präkomp. ab 300, Landezone 615, 21.411.840 Byte
// (21,41 MB), Angabe der Quelle: 21,4 MB, formatiert".
QString driveFacts(const DriveText &text);
// rows[index] in words; the other rows name the sources that disagree.
DriveText driveText(const std::vector<DriveRow> &rows, std::size_t index,
                    const QLocale &locale = QLocale());
// Whether C x H x S x 512 and the stated capacity agree, and by how much they differ.
QString capacityDifference(const DriveRow &row, const QLocale &locale = QLocale());
QString problemText(const TableProblem &problem);
// "3 von 173 Zeilen aus 5 Tabellen", and where the tables were looked for when none was found.
QString driveSummary(const DriveTables &tables, std::size_t shown, const QStringList &folders);

} // namespace calc
