// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"
#include "calc/emulators_guest.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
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
enum class ImageFileFormat { Raw, Vhd, Qcow2, Vmdk, Vdi, Vhdx, Qed };
inline constexpr std::size_t ImageFileFormatCount = 7;

// The shell the user types a line into: POSIX sh, cmd.exe or PowerShell.
enum class Shell { Posix, Cmd, PowerShell };
// The shell of the system the program runs on: cmd.exe on Windows.
Shell hostShell();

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
    // A fixed VHD: its disk lies raw before the footer, so a reader of raw
    // images sees it whole.
    bool fixedVhd = false;
};

// A name for a raw copy of the image beside it: "platte.vhd" gives
// "platte-raw.img" for attempt 1, "platte-raw-2.img" for attempt 2. Never the
// image's own name, whatever the case of its letters.
QString rawCopyName(const QString &imagePath, int attempt);

// What an emulator does with a value past its limit.
enum class OverLimit {
    Refuses,  // it stops with a message
    CutsDown, // it takes its limit instead, without a word
    Wraps,    // it takes the value, and its BIOS shows it cut to its bits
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
    ShellWords,      // every word quoted for the user's shell where needed
    ShellQemuOption, // the same, a comma in the path written twice
    DosQuotes,       // in double quotes where it holds a blank
    None,            // as it is (a config file's value, or between its own quotes)
};

// The BIOS the emulator's guest boots with, as far as it is known here.
enum class GuestBios { NotKnown, SeaBios, BochsBios, DosBox };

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
    std::array<const char *, ImageFileFormatCount> formatNames{};
    // Its name for a fixed VHD where that differs (a raw reader sees its disk).
    const char *fixedVhdName = nullptr;
    // It takes a VHD's geometry from the footer and ignores the line's numbers.
    bool vhdFooterGeometry = false;
    PathQuoting quoting = PathQuoting::ShellWords;
    // Options that give the BIOS a geometry of its own, with {1} {2} {3}.
    const char *biosView = nullptr;
    // The option that chooses the BIOS's translation, with {t}; {translation} in the line.
    const char *translationOption = nullptr;
    GuestBios guestBios = GuestBios::NotKnown;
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
    Wraps,               // a value past what its BIOS can show, shown cut to its bits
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
    // A path its line cannot carry: a double quote where the line's own quotes end at it.
    bool pathUnwritable = false;
    // A path with a byte that is no UTF-8, which its line (no shell's) cannot carry.
    bool pathNotText = false;
    // The VHD footer's geometry the emulator takes instead of the nearest lines' numbers.
    std::optional<WholeGeometry> footer{};
};

// Why the nearest geometry holds fewer cylinders than the given one's sectors fill.
enum class NearestBound {
    None,
    CylinderLimit, // the emulator's largest number of cylinders
    ImageSize,     // the image: the emulator refuses a geometry larger than it
};

// The lines' choice for the BIOS, and what the guest sees under them.
struct GuestChoice
{
    std::optional<ChsTranslation> translation{}; // none: the emulator's own choice
    std::optional<WholeGeometry> logical{};      // QEMU's lcyls/lheads/lsecs
    GuestView view;
    // The fields' geometry cannot be shown by any line: past 1024 cylinders,
    // past 63 sectors, or for SeaBIOS's reserved cylinder.
    bool fieldsShown = false;
};

struct EmulatorRow
{
    Emulator emulator = Emulator::Qemu;
    Shell shell = Shell::Posix;
    QStringList lines{}; // for the geometry as given
    EmulatorVerdict verdict{};
    // What the guest sees under linesToUse(), where its BIOS is known.
    std::optional<GuestChoice> guest;
    // An image it cannot read: the row for the raw copy the lines convert it to.
    std::shared_ptr<const EmulatorRow> converted{};
    // Where it refuses: the nearest geometry or translation it takes, or the
    // conversion of an image it cannot read; empty otherwise.
    QStringList nearestLines{};
    std::optional<WholeGeometry> nearest{};
    NearestBound nearestBound = NearestBound::None;

    // What to type: the nearest lines where there are any, else the lines.
    const QStringList &linesToUse() const { return nearestLines.isEmpty() ? lines : nearestLines; }
};

// What the emulator's guest was seen to be told, by the probe boot sector
// run under the row's lines ("Im Emulator prüfen").
enum class CheckOutcome {
    AsPromised,   // what the row says
    Differs,      // something else
    NotInstalled, // the emulator is not found
    Failed,       // it ended or refused before the probe answered
    TimedOut,     // it ran past the time bound and was ended
    NotChecked,   // the row gives the guest nothing to check here
};

struct GuestCheck
{
    Emulator emulator = Emulator::Qemu;
    CheckOutcome outcome = CheckOutcome::NotChecked;
    std::optional<GuestView> promised{};
    std::optional<GuestView> seen{};
    QString detail{}; // the emulator's own words where it failed
};

// Whether seen is what the guest was promised: AH=08h and AH=48h as the probe reads them.
bool guestAsPromised(const GuestView &promised, const GuestView &seen);

// The lines the emulator reads for geometry and image, exactly as it reads them.
QStringList emulatorLines(Emulator emulator, const WholeGeometry &geometry,
                          const EmulatorImage &image, Shell shell = hostShell());
// The refusal the emulator prints for value, in its own words.
QString refusalMessage(Emulator emulator, GeometryValue value, std::uint32_t given);

EmulatorRow emulatorRow(Emulator emulator, const WholeGeometry &geometry,
                        const EmulatorImage &image, Shell shell = hostShell());
std::vector<EmulatorRow> emulatorRows(const WholeGeometry &geometry, const EmulatorImage &image,
                                      Shell shell = hostShell());

// A word of a line quoted for shell where it needs it.
QString shellWord(const QString &word, Shell shell);

} // namespace calc
