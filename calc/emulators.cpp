// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/emulators.h"

#include <QDir>

#include <algorithm>
#include <tuple>

namespace calc {
namespace {

using enum GeometryValue;

constexpr std::array<GeometryValue, 3> CylindersHeadsSectors{Cylinders, Heads, Sectors};
constexpr std::array<GeometryValue, 3> SectorsHeadsCylinders{Sectors, Heads, Cylinders};

// QEMU 7.2, measured: the geometry belongs to the IDE device, not the drive.
constexpr EmulatorFacts Qemu{
    .name = "QEMU",
    .version = "7.2",
    // Two lines joined as a shell joins them, by a backslash at the end of the first.
    .lineTemplate = "-drive file={path},if=none,id=hd0,format={format} \\\n"
                    "-device ide-hd,drive=hd0,cyls={1},heads={2},secs={3}{translation}",
    .order = CylindersHeadsSectors,
    .limit = WholeGeometry{65535, 16, 255},
    .refusal = "{name} must be between 1 and {limit}",
    .optionNames = {"cyls", "heads", "secs"},
    .formatNames = {"raw", "vpc", "qcow2"},
    .quoting = PathQuoting::ShellQemuOption,
    .biosView = ",lcyls={1},lheads={2},lsecs={3}",
    .translation = {"", ",bios-chs-trans=lba"}, // what it picks itself, said
};

// Bochs 2.7, measured: the limits are its parameters' ranges.
constexpr EmulatorFacts Bochs{
    .name = "Bochs",
    .version = "2.7",
    .lineTemplate = "ata0-master: type=disk, path=\"{path}\", mode={format}, cylinders={1}, "
                    "heads={2}, spt={3}, {translation}",
    .order = CylindersHeadsSectors,
    .limit = WholeGeometry{262143, 16, 63},
    .refusal
    = "numerical parameter '{name}' was set to {value}, which is out of range 0 to {limit}",
    .optionNames = {"cylinders", "heads", "spt"},
    .sizeCheck = SizeCheck::RefusesLarger,
    .largerRefusal = ">>PANIC<< ata0-0: specified geometry doesn't fit on disk image",
    .formatNames = {"flat", "vpc", nullptr},
    .vhdFooterGeometry = true,
    .translation = {"translation=none", "translation=lba"},
};

// DOSBox 0.74, measured: bytes per sector first, then S, H, C; it checks nothing.
constexpr EmulatorFacts DosBox{
    .name = "DOSBox",
    .version = "0.74",
    .lineTemplate = "imgmount 2 {path} -size 512,{1},{2},{3} -t hdd -fs none",
    .order = SectorsHeadsCylinders,
    .formatNames = {"raw", nullptr, nullptr},
    .quoting = PathQuoting::DosQuotes,
};

// DOSBox-X, from its wiki ("Managing image files"): DOSBox's form; it reads VHD and qcow2 too.
constexpr EmulatorFacts DosBoxX{
    .name = "DOSBox-X",
    .version = "2024.03",
    .lineTemplate = DosBox.lineTemplate,
    .order = SectorsHeadsCylinders,
    .sizeCheck = SizeCheck::NotKnown,
    .formatNames = {"raw", "vhd", "qcow2"},
    .quoting = PathQuoting::DosQuotes,
};

// 86Box 5.0, from src/config.c (load_hard_disks): S, H, C, write precompensation,
// bus; per bus a larger value is cut down to the bus's limit on loading.
constexpr const char *Box86Template = "[Hard disks]\n"
                                      "hdd_01_parameters = {1}, {2}, {3}, 0, {bus}\n"
                                      "hdd_01_fn = {path}\n"
                                      "hdd_01_{bus}_channel = {channel}";

constexpr EmulatorFacts box86(const char *bus, const char *channel, WholeGeometry limit)
{
    return {
        .name = "86Box",
        .version = "5.0",
        .lineTemplate = Box86Template,
        .order = SectorsHeadsCylinders,
        .limit = limit,
        .overLimit = OverLimit::CutsDown,
        .sizeCheck = SizeCheck::NotKnown,
        .formatNames = {"img", "vhd", nullptr},
        .quoting = PathQuoting::None,
        .bus = bus,
        .channel = channel,
    };
}

constexpr EmulatorFacts Box86Ide = box86("ide", "0:0", {266305, 255, 255});
constexpr EmulatorFacts Box86Mfm = box86("mfm", "0", {2047, 15, 26});
constexpr EmulatorFacts Box86Xta = box86("xta", "0", {1023, 16, 63});
constexpr EmulatorFacts Box86Esdi = box86("esdi", "0", {266305, 16, 99});

// MAME's chdman 0.251, measured: -chs is taken as given; the data are cut or padded to it.
constexpr EmulatorFacts Chdman{
    .name = "MAME chdman",
    .version = "0.251",
    .lineTemplate = "chdman createhd -i {path} -o {output} -chs {1},{2},{3} -ss 512",
    .order = CylindersHeadsSectors,
    .sizeCheck = SizeCheck::CutsOrPadsData,
    .formatNames = {"raw", nullptr, nullptr},
};

bool isShellSafe(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetterOrNumber() || QStringLiteral("/._-+:%@").contains(c);
    });
}

