// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/image_report.h"

#include "calc/file_names.h"
#include "image/platform/platform.h"
#include "image/reports/finding_sentences.h"
#include "image/reports/image_words.h"
#include "image/reports/report_text.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>

namespace image {

namespace {

QString severityLabel(FindingKind kind)
{
    switch (severity(kind)) {
    case Severity::FileFault: return german("Fehler in der Datei");
    case Severity::Disagreement: return german("Unstimmigkeit");
    case Severity::Note: return german("Hinweis");
    }
    return {};
}

QString sizeText(std::uint64_t bytes, std::uint32_t sectorBytes, const QLocale &locale)
{
    QString text = bytesText(bytes, locale);
    const std::uint64_t sectors = bytes / sectorBytes;
    const QString unit = sectorBytes == calc::SectorBytes
                             ? QString()
                             : german(" zu %1 Byte").arg(grouped(sectorBytes, locale));
    if (sectors == 1)
        text += german(" (1 Sektor%1)").arg(unit);
    else if (sectors > 1)
        text += german(" (%1 Sektoren%2)").arg(grouped(sectors, locale), unit);
    return text;
}

QString partitioningText(const Inspection &inspection)
{
    if (inspection.hybridMbr)
        return german("GPT mit hybridem MBR (der MBR trägt auch eigene Einträge)");
    if (inspection.gpt)
        return german("GPT (mit Schutz-MBR)");
    if (inspection.partitionTable)
        return german("MBR");
    return german("keine");
}

QString recordedText(const RecordedGeometry &entry, const QLocale &locale)
{
    const std::uint32_t sectorBytes = entry.sectorBytes;
    QString text = geometryText(entry.geometry);
    if (entry.sizeMarker)
        return german("%1 steht für „es gilt die aktuelle Größe“; angeboten wird %2, was die "
                      "VHD-Regel aus der aktuellen Größe ableitet (%3)")
            .arg(geometryText(calc::VhdLargestRuleGeometry), text,
                 bytesText(entry.geometry.sectorCount() * calc::SectorBytes, locale));
    if (!entry.cylindersFromSize)
        return text
               + german(" (%1)").arg(bytesText(entry.geometry.sectorCount() * sectorBytes, locale));
    if (entry.bytesLeft == 0)
        return text
               + german(" (verzeichnet sind Köpfe und Sektoren, die Zylinder füllen die Größe "
                        "genau)");
    return text
           + german(" (verzeichnet sind Köpfe und Sektoren, die Zylinder aus der Größe, "
                    "abgerundet: %1)")
                 .arg(leftOverText(entry.bytesLeft, locale));
}

QString fileSystemName(FileSystem fileSystem)
{
    switch (fileSystem) {
    case FileSystem::Fat12: return german("FAT12");
    case FileSystem::Fat16: return german("FAT16");
    case FileSystem::Fat32: return german("FAT32");
    case FileSystem::Ntfs: return german("NTFS");
    case FileSystem::Exfat: return german("exFAT");
    }
    return {};
}

QString mbrTypeName(std::uint8_t type)
{
    switch (type) {
    case 0x01: return german("FAT12");
    case 0x04:
    case 0x06:
    case 0x0E: return german("FAT16");
    case 0x05:
    case 0x0F: return german("erweitert");
    case 0x07: return german("NTFS oder exFAT");
    case 0x0B:
    case 0x0C: return german("FAT32");
    case 0x82: return german("Linux-Auslagerung");
    case 0x83: return german("Linux");
    case 0x85: return german("Linux, erweitert");
    case 0x8E: return german("Linux LVM");
    case 0xA5: return german("FreeBSD");
    case 0xEE: return german("GPT-Schutz");
    case 0xEF: return german("EFI-System");
    case 0xFD: return german("Linux RAID");
    default: return german("unbekannt"); // a byte of the file, not an enum of ours
    }
}

} // namespace

QString guidText(const Guid &guid)
{
    // The first three fields are stored little-endian.
    constexpr std::array<int, 16> Order{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString text;
    for (std::size_t i = 0; i < Order.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(guid[std::size_t(Order[i])], 2, 16, QLatin1Char('0'));
    }
    return text.toUpper();
}

namespace {

QString gptTypeName(const Guid &type)
{
    static const std::array<std::pair<const char *, const char *>, 8> Names{{
        {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI-System"},
        {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Basisdaten (Windows)"},
        {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Reserviert (Windows)"},
        {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux-Dateisystem"},
        {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux-Auslagerung"},
        {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
        {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID"},
        {"21686148-6449-6E6F-744E-656564454649", "BIOS-Boot"},
    }};
    const QString text = guidText(type);
    for (const auto &[guid, name] : Names) {
        if (text == QLatin1String(guid))
            return german(name);
    }
    return german("unbekannt");
}

QString fitText(ChsFit fit)
{
    switch (fit) {
    case ChsFit::Exact: return german("passt");
    case ChsFit::Clamped: return german("gekappt, passt");
    case ChsFit::BeyondMarker: return german("„jenseits von CHS“");
    case ChsFit::Differs: return german("passt nicht");
    case ChsFit::NotRecorded: return german("nicht verzeichnet");
    }
    return {};
}

QString chsText(const ChsAddress &address, ChsFit fit, bool judged)
{
    const QString text
        = QStringLiteral("%1/%2/%3").arg(address.cylinder).arg(address.head).arg(address.sector);
    return judged ? german("%1 (%2)").arg(text, fitText(fit)) : text;
}

QString extentText(std::uint64_t first, std::uint64_t count, std::uint32_t sectorBytes,
                   const QLocale &locale)
{
    return german("ab Sektor %1, %2 Sektoren (%3)")
        .arg(grouped(first, locale), grouped(count, locale),
             count > std::numeric_limits<std::uint64_t>::max() / sectorBytes
                 ? german("mehr als 2^64 Byte")
                 : bytesText(count * sectorBytes, locale));
}

calc::ReportRow partitionRow(const PartitionRow &row, const Inspection &inspection,
                             const QLocale &locale)
{
    const std::uint32_t unit = inspection.sectorBytes;
    if (row.scheme == PartitionScheme::Gpt) {
        return {german("GPT-Eintrag %1").arg(row.number()),
                german("%1 (%2); %3")
                    .arg(gptTypeName(row.gpt.type), guidText(row.gpt.type),
                         extentText(row.firstSector(), row.sectorCount(), unit, locale))};
    }
    const PartitionEntry &entry = row.mbr;
    const bool judged = inspection.tableGeometry.has_value();
    QString value
        = german("Typ 0x%1 (%2)%3; Beginn %4, Ende %5; %6")
              .arg(QStringLiteral("%1").arg(entry.type, 2, 16, QLatin1Char('0')).toUpper(),
                   mbrTypeName(entry.type), entry.active ? german(", aktiv") : QString(),
                   chsText(entry.first, row.firstFit, judged),
                   chsText(entry.last, row.lastFit, judged),
                   extentText(entry.firstSector, entry.sectorCount, unit, locale));
    const QString label = entry.logical ? german("Partition %1 (logisch)").arg(entry.number)
                                        : german("Partition %1").arg(entry.number);
    return {label, value};
}

calc::ReportRow bootSectorRow(const FoundBootSector &found, const QLocale &locale)
{
    const BootSector &boot = found.fields;
    const QString label = found.partition == 0
                              ? german("Bootsektor der Platte")
                              : german("Bootsektor von Partition %1").arg(found.partition);
    if (boot.fileSystem == FileSystem::Exfat) {
        const QString offset
            = boot.hiddenSectors == 0
                  ? german("nennt keinen Partitionsbeginn (0)")
                  : german("Partitionsbeginn Sektor %1").arg(grouped(boot.hiddenSectors, locale));
        return {label, german("exFAT (ohne Geometriefelder): %1, %2 Byte je Sektor")
                           .arg(offset, grouped(boot.bytesPerSector, locale))};
    }
    return {label,
            german("%1: %2 Köpfe, %3 Sektoren je Spur, %4 verborgene Sektoren, %5 Byte je "
                   "Sektor")
                .arg(fileSystemName(boot.fileSystem), grouped(boot.heads, locale),
                     grouped(boot.sectorsPerTrack, locale), grouped(boot.hiddenSectors, locale),
                     grouped(boot.bytesPerSector, locale))};
}

void addPartitionRows(std::vector<calc::ReportRow> &rows, const Inspection &inspection,
                      const QLocale &locale)
{
    if (inspection.partitions.empty() && inspection.bootSectors.empty())
        return;
    rows.push_back({german("Partitionen"), {}, true});
    const auto bootRowsOf = [&](int partition) {
        for (const FoundBootSector &found : inspection.bootSectors) {
            if (found.partition == partition)
                rows.push_back(bootSectorRow(found, locale));
        }
    };
    bootRowsOf(0);
    for (const PartitionRow &row : inspection.partitions) {
        rows.push_back(partitionRow(row, inspection, locale));
        if (!(row.scheme == PartitionScheme::Mbr && inspection.gpt))
            bootRowsOf(row.number());
    }
}

// A VDI's or VHDX's layout: preallocated, growing or a child of another.
QString layoutText(const Inspection &inspection)
{
    const QString name = containerName(inspection.format);
    if (inspection.formatVariant == u"diff" || inspection.formatVariant == u"differencing")
        return german("%1, differenzierend").arg(name);
    return inspection.fixedSize ? german("%1, feste Größe").arg(name)
                                : german("%1, dynamisch").arg(name);
}

QString namedFileState(NamedFile::State state)
{
    switch (state) {
    case NamedFile::State::Opened: return german("gelesen");
    case NamedFile::State::Missing: return german("fehlt");
    case NamedFile::State::Elsewhere: return german("nicht im Ordner des Abbilds, nicht geöffnet");
    case NamedFile::State::NotOpened: return german("nicht geöffnet");
    case NamedFile::State::Unreadable: return german("lässt sich nicht öffnen");
    }
    return {};
}

QString dataFileLabel(const Inspection &inspection)
{
    for (const NamedFile &file : inspection.files) {
        if (file.role == NamedFile::Role::DataFile)
            return german("Datendatei (%1)").arg(namedFileState(file.state));
    }
    return german("Datendatei");
}

} // namespace

QString geometryText(const calc::WholeGeometry &geometry)
{
    return QStringLiteral("%1/%2/%3")
        .arg(geometry.cylinders)
        .arg(geometry.heads)
        .arg(geometry.sectors);
}

QString geometrySourceLabel(const RecordedGeometry &geometry)
{
    switch (geometry.source) {
    case GeometrySource::VhdFooter: return german("VHD-Fußzeile");
    case GeometrySource::PartitionTable: return german("Partitionstabelle (MBR)");
    case GeometrySource::BootSector:
        if (geometry.partition == 0)
            return german("Bootsektor (%1)").arg(fileSystemName(geometry.fileSystem));
        return german("Bootsektor (%1, Partition %2)")
            .arg(fileSystemName(geometry.fileSystem))
            .arg(geometry.partition);
    // the containers of emulators
    case GeometrySource::VmdkDescriptor: return german("VMDK-Beschreibung (ddb.geometry)");
    case GeometrySource::VmdkBiosDescriptor: return german("VMDK-Beschreibung (BIOS-Geometrie)");
    case GeometrySource::VmdkCowdHeader: return german("COWD-Kopf");
    case GeometrySource::VdiLegacy: return german("VDI-Kopf (alte Geometrie)");
    case GeometrySource::VdiLogical: return german("VDI-Kopf (logische Geometrie)");
    case GeometrySource::ChdMetadata: return german("CHD-Metadaten (GDDD)");
    case GeometrySource::ChdIdentify: return german("CHD-IDENTIFY-Block (IDNT)");
    case GeometrySource::Chd12Header: return german("CHD-Kopf");
    case GeometrySource::HdiHeader: return german("HDI-Kopf");
    case GeometrySource::NhdHeader: return german("NHD-Kopf");
    case GeometrySource::HdxHeader: return german("HDX-Kopf");
    case GeometrySource::RdbHeader: return german("Rigid Disk Block");
    case GeometrySource::RdbPartition:
        return german("RDB-Partition %1 (Zylinder der Partition)").arg(geometry.partition);
    case GeometrySource::System: return german("Laufwerksangabe von Windows");
    }
    return {};
}

QString geometryChoiceText(const RecordedGeometry &geometry)
{
    const QString text = QStringLiteral("%1: %2").arg(geometrySourceLabel(geometry),
                                                      geometryText(geometry.geometry));
    if (geometry.sizeMarker)
        return text
               + german(" nach der VHD-Regel (statt %1)")
                     .arg(geometryText(calc::VhdLargestRuleGeometry));
    return text;
}

QString formatText(const Inspection &inspection)
{
    switch (inspection.format) {
    case Format::Raw:
        return inspection.fileKind == FileKind::BlockDevice ? german("Blockgerät")
                                                            : german("Rohabbild");
    case Format::VhdFixed: return german("VHD, feste Größe");
    case Format::VhdDynamic: return german("VHD, dynamisch");
    case Format::VhdDifferencing: return german("VHD, differenzierend");
    case Format::Qcow2: return german("qcow2, Version %1").arg(inspection.formatVersion);
    case Format::Qcow: return german("qcow (Version 1)");
    // the containers of emulators
    case Format::Vmdk: return german("VMDK (%1)").arg(inspection.formatVariant);
    case Format::Vdi:
    case Format::Vhdx: return layoutText(inspection);
    case Format::Qed: return german("QED");
    case Format::Chd: return german("CHD, %1").arg(inspection.formatVariant);
    case Format::Hdi: return german("HDI (PC-98)");
    case Format::Nhd: return german("NHD (PC-98)");
    case Format::Hdx: return german("HDX (86Box)");
    case Format::Luks: return german("LUKS, verschlüsselt");
    case Format::Iso9660: return german("ISO 9660 (CD/DVD)");
    case Format::Hdf:
        return inspection.formatVariant.isEmpty() ? german("HDF (Amiga) ohne Rigid Disk Block")
                                                  : german("HDF (Amiga) mit Rigid Disk Block");
    }
    return {};
}

QString findingSentence(const Finding &finding, const Inspection &inspection, const QLocale &locale)
{
    switch (finding.kind) {
#define FINDING(kind, id, severity, group, sentence) \
    case FindingKind::kind: \
        return sentence(finding, inspection, locale);
#include "image/finding_kinds.def"
#undef FINDING
    }
    return {};
}

std::vector<calc::ReportRow> report(const QString &path, const Inspection &inspection,
                                    const QLocale &locale)
{
    std::vector<calc::ReportRow> rows;
    rows.push_back({german("Abbild"), {}, true});
    rows.push_back({german("Datei"), calc::shownPath(path)});
    rows.push_back({german("Format"), formatText(inspection)});
    rows.push_back({german("Größe der Platte"),
                    inspection.diskSizeRead
                        ? sizeText(inspection.diskBytes, inspection.sectorBytes, locale)
                        : german("nicht gelesen")});
    if (inspection.format != Format::Raw && inspection.fileKind != FileKind::BlockDevice)
        rows.push_back({german("Größe der Datei"), bytesText(inspection.fileBytes, locale)});
    if (!inspection.parent.isEmpty())
        rows.push_back({german("Elterndatei (nicht geöffnet)"), visibleName(inspection.parent)});
    if (!inspection.dataFile.isEmpty())
        rows.push_back({dataFileLabel(inspection), visibleName(inspection.dataFile)});
    for (const NamedFile &file : inspection.files) {
        if (file.role == NamedFile::Role::Extent)
            rows.push_back(
                {german("Teil der Platte"),
                 german("%1 (%2)").arg(visibleName(file.name), namedFileState(file.state))});
    }
    rows.push_back({german("Partitionstabelle"), partitioningText(inspection)});

    rows.push_back({german("Verzeichnete Geometrien"), {}, true});
    for (const RecordedGeometry &entry : inspection.geometries)
        rows.push_back({geometrySourceLabel(entry), recordedText(entry, locale)});
    if (inspection.geometries.empty())
        rows.push_back({german("Keine"), german("Das Abbild verzeichnet keine Geometrie.")});

    addPartitionRows(rows, inspection, locale);

    if (!inspection.findings.empty())
        rows.push_back({german("Befunde"), {}, true});
    for (const Finding &finding : inspection.findings)
        rows.push_back({severityLabel(finding.kind), findingSentence(finding, inspection, locale)});
    return rows;
}

QString visibleName(const QString &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            shown += c;
            shown += name.at(++i);
            continue;
        }
        const QChar::Category category = c.category();
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format
                            || category == QChar::Other_Surrogate
                            || category == QChar::Separator_Line
                            || category == QChar::Separator_Paragraph;
        if (hidden)
            shown += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString openErrorText(const QString &path, OpenError error, int systemError)
{
    const QString shown = calc::shownPath(path);
    switch (error) {
    case OpenError::None: return {};
    case OpenError::NotFound: return german("„%1“ gibt es nicht.").arg(shown);
    case OpenError::NotPermitted:
        if (platform::isDrive(path))
            return german("„%1“ darf nicht gelesen werden: ein Laufwerk liest nur, wer die Rechte "
                          "dazu hat (unter Windows das Programm als Administrator gestartet, "
                          "unter Linux in der Gruppe „disk“).")
                .arg(shown);
        return german("„%1“ darf nicht gelesen werden.").arg(shown);
    case OpenError::IsDirectory: return german("„%1“ ist ein Ordner, kein Abbild.").arg(shown);
    case OpenError::NotAnImage:
        return german("„%1“ ist weder eine Datei noch ein Blockgerät.").arg(shown);
    case OpenError::Empty: return german("„%1“ ist leer.").arg(shown);
    case OpenError::Failed:
        return german("„%1“ ließ sich nicht lesen: %2").arg(shown, systemErrorText(systemError));
    }
    return {};
}

} // namespace image
