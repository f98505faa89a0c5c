// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// From one size, as a drive label or a tool prints it, to the geometry each
// common rule gives. Sizes are counted in whole 512-byte sectors; bytes past
// the last whole sector are kept aside as left over.
namespace calc {

enum class SizeUnit {
    Sectors,
    Bytes,
    Kilobytes,
    Megabytes,
    Gigabytes,
    Terabytes,
    Kibibytes,
    Mebibytes,
    Gibibytes,
    Tebibytes
};

inline constexpr std::array AllSizeUnits{
    SizeUnit::Sectors,   SizeUnit::Bytes,     SizeUnit::Kilobytes, SizeUnit::Megabytes,
    SizeUnit::Gigabytes, SizeUnit::Terabytes, SizeUnit::Kibibytes, SizeUnit::Mebibytes,
    SizeUnit::Gibibytes, SizeUnit::Tebibytes};

// What one unit holds: a sector, a byte, 10^3 .. 10^12 or 2^10 .. 2^40 bytes.
std::uint64_t unitByteCount(SizeUnit unit);
double unitBytes(SizeUnit unit);

// A size exactly as typed: whole sectors, and the bytes past the last of
// them as a decimal, leftoverUnits / 10^leftoverScale (20.48 is 2048 at 2).
struct DiskSize
{
    std::uint64_t sectors = 0;       // whole sectors within it
    std::uint64_t leftoverUnits = 0; // past the last whole sector, below 512
    int leftoverScale = 0;           // decimal places of leftoverUnits

    bool hasLeftover() const { return leftoverUnits > 0; }
    // Near enough for a search by size; the exact bytes are bytesText's.
    double approximateBytes() const;
};

// The bytes of a size exactly, in plain digits with a dot before any
// fraction: "40018357780.48", "9444732965739289378816".
QString bytesText(const DiskSize &size);
// The bytes past the last whole sector the same way: "20.48", "0".
QString leftoverText(const DiskSize &size);

enum class SizeProblem {
    Empty,
    NotANumber,
    NotPositive,
    FractionalSectors,
    BelowOneSector,
    BeyondDouble,      // the number, or its bytes, is not a finite double
    BeyondSectorCount, // more than 2^64 - 1 sectors
    NoUnit,            // a bare number, and no unit chosen to read it in
    TooManyDigits      // more digits than the exact reading holds
};

struct SizeReading
{
    std::optional<DiskSize> size; // empty: problem says why
    SizeProblem problem = SizeProblem::Empty;
    std::optional<SizeUnit> typedUnit = {}; // a unit written after the number
};

// The unit a text names as people write it after a number: B, Byte, Bytes, s,
// Sektoren, sectors, LBA, KB .. TB, KiB .. TiB, and K, M, G, T as qemu-img
// and dd take them (2^10 .. 2^40); any case.
std::optional<SizeUnit> unitNamed(QStringView text);

// Reads the text with the program's number reading in the given locale; a
// unit typed after the number ("40 GB", "40GB", "78165360s", "78165360
// Sektoren") or "LBA" before it, as drive labels print the sector count
// ("LBA 78165360"), counts instead of the given one. Without a unit of its
// own and without a given one, a number is refused (SizeProblem::NoUnit).
SizeReading readSize(const QString &text, std::optional<SizeUnit> unit,
                     const QLocale &locale = QLocale());
// The same for a size in bytes; a fraction of a byte is kept as the shortest
// decimal that reads back to the same double.
SizeReading sizeFromBytes(double bytes);

enum class Rule {
    Ata,          // what a drive reports in its identify data
    Vhd,          // calc::vhdGeometry
    QemuVpc,      // what qemu-img create -f vpc writes
    Heads255,     // 255 heads, 63 sectors, as partitioning tools assume
    Heads64,      // 64 heads, 32 sectors: 1 MiB cylinders
    LbaAssist,    // calc::lbaAssist
    Bios1024x16,  // largest whole geometry within 1024/16/63
    Bios1024x255, // largest whole geometry within 1024/255/63
};

inline constexpr std::array AllRules{Rule::Ata,         Rule::Vhd,         Rule::QemuVpc,
                                     Rule::Heads255,    Rule::Heads64,     Rule::LbaAssist,
                                     Rule::Bios1024x16, Rule::Bios1024x255};

enum class Shortfall {
    None,
    BelowOneCylinder,    // fewer sectors than one cylinder of the shape
    BeyondCylinderCount, // more cylinders than 2^32 - 1
    BeyondQemuVpc,       // qemu-img refuses VHDs above 2040 GiB
};

// What a rule gives for a disk of the given sectors.
struct RuleGeometry
{
    std::optional<WholeGeometry> geometry; // empty: shortfall says why
    Shortfall shortfall = Shortfall::None;
    std::uint64_t capacitySectors = 0; // C x H x S, or the size itself where sizeInFooter
    bool capped = false;               // a cylinder limit left sectors out
    bool sizeInFooter = false;         // qemu-img's 65535/16/255 marker: the footer's size rules
};

// 16 heads, 63 sectors, whole cylinders, at most 16383 of them.
RuleGeometry ataGeometry(std::uint64_t sectors);
// heads x sectorsPerTrack cylinders, as many whole ones as fit.
RuleGeometry shapeGeometry(std::uint64_t sectors, std::uint32_t heads,
                           std::uint32_t sectorsPerTrack);
RuleGeometry vhdRuleGeometry(std::uint64_t sectors);
// As qemu-img 7.2 writes it for a size of the given sectors (the byte size
// rounded up to whole sectors): the VHD rule's geometry of the fewest sectors
// not below the size, searched upwards from the size itself; at the rule's
// largest geometry, 65535/16/255, qemu-img writes the size into the footer
// instead, up to 2040 GiB.
RuleGeometry qemuVpcGeometry(std::uint64_t sectors);
RuleGeometry lbaAssistGeometry(std::uint64_t sectors);
// The largest C x H x S not above the sectors with each value within the
// limit's; among equals the most sectors per track, then the fewest heads.
RuleGeometry largestGeometryWithin(std::uint64_t sectors, const WholeGeometry &limit);

RuleGeometry geometryByRule(Rule rule, const DiskSize &size);

// One row of the suggestion: a rule's geometry against the size.
struct Suggestion
{
    Rule rule;
    RuleGeometry result;
    std::uint64_t unusedSectors = 0;         // of the size's whole sectors
    std::uint64_t addedSectors = 0;          // beyond them
    std::vector<const char *> crossedLimits; // figures of calc::classicLimits()
};

std::vector<Suggestion> suggest(const DiskSize &size);

} // namespace calc