QString shellQuoted(const QString &text)
{
    if (isShellSafe(text))
        return text;
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString quotedPath(const QString &path, PathQuoting quoting)
{
    switch (quoting) {
    case PathQuoting::None: return path;
    case PathQuoting::Shell: return shellQuoted(path);
    case PathQuoting::ShellQemuOption: // a comma in an option's value is written twice
        return shellQuoted(QString(path).replace(u',', QStringLiteral(",,")));
    case PathQuoting::DosQuotes: return path.contains(u' ') ? u'"' + path + u'"' : path;
    }
    Q_UNREACHABLE();
}

// The path without its suffix: "platte.vhd" gives "platte".
QString withoutSuffix(const QString &path)
{
    // The names come as the system writes them: with backslashes on Windows.
    const qsizetype slash = QDir::fromNativeSeparators(path).lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash + 1 ? path.left(dot) : path;
}

// The same path with another suffix: "platte.vhd" gives "platte.img".
QString withSuffix(const QString &path, const QString &suffix)
{
    const QString base = withoutSuffix(path);
    const QString result = base + u'.' + suffix;
    return result == path ? base + QStringLiteral("-roh.") + suffix : result;
}

QString fillNumbers(QString text, const std::array<GeometryValue, 3> &order,
                    const WholeGeometry &geometry)
{
    for (std::size_t i = 0; i < order.size(); ++i)
        text.replace(QStringLiteral("{%1}").arg(i + 1),
                     QString::number(valueOf(geometry, order[i])));
    return text;
}

// The lines for image; an output file is named after the image the user named.
QStringList linesOf(const EmulatorFacts &facts, const WholeGeometry &geometry,
                    const EmulatorImage &image, const QString &translation,
                    const QString &namedPath)
{
    QString text = QString::fromUtf8(facts.lineTemplate);
    const char *format = facts.formatNames[std::size_t(image.format)];
    text.replace(QStringLiteral("{path}"), quotedPath(image.path, facts.quoting));
    text.replace(QStringLiteral("{output}"),
                 quotedPath(withSuffix(namedPath, QStringLiteral("chd")), facts.quoting));
    text.replace(QStringLiteral("{format}"), QString::fromUtf8(format ? format : "raw"));
    text.replace(QStringLiteral("{bus}"), QString::fromUtf8(facts.bus ? facts.bus : ""));
    text.replace(QStringLiteral("{channel}"),
                 QString::fromUtf8(facts.channel ? facts.channel : ""));
    text.replace(QStringLiteral("{translation}"), translation);
    return fillNumbers(text, facts.order, geometry).split(u'\n');
}

// What the BIOS is told where the given geometry does not need another view.
QString plainTranslation(const EmulatorFacts &facts, const WholeGeometry &geometry)
{
    const char *chosen = geometry.cylinders <= BiosChsLimit.cylinders ? facts.translation.small
                                                                      : facts.translation.large;
    return QString::fromUtf8(chosen ? chosen : "");
}

// The first value past the emulator's limit, if any.
std::optional<GeometryValue> valuePastLimit(const EmulatorFacts &facts,
                                            const WholeGeometry &geometry)
{
    if (!facts.limit)
        return std::nullopt;
    for (GeometryValue value : CylindersHeadsSectors) {
        if (valueOf(geometry, value) > valueOf(*facts.limit, value))
            return value;
    }
    return std::nullopt;
}

WholeGeometry cutDown(const WholeGeometry &geometry, const WholeGeometry &limit)
{
    return {std::min(geometry.cylinders, limit.cylinders), std::min(geometry.heads, limit.heads),
            std::min(geometry.sectors, limit.sectors)};
}

// The nearest geometry within the limit and the image: heads and sectors cut
// to the limit, as many cylinders as the sectors fill, and what held fewer.
std::pair<WholeGeometry, NearestBound> nearestGeometry(const EmulatorFacts &facts,
                                                       const WholeGeometry &geometry,
                                                       const EmulatorImage &image)
{
    const WholeGeometry limit
        = facts.limit.value_or(WholeGeometry{UINT32_MAX, UINT32_MAX, UINT32_MAX});
    WholeGeometry nearest = cutDown(geometry, limit);
    const std::uint64_t perCylinder = std::uint64_t(nearest.heads) * nearest.sectors;
    std::uint64_t cylinders = geometry.sectorCount() / perCylinder;
    NearestBound bound = NearestBound::None;
    if (image.diskBytes && facts.sizeCheck == SizeCheck::RefusesLarger
        && *image.diskBytes / SectorBytes / perCylinder < cylinders) {
        cylinders = *image.diskBytes / SectorBytes / perCylinder;
        bound = NearestBound::ImageSize;
    }
    if (cylinders > limit.cylinders)
        bound = NearestBound::CylinderLimit;
    nearest.cylinders = std::uint32_t(std::clamp<std::uint64_t>(cylinders, 1, limit.cylinders));
    return {nearest, bound};
}

// The nearest lines; where heads were cut, the BIOS is told the given
// geometry if the emulator can and the BIOS can hold it.
QStringList nearestLinesOf(const EmulatorFacts &facts, const WholeGeometry &geometry,
                           const WholeGeometry &nearest, const EmulatorImage &image)
{
    QString translation = plainTranslation(facts, nearest);
    const bool biosHoldsGiven = geometry.cylinders <= BiosChsLimit.cylinders
                                && geometry.heads <= BiosChsLimit.heads
                                && geometry.sectors <= BiosChsLimit.sectors;
    if (facts.biosView && nearest.heads != geometry.heads && biosHoldsGiven)
        translation = fillNumbers(QString::fromUtf8(facts.biosView), facts.order, geometry);
    return linesOf(facts, nearest, image, translation, image.path);
}

// An image the emulator cannot read, converted to a raw one by qemu-img, and
// the lines for that.
QStringList conversionLines(const EmulatorFacts &facts, const WholeGeometry &geometry,
                            const EmulatorImage &image)
{
    EmulatorImage raw = image;
    raw.path = image.rawCopyPath.isEmpty() ? rawCopyName(image.path, 1) : image.rawCopyPath;
    raw.format = ImageFileFormat::Raw;
    const QString convert = QStringLiteral("qemu-img convert -f %1 -O raw %2 %3")
                                .arg(QString::fromUtf8(Qemu.formatNames[std::size_t(image.format)]),
                                     shellQuoted(image.path), shellQuoted(raw.path));
    return QStringList{convert}
           + linesOf(facts, geometry, raw, plainTranslation(facts, geometry), image.path);
}

EmulatorVerdict sizeVerdict(const EmulatorFacts &facts, const WholeGeometry &geometry,
                            const EmulatorImage &image)
{
    EmulatorVerdict verdict;
    verdict.format = image.format;
    verdict.geometry = geometry;
    verdict.geometryBytes = geometry.sectorCount() * SectorBytes;
    if (!image.diskBytes || *image.diskBytes == verdict.geometryBytes)
        return verdict;
    verdict.imageBytes = *image.diskBytes;
    switch (facts.sizeCheck) {
    case SizeCheck::None: verdict.kind = VerdictKind::SizeDiffers; break;
    case SizeCheck::RefusesLarger:
        verdict.kind = verdict.geometryBytes > verdict.imageBytes ? VerdictKind::RefusesLarger
                                                                  : VerdictKind::SizeDiffers;
        break;
    case SizeCheck::CutsOrPadsData: verdict.kind = VerdictKind::CutsOrPadsData; break;
    case SizeCheck::NotKnown: verdict.kind = VerdictKind::SizeDiffersUnknown; break;
    }
    return verdict;
}

} // namespace

