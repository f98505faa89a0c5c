// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/emulators.h"

#include <QDir>

#include <algorithm>
#include <functional>
#include <tuple>

namespace calc {
namespace {

using enum GeometryValue;

constexpr std::array<GeometryValue, 3> CylindersHeadsSectors{Cylinders, Heads, Sectors};
constexpr std::array<GeometryValue, 3> SectorsHeadsCylinders{Sectors, Heads, Cylinders};

// QEMU 7.2, measured: the geometry belongs to the IDE device, not the drive;
// bus=ide.0,unit=0 makes it the primary master (without, it is ide.1).
constexpr EmulatorFacts Qemu{
    .name = "QEMU",
    .version = "7.2",
    // Two lines joined by the shell's own continuation at the end of the first.
    .lineTemplate = "-drive file={path},if=none,id=hd0,format={format}\n"
                    "-device ide-hd,drive=hd0,bus=ide.0,unit=0,cyls={1},heads={2},secs={3}"
                    "{translation}",
    .order = CylindersHeadsSectors,
    .limit = WholeGeometry{65535, 16, 255},
    .refusal = "{name} must be between 1 and {limit}",
    .optionNames = {"cyls", "heads", "secs"},
    .formatNames = {"raw", "vpc", "qcow2", "vmdk", "vdi", "vhdx", "qed"},
    .quoting = PathQuoting::ShellQemuOption,
    .biosView = ",lcyls={1},lheads={2},lsecs={3}",
    .translationOption = ",bios-chs-trans={t}",
    .guestBios = GuestBios::SeaBios,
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
    .formatNames = {"flat", "vpc", nullptr, "vmware4", "vbox", nullptr, nullptr},
    .vhdFooterGeometry = true,
    // Between its own double quotes Bochs takes the path literally.
    .quoting = PathQuoting::None,
    .translationOption = "translation={t}",
    .guestBios = GuestBios::BochsBios,
};

// DOSBox 0.74, measured: bytes per sector first, then S, H, C; it checks
// nothing, and its BIOS packs the numbers into 10, 8 and 6 bits.
constexpr EmulatorFacts DosBox{
    .name = "DOSBox",
    .version = "0.74",
    .lineTemplate = "imgmount 2 {path} -size 512,{1},{2},{3} -t hdd -fs none",
    .order = SectorsHeadsCylinders,
    .limit = WholeGeometry{1024, 256, 63},
    .overLimit = OverLimit::Wraps,
    .formatNames = {"raw", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    .fixedVhdName = "raw",
    .quoting = PathQuoting::DosQuotes,
    .guestBios = GuestBios::DosBox,
};

// DOSBox-X, from its wiki ("Managing image files"): DOSBox's form; it reads VHD and qcow2 too.
constexpr EmulatorFacts DosBoxX{
    .name = "DOSBox-X",
    .version = "2024.03",
    .lineTemplate = DosBox.lineTemplate,
    .order = SectorsHeadsCylinders,
    .sizeCheck = SizeCheck::NotKnown,
    .formatNames = {"raw", "vhd", "qcow2", nullptr, nullptr, nullptr, nullptr},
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
        .formatNames = {"img", "vhd", nullptr, nullptr, nullptr, nullptr, nullptr},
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
    .formatNames = {"raw", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Characters no shell of these reads as anything but themselves.
bool isPlain(QChar c, Shell shell)
{
    const QString plain
        = shell == Shell::Posix ? QStringLiteral("/._-+:%@,=") : QStringLiteral("/._-+:\\=");
    return c.isLetterOrNumber() || plain.contains(c);
}

// A byte of a name that is no UTF-8, carried as U+DC80 + byte.
bool isRawByte(QChar c)
{
    return c.unicode() >= 0xdc80 && c.unicode() <= 0xdcff;
}

// A word with such a byte for POSIX sh: printf writes it from its octal
// escape ($'...' is bash's, not dash's).
QString printfWord(const QString &word)
{
    QString format;
    for (QChar c : word) {
        if (isRawByte(c))
            format += QStringLiteral("\\%1").arg(c.unicode() - 0xdc00, 3, 8, QChar(u'0'));
        else if (c == u'\\' || c == u'%')
            format += QString(2, c);
        else if (c == u'\'')
            format += QStringLiteral("'\\''");
        else
            format += c;
    }
    return QStringLiteral("\"$(printf '") + format + QStringLiteral("')\"");
}

QString quotedWord(const QString &word, Shell shell)
{
    if (shell == Shell::Posix && std::any_of(word.begin(), word.end(), isRawByte))
        return printfWord(word);
    if (!word.isEmpty()
        && std::all_of(word.begin(), word.end(), [&](QChar c) { return isPlain(c, shell); }))
        return word;
    QString quoted = word;
    switch (shell) {
    case Shell::Posix: return u'\'' + quoted.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    case Shell::PowerShell: return u'\'' + quoted.replace(u'\'', QStringLiteral("''")) + u'\'';
    case Shell::Cmd: return u'"' + quoted.replace(u'"', QStringLiteral("\\\"")) + u'"';
    }
    Q_UNREACHABLE();
}

// The end of a line that the shell joins to the next.
QString continuation(Shell shell)
{
    switch (shell) {
    case Shell::Posix: return QStringLiteral(" \\");
    case Shell::Cmd: return QStringLiteral(" ^");
    case Shell::PowerShell: return QStringLiteral(" `");
    }
    Q_UNREACHABLE();
}

QString quotedPath(const QString &path, PathQuoting quoting)
{
    switch (quoting) {
    case PathQuoting::None:
    case PathQuoting::ShellWords: return path;
    case PathQuoting::ShellQemuOption: // a comma in an option's value is written twice
        return QString(path).replace(u',', QStringLiteral(",,"));
    case PathQuoting::DosQuotes: return path.contains(u' ') ? u'"' + path + u'"' : path;
    }
    Q_UNREACHABLE();
}

// A template's words, each filled in and quoted for the shell; its lines
// joined by the shell's continuation.
QString shellLines(const QString &lineTemplate, const std::function<QString(const QString &)> &fill,
                   Shell shell)
{
    QStringList lines;
    for (const QString &line : lineTemplate.split(u'\n')) {
        QStringList words;
        for (const QString &word : line.split(u' '))
            words << quotedWord(fill(word), shell);
        lines << words.join(u' ');
    }
    return lines.join(continuation(shell) + u'\n');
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

const char *formatName(const EmulatorFacts &facts, const EmulatorImage &image)
{
    if (image.fixedVhd && facts.fixedVhdName)
        return facts.fixedVhdName;
    return facts.formatNames[std::size_t(image.format)];
}

QString translationName(ChsTranslation translation)
{
    switch (translation) {
    case ChsTranslation::None: return QStringLiteral("none");
    case ChsTranslation::Lba: return QStringLiteral("lba");
    case ChsTranslation::Large: return QStringLiteral("large");
    }
    Q_UNREACHABLE();
}

// What the lines tell the BIOS: a translation, or a geometry of its own.
QString biosOptions(const EmulatorFacts &facts, const GuestChoice *choice)
{
    if (!choice)
        return {};
    if (choice->logical && facts.biosView)
        return fillNumbers(QString::fromUtf8(facts.biosView), facts.order, *choice->logical);
    if (choice->translation && facts.translationOption)
        return QString::fromUtf8(facts.translationOption)
            .replace(QStringLiteral("{t}"), translationName(*choice->translation));
    return {};
}

// The lines for image; an output file is named after the image the user named.
QStringList linesOf(const EmulatorFacts &facts, const WholeGeometry &geometry,
                    const EmulatorImage &image, const GuestChoice *choice, const QString &namedPath,
                    Shell shell)
{
    const char *format = formatName(facts, image);
    const auto fill = [&](QString text) {
        text.replace(QStringLiteral("{path}"), quotedPath(image.path, facts.quoting));
        text.replace(QStringLiteral("{output}"),
                     quotedPath(withSuffix(namedPath, QStringLiteral("chd")), facts.quoting));
        text.replace(QStringLiteral("{format}"), QString::fromUtf8(format ? format : "raw"));
        text.replace(QStringLiteral("{bus}"), QString::fromUtf8(facts.bus ? facts.bus : ""));
        text.replace(QStringLiteral("{channel}"),
                     QString::fromUtf8(facts.channel ? facts.channel : ""));
        text.replace(QStringLiteral("{translation}"), biosOptions(facts, choice));
        return fillNumbers(text, facts.order, geometry);
    };
    const QString lineTemplate = QString::fromUtf8(facts.lineTemplate);
    const bool shellWords
        = facts.quoting == PathQuoting::ShellWords || facts.quoting == PathQuoting::ShellQemuOption;
    return (shellWords ? shellLines(lineTemplate, fill, shell) : fill(lineTemplate)).split(u'\n');
}

bool chsHolds(const WholeGeometry &geometry)
{
    return geometry.cylinders <= BiosChsLimit.cylinders && geometry.heads <= 256
           && geometry.sectors <= BiosChsLimit.sectors;
}

// The sectors of the disk DOS reaches; a geometry past the disk's end, which
// DOS would believe and read past, counts for none.
std::uint64_t reach(const GuestView &view)
{
    return view.chs.sectorCount() <= view.diskSectors ? view.chs.sectorCount() : 0;
}

// The view that reaches most of the disk; the first of equals.
template<typename Candidates>
GuestChoice mostReach(const Candidates &candidates)
{
    GuestChoice best = candidates.front();
    for (const GuestChoice &choice : candidates) {
        if (reach(choice.view) > reach(best.view))
            best = choice;
    }
    return best;
}

// QEMU: lcyls/lheads/lsecs show the fields as they are where AH=08h can
// hold them (one cylinder more, for the one SeaBIOS keeps back); else the
// translation that reaches most of the disk, its own choice among equals.
GuestChoice seaBiosChoice(const WholeGeometry &fields, const WholeGeometry &device,
                          std::uint64_t sectors)
{
    const WholeGeometry logical{fields.cylinders + 1, fields.heads, fields.sectors};
    // Measured: SeaBIOS takes lheads up to 255; 256 it replaces by its own translation.
    if (chsHolds(logical) && logical.heads <= 255) {
        GuestChoice choice{std::nullopt, logical, seaBiosView(device, sectors, {}, logical)};
        choice.fieldsShown = choice.view.chs == fields;
        return choice;
    }
    std::vector<GuestChoice> candidates{
        {std::nullopt, std::nullopt, seaBiosView(device, sectors, std::nullopt)}};
    for (ChsTranslation t : {ChsTranslation::Large, ChsTranslation::Lba})
        candidates.push_back({t, std::nullopt, seaBiosView(device, sectors, t)});
    return mostReach(candidates);
}

// Bochs: the translation that shows the fields, else the one that reaches
// most; among equals none (it keeps heads and sectors), then large.
GuestChoice bochsChoice(const WholeGeometry &fields, const WholeGeometry &device,
                        std::uint64_t sectors)
{
    std::vector<GuestChoice> candidates;
    for (ChsTranslation t : {ChsTranslation::None, ChsTranslation::Large, ChsTranslation::Lba})
        candidates.push_back({t, std::nullopt, bochsBiosView(device, sectors, t)});
    for (GuestChoice &choice : candidates) {
        if (choice.view.chs == fields) {
            choice.fieldsShown = true;
            return choice;
        }
    }
    return mostReach(candidates);
}

// What the guest's BIOS is told and shows for the device geometry.
std::optional<GuestChoice> guestChoice(const EmulatorFacts &facts, const WholeGeometry &fields,
                                       const WholeGeometry &device, std::uint64_t sectors)
{
    switch (facts.guestBios) {
    case GuestBios::NotKnown: return std::nullopt;
    case GuestBios::SeaBios: return seaBiosChoice(fields, device, sectors);
    case GuestBios::BochsBios: return bochsChoice(fields, device, sectors);
    case GuestBios::DosBox: {
        GuestChoice choice{std::nullopt, std::nullopt, dosBoxView(device, sectors)};
        choice.fieldsShown = choice.view.chs == fields;
        return choice;
    }
    }
    Q_UNREACHABLE();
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

// A name with a byte that is no UTF-8 goes only into a shell's words.
bool pathNotText(const EmulatorFacts &facts, const QString &path)
{
    return facts.quoting != PathQuoting::ShellWords && facts.quoting != PathQuoting::ShellQemuOption
           && std::any_of(path.begin(), path.end(), isRawByte);
}

// Bochs's path="..." ends at a double quote; DOSBox's quotes, needed for a
// blank, too.
bool pathUnwritable(const EmulatorFacts &facts, const QString &path)
{
    if (!path.contains(u'"'))
        return false;
    return (facts.quoting == PathQuoting::None && facts.lineTemplate
            && QByteArrayView(facts.lineTemplate).contains("\"{path}\""))
           || (facts.quoting == PathQuoting::DosQuotes && path.contains(u' '));
}

// An image the emulator cannot read, converted to a raw one by qemu-img: the
// row for the copy, with the conversion first.
std::shared_ptr<const EmulatorRow> convertedRow(Emulator emulator, const WholeGeometry &geometry,
                                                const EmulatorImage &image, const QString &rawPath,
                                                Shell shell)
{
    EmulatorImage raw = image;
    raw.path = rawPath;
    raw.format = ImageFileFormat::Raw;
    raw.fixedVhd = false;
    raw.footerGeometry.reset();
    return std::make_shared<const EmulatorRow>(emulatorRow(emulator, geometry, raw, shell));
}

QString conversionLine(const EmulatorImage &image, const QString &rawPath, Shell shell)
{
    return shellLines(
        QStringLiteral("qemu-img convert -f {format} -O raw {path} {raw}"),
        [&](QString word) {
            return word
                .replace(QStringLiteral("{format}"),
                         QString::fromUtf8(Qemu.formatNames[std::size_t(image.format)]))
                .replace(QStringLiteral("{path}"), image.path)
                .replace(QStringLiteral("{raw}"), rawPath);
        },
        shell);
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

Shell hostShell()
{
#ifdef Q_OS_WIN
    return Shell::Cmd;
#else
    return Shell::Posix;
#endif
}

bool guestAsPromised(const GuestView &promised, const GuestView &seen)
{
    return promised.chs == seen.chs && promised.lbaSectors == seen.lbaSectors;
}

QString shellWord(const QString &word, Shell shell)
{
    return quotedWord(word, shell);
}

QStringList emulatorLines(Emulator emulator, const WholeGeometry &geometry,
                          const EmulatorImage &image, Shell shell)
{
    return emulatorRow(emulator, geometry, image, shell).lines;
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

namespace {

// A row for an image the emulator cannot read: the conversion, then the
// copy's lines and verdict.
EmulatorRow unreadableRow(Emulator emulator, const WholeGeometry &geometry,
                          const EmulatorImage &image, Shell shell)
{
    EmulatorRow row;
    row.emulator = emulator;
    row.shell = shell;
    row.verdict.kind = VerdictKind::FormatUnreadable;
    row.verdict.format = image.format;
    row.verdict.geometry = geometry;
    const QString rawPath
        = image.rawCopyPath.isEmpty() ? rawCopyName(image.path, 1) : image.rawCopyPath;
    row.converted = convertedRow(emulator, geometry, image, rawPath, shell);
    row.lines = QStringList{conversionLine(image, rawPath, shell)} + row.converted->linesToUse();
    row.nearestLines = row.lines;
    row.nearest = row.converted->nearest;
    row.nearestBound = row.converted->nearestBound;
    row.guest = row.converted->guest;
    return row;
}

} // namespace

EmulatorRow emulatorRow(Emulator emulator, const WholeGeometry &geometry,
                        const EmulatorImage &image, Shell shell)
{
    const EmulatorFacts &facts = emulatorFacts(emulator);
    if (!formatName(facts, image))
        return unreadableRow(emulator, geometry, image, shell);
    EmulatorRow row;
    row.emulator = emulator;
    row.shell = shell;
    row.verdict = sizeVerdict(facts, geometry, image);
    EmulatorVerdict &verdict = row.verdict;
    verdict.pathUnwritable = pathUnwritable(facts, image.path);
    verdict.pathNotText = pathNotText(facts, image.path);
    const std::uint64_t sectors
        = image.diskBytes ? *image.diskBytes / SectorBytes : geometry.sectorCount();
    const auto value = valuePastLimit(facts, geometry);
    const bool footer = facts.vhdFooterGeometry && image.format == ImageFileFormat::Vhd;
    // With mode=vpc the footer's geometry reaches the BIOS, whatever the line's numbers.
    const std::optional<WholeGeometry> footerDevice
        = footer ? image.footerGeometry : std::optional<WholeGeometry>{};
    const WholeGeometry device = footerDevice.value_or(geometry);
    if (!value)
        row.guest = guestChoice(facts, geometry, device, sectors);
    row.lines
        = linesOf(facts, geometry, image, row.guest ? &*row.guest : nullptr, image.path, shell);
    if (value) {
        verdict.value = *value;
        verdict.given = valueOf(geometry, *value);
        verdict.limit = valueOf(*facts.limit, *value);
        verdict.seen = cutDown(geometry, *facts.limit);
        verdict.kind = facts.overLimit == OverLimit::CutsDown ? VerdictKind::CutsDown
                       : facts.overLimit == OverLimit::Wraps  ? VerdictKind::Wraps
                                                              : VerdictKind::Refuses;
    } else if (footer) {
        verdict.kind = VerdictKind::TakesFooterGeometry;
        verdict.seen = image.footerGeometry.value_or(WholeGeometry{});
        return row;
    }
    if (verdict.kind == VerdictKind::Refuses || verdict.kind == VerdictKind::RefusesLarger
        || verdict.kind == VerdictKind::Wraps) {
        std::tie(row.nearest, row.nearestBound) = nearestGeometry(facts, geometry, image);
        row.guest = guestChoice(facts, geometry, footerDevice.value_or(*row.nearest), sectors);
        verdict.footer = footerDevice;
        row.nearestLines = linesOf(facts, *row.nearest, image, row.guest ? &*row.guest : nullptr,
                                   image.path, shell);
    }
    return row;
}

std::vector<EmulatorRow> emulatorRows(const WholeGeometry &geometry, const EmulatorImage &image,
                                      Shell shell)
{
    std::vector<EmulatorRow> rows;
    for (Emulator emulator : AllEmulators)
        rows.push_back(emulatorRow(emulator, geometry, image, shell));
    return rows;
}

} // namespace calc
