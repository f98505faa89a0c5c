// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"
#include "calc/size_geometries.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The geometry of named drive models and of BIOS drive types, every row with
// its source, from plain text tables (CSV, UTF-8, a header naming each
// column) that ship with the program and that a user can extend. Reading and
// searching only; the words are in drive_tables_report.h.
namespace calc {

// The unit a source states a capacity in: bytes, MB of 10^6 bytes or MiB.
enum class StatedUnit { Bytes, Megabytes, Mebibytes };
enum class StatedBasis { Unknown, Formatted, Unformatted };

struct StatedCapacity
{
    double value = 0;
    StatedUnit unit = StatedUnit::Megabytes;
    double step = 1; // the place of the last digit written: 0.01 for "21.41"
    StatedBasis basis = StatedBasis::Unknown;
};

struct DriveRow
{
    QString maker;
    QString model;      // empty for a BIOS type
    QString biosFamily; // the BIOS whose table lists the type
    std::optional<std::uint32_t> biosType;
    QString interface; // MFM, RLL, ESDI, IDE, SCSI or empty where the source names none
    WholeGeometry geometry;
    std::optional<std::uint32_t> precomp; // first precompensated cylinder
    bool withoutPrecomp = false;          // the source says: none
    std::optional<std::uint32_t> landingZone;
    std::optional<StatedCapacity> stated;
    QString note;   // why a capacity differs, or what the source leaves out
    QString source; // document and page, or address
    QString table;  // the file's name without ".csv"
    int line = 0;
};

// What a table may hold, so that C x H x S x 512 and a stated capacity stay
// exact in 64 bits: BIOS and ATA geometries stay far below.
inline constexpr std::uint32_t MaxTableCylinders = 65535;
inline constexpr std::uint32_t MaxTableHeadsOrSectors = 255;
inline constexpr double MaxStatedValue = 1e15;
inline constexpr int MaxStatedDecimals = 6;

// The columns a table's header names; the ones marked required must be there.
inline constexpr const char *DriveColumns[]
    = {"maker",           "model",       "bios_family",  "bios_type", "interface",
       "cylinders",       "heads",       "sectors",      "precomp",   "landing_zone",
       "stated_capacity", "stated_unit", "stated_basis", "note",      "source"};
inline constexpr const char *RequiredDriveColumns[] = {"cylinders", "heads", "sectors", "source"};

enum class TableProblemKind {
    Unreadable,
    MissingColumn, // column names it
    BadValue,      // column names it
    NoSource,
    NoName,          // neither a model nor a BIOS type
    UnbalancedQuote, // a quoted field never closed
    FieldCount,      // more fields than the header names columns
};

struct TableProblem
{
    QString file;
    int line = 0;
    TableProblemKind kind = TableProblemKind::Unreadable;
    QString column;
};

struct DriveTables
{
    std::vector<DriveRow> rows;
    QStringList files; // read, in order
    std::vector<TableProblem> problems;
};

// One table's text; name is the file's name without ".csv". Rows with a
// problem are left out and reported.
DriveTables readDriveTable(const QString &name, const QByteArray &content);
// Every *.csv of the folders; a file name met again in a later folder is
// skipped, so that a user's copy in the first folder replaces the shipped one.
DriveTables loadDriveTables(const QStringList &folders);
// The user's own folder first, then beside the program, then the installed data.
QStringList driveTableFolders();

std::uint64_t capacityBytes(const DriveRow &row); // C x H x S x 512
double statedBytes(const StatedCapacity &stated);
// C x H x S x 512 within the stated value's last digit (rounded or cut off
// alike); exactly for bytes.
bool statedCapacityMatches(const DriveRow &row);

// What a search text asks for: words that must all occur in maker, model,
// BIOS family or interface (case, blanks and hyphens ignored: "ST225" finds
// "ST-225"), a BIOS type ("Typ 46", "Type 46") and a size with its unit as
// the "Geometrie vorschlagen" box reads it ("40 MB", "21411840 Byte").
struct DriveQuery
{
    QStringList words;
    std::optional<std::uint32_t> biosType;
    std::optional<DiskSize> size;
};

DriveQuery readDriveQuery(const QString &text, const QLocale &locale = QLocale());
// A size matches a row whose C x H x S x 512 or stated capacity lies within
// this share of it.
inline constexpr double SizeTolerance = 0.1;
bool driveMatches(const DriveRow &row, const DriveQuery &query);
// The indexes of the matching rows: named models first, then BIOS types,
// each in the tables' order.
std::vector<std::size_t> findDrives(const std::vector<DriveRow> &rows, const QString &text,
                                    const QLocale &locale = QLocale());

// The rows of other sources for the same model (same maker) or the same BIOS
// family and type whose numbers differ: sources that disagree. (One source's
// several geometries of a model, native and translated, are no disagreement.)
std::vector<std::size_t> disagreeingRows(const std::vector<DriveRow> &rows, std::size_t index);

} // namespace calc