std::uint32_t valueOf(const WholeGeometry &geometry, GeometryValue value)
{
    switch (value) {
    case Cylinders: return geometry.cylinders;
    case Heads: return geometry.heads;
    case Sectors: return geometry.sectors;
    }
    Q_UNREACHABLE();
}

// "-raw" after the name keeps it apart from the image's: there a dot follows.
QString rawCopyName(const QString &imagePath, int attempt)
{
    const QString number = attempt > 1 ? u'-' + QString::number(attempt) : QString();
    return withoutSuffix(imagePath) + QStringLiteral("-raw") + number + QStringLiteral(".img");
}

const EmulatorFacts &emulatorFacts(Emulator emulator)
{
    switch (emulator) {
    case Emulator::Qemu: return Qemu;
    case Emulator::Bochs: return Bochs;
    case Emulator::DosBox: return DosBox;
    case Emulator::DosBoxX: return DosBoxX;
    case Emulator::Box86Ide: return Box86Ide;
    case Emulator::Box86Mfm: return Box86Mfm;
    case Emulator::Box86Xta: return Box86Xta;
    case Emulator::Box86Esdi: return Box86Esdi;
    case Emulator::Chdman: return Chdman;
    }
    Q_UNREACHABLE();
}

QStringList emulatorLines(Emulator emulator, const WholeGeometry &geometry,
                          const EmulatorImage &image)
{
    const EmulatorFacts &facts = emulatorFacts(emulator);
    return linesOf(facts, geometry, image, plainTranslation(facts, geometry), image.path);
}

