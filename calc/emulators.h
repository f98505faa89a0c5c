// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What each emulator needs to see a disk of a given geometry: the exact line
// (or config lines) it reads, in its own order of the numbers, and what it
// does with that geometry and the image file: takes it, refuses it at a
// limit, cuts a value down without a word, or meets an image of another size
// or a format it cannot read. One table of facts per emulator; the German
// sentences are in emulators_report.h.
namespace calc {

enum class Emulator {
    Qemu,
    Bochs,
    DosBox,
    DosBoxX,
    Box86Ide,
    Box86Mfm,
    Box86Xta,
    Box86Esdi,
    Chdman
};
inline constexpr std::array AllEmulators{
    Emulator::Qemu,     Emulator::Bochs,     Emulator::DosBox,
    Emulator::DosBoxX,  Emulator::Box86Ide,  Emulator::Box86Mfm,
    Emulator::Box86Xta, Emulator::Box86Esdi, Emulator::Chdman};

// The container an image file is in, as far as an emulator tells them apart.
enum class ImageFileFormat { Raw, Vhd, Qcow2 };

enum class GeometryValue { Cylinders, Heads, Sectors };

// The image the lines name. Its format and size are known when the file was read.
struct EmulatorImage
{
    QString path;
    ImageFileFormat format = ImageFileFormat::Raw;
    std::optional<std::uint64_t> diskBytes{};      // the disk's size, a container's virtual size
    std::optional<WholeGeometry> footerGeometry{}; // a VHD's
    // Where an emulator that cannot read the format gets a raw copy: a name
    // beside the image that is not taken yet; rawCopyName(path, 1) if empty.
    QString rawCopyPath{};
};

// A name for a raw copy of the image beside it: "platte.vhd" gives
// "platte-raw.img" for attempt 1, "platte-raw-2.img" for attempt 2. Never the
// image's own name, whatever the case of its letters.
QString rawCopyName(const QString &imagePath, int attempt);

// What an emulator does with a value past its limit.
enum class OverLimit {
    Refuses,  // it stops with a message
    CutsDown, // it takes its limit instead, without a word
};

// What an emulator does with an image whose size differs from the geometry.
enum class SizeCheck {
    None,           // nothing: it takes the geometry as it is
    RefusesLarger,  // it stops when the geometry is larger than the image
    CutsOrPadsData, // it copies the image to the geometry's size, cutting or padding
    NotKnown,       // its source as read does not say
};

// How a path is written into the emulator's line.
enum class PathQuoting {
    Shell,           // a shell word, in single quotes where needed
    ShellQemuOption, // the same, inside an option's value, where a comma is written twice
    DosQuotes,       // in double quotes where it holds a blank
    None,            // as it is (a config file's value)
};

// The option that tells the BIOS how to translate: for a geometry within its
// 1024 cylinders, and above.
struct BiosTranslation
{
    const char *small = nullptr;
    const char *large = nullptr;
};

// One emulator's facts, as read in its source or measured.
struct EmulatorFacts
{
    const char *name = nullptr;
    const char *version = nullptr;
    // The line or lines, with {path}, {format}, {output} and {1} {2} {3} for
    // the numbers in the order of `order`.
    const char *lineTemplate = nullptr;
    std::array<GeometryValue, 3> order{};
    // Its largest cylinders, heads and sectors, if it has any.
    std::optional<WholeGeometry> limit{};
    OverLimit overLimit = OverLimit::Refuses;
    // Its words when it refuses a value, with {name} (the option's name, in
    // the line's order of the numbers), {value} and {limit}.
    const char *refusal = nullptr;
    std::array<const char *, 3> optionNames{};
    SizeCheck sizeCheck = SizeCheck::None;
    const char *largerRefusal = nullptr; // its words for SizeCheck::RefusesLarger
    // Its name for each ImageFileFormat in the line, nullptr where it cannot read it.
    std::array<const char *, 3> formatNames{};
    // It takes a VHD's geometry from the footer and ignores the line's numbers.
    bool vhdFooterGeometry = false;
    PathQuoting quoting = PathQuoting::Shell;
    // Options that give the BIOS a geometry of its own, with {1} {2} {3}.
    const char *biosView = nullptr;
    BiosTranslation translation{}; // for {translation}
    const char *bus = nullptr;     // for {bus}
    const char *channel = nullptr; // for {channel}
};

const EmulatorFacts &emulatorFacts(Emulator emulator);

// The cylinders, heads or sectors of a geometry.
std::uint32_t valueOf(const WholeGeometry &geometry, GeometryValue value);

enum class VerdictKind {
    Takes,               // as it is
    Refuses,             // a value past its limit
    CutsDown,            // a value past its limit, to the limit, without a word
    RefusesLarger,       // a geometry larger than the image
    SizeDiffers,         // it takes the geometry, but the image is larger or smaller
    SizeDiffersUnknown,  // the image is larger or smaller; what it does then is not known
    CutsOrPadsData,      // it cuts or pads the image's data to the geometry
    FormatUnreadable,    // it cannot read the image's format
    TakesFooterGeometry, // it takes the VHD footer's geometry instead of the line's
};

struct EmulatorVerdict
{
    VerdictKind kind = VerdictKind::Takes;
    GeometryValue value = GeometryValue::Cylinders; // the first value past the limit
    std::uint32_t given = 0;                        // that value as given
    std::uint32_t limit = 0;                        // and its limit
    WholeGeometry geometry;                         // the geometry as given
    WholeGeometry seen;                             // what a cutting emulator sees
    std::uint64_t geometryBytes = 0;
    std::uint64_t imageBytes = 0;
    ImageFileFormat format = ImageFileFormat::Raw;
};

// Why the nearest geometry holds fewer cylinders than the given one's sectors fill.
enum class NearestBound {
    None,
    CylinderLimit, // the emulator's largest number of cylinders
    ImageSize,     // the image: the emulator refuses a geometry larger than it
};

struct EmulatorRow
{
    Emulator emulator = Emulator::Qemu;
    QStringList lines; // for the geometry as given
    EmulatorVerdict verdict;
    // Where it refuses: the nearest geometry or translation it takes, or the
    // conversion of an image it cannot read; empty otherwise.
    QStringList nearestLines;
    std::optional<WholeGeometry> nearest;
    NearestBound nearestBound = NearestBound::None;

    // What to type: the nearest lines where there are any, else the lines.
    const QStringList &linesToUse() const { return nearestLines.isEmpty() ? lines : nearestLines; }
};

// The lines the emulator reads for geometry and image, exactly as it reads them.
QStringList emulatorLines(Emulator emulator, const WholeGeometry &geometry,
                          const EmulatorImage &image);
// The refusal the emulator prints for value, in its own words.
QString refusalMessage(Emulator emulator, GeometryValue value, std::uint32_t given);

EmulatorRow emulatorRow(Emulator emulator, const WholeGeometry &geometry,
                        const EmulatorImage &image);
std::vector<EmulatorRow> emulatorRows(const WholeGeometry &geometry, const EmulatorImage &image);

} // namespace calc
