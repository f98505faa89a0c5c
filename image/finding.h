// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// What an inspection finds wrong with an image: faults of the file itself
// and disagreements between the geometries and sizes it records. The kinds
// are the rows of image/finding_kinds.def, each with what its two values
// hold; the German sentences are made in image/reports/.
namespace image {

enum class GeometrySource {
    VhdFooter,
    PartitionTable,
    BootSector,
    // the fields of the containers that emulators keep their disks in
    VmdkDescriptor,     // ddb.geometry.cylinders, heads, sectors
    VmdkBiosDescriptor, // ddb.geometry.biosCylinders, biosHeads, biosSectors
    VmdkCowdHeader,
    VdiLegacy,
    VdiLogical,
    ChdMetadata, // the 'GDDD' entry
    ChdIdentify, // the ATA IDENTIFY block of an 'IDNT' entry
    Chd12Header, // the header of versions 1 and 2
    HdiHeader,
    NhdHeader,
    HdxHeader,
    RdbHeader,
    RdbPartition,
    // what the operating system reports for a drive (Windows does)
    System,
};

// How much a finding weighs: a fault of the file, a disagreement between
// what it records, or a note.
enum class Severity { FileFault, Disagreement, Note };

enum class FindingKind {
#define FINDING(kind, id, severity, group, sentence) kind,
#include "image/finding_kinds.def"
#undef FINDING
};

// A kind's row of image/finding_kinds.def: its JSON name and its weight.
struct FindingKindRow
{
    FindingKind kind;
    std::string_view id;
    Severity severity;
};

inline constexpr FindingKindRow FindingKinds[] = {
#define FINDING(kind, id, severity, group, sentence) {FindingKind::kind, id, Severity::severity},
#include "image/finding_kinds.def"
#undef FINDING
};

constexpr const FindingKindRow &findingKindRow(FindingKind kind)
{
    return FindingKinds[std::size_t(kind)];
}
constexpr Severity severity(FindingKind kind)
{
    return findingKindRow(kind).severity;
}
constexpr std::string_view findingId(FindingKind kind)
{
    return findingKindRow(kind).id;
}

struct Finding
{
    explicit Finding(FindingKind kind, std::uint64_t value = 0, std::uint64_t other = 0)
        : kind(kind)
        , value(value)
        , other(other)
    {}
    Finding &at(std::uint64_t offset)
    {
        fileOffset = offset;
        return *this;
    }
    Finding &ofPartition(int number)
    {
        partition = number;
        return *this;
    }
    Finding &from(GeometrySource geometrySource)
    {
        source = geometrySource;
        return *this;
    }

    FindingKind kind;
    std::uint64_t value = 0;
    std::uint64_t other = 0;
    int partition = 0;                                 // for partition findings; 0: the whole disk
    GeometrySource source = GeometrySource::VhdFooter; // for NotWholeCylinders
    std::optional<std::uint64_t> fileOffset;           // where the faulty field lies in the file
};

} // namespace image