QString refusalMessage(Emulator emulator, GeometryValue value, std::uint32_t given)
{
    const EmulatorFacts &facts = emulatorFacts(emulator);
    if (!facts.refusal || !facts.limit)
        return {};
    const auto at = std::find(facts.order.begin(), facts.order.end(), value) - facts.order.begin();
    return QString::fromUtf8(facts.refusal)
        .replace(QStringLiteral("{name}"), QString::fromUtf8(facts.optionNames[std::size_t(at)]))
        .replace(QStringLiteral("{value}"), QString::number(given))
        .replace(QStringLiteral("{limit}"), QString::number(valueOf(*facts.limit, value)));
}

EmulatorRow emulatorRow(Emulator emulator, const WholeGeometry &geometry,
                        const EmulatorImage &image)
{
    const EmulatorFacts &facts = emulatorFacts(emulator);
    EmulatorRow row{emulator,
                    emulatorLines(emulator, geometry, image),
                    sizeVerdict(facts, geometry, image),
                    {},
                    std::nullopt};
    EmulatorVerdict &verdict = row.verdict;
    if (!facts.formatNames[std::size_t(image.format)]) {
        verdict.kind = VerdictKind::FormatUnreadable;
        row.nearestLines = conversionLines(facts, geometry, image);
        return row;
    }
    if (const auto value = valuePastLimit(facts, geometry)) {
        verdict.value = *value;
        verdict.given = valueOf(geometry, *value);
        verdict.limit = valueOf(*facts.limit, *value);
        verdict.seen = cutDown(geometry, *facts.limit);
        verdict.kind
            = facts.overLimit == OverLimit::CutsDown ? VerdictKind::CutsDown : VerdictKind::Refuses;
    } else if (facts.vhdFooterGeometry && image.format == ImageFileFormat::Vhd) {
        verdict.kind = VerdictKind::TakesFooterGeometry;
        verdict.seen = image.footerGeometry.value_or(WholeGeometry{});
        return row;
    }
    if (verdict.kind == VerdictKind::Refuses || verdict.kind == VerdictKind::RefusesLarger) {
        std::tie(row.nearest, row.nearestBound) = nearestGeometry(facts, geometry, image);
        row.nearestLines = nearestLinesOf(facts, geometry, *row.nearest, image);
    }
    return row;
}

std::vector<EmulatorRow> emulatorRows(const WholeGeometry &geometry, const EmulatorImage &image)
{
    std::vector<EmulatorRow> rows;
    for (Emulator emulator : AllEmulators)
        rows.push_back(emulatorRow(emulator, geometry, image));
    return rows;
}

} // namespace calc
