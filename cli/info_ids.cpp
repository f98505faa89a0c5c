// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/info_ids.h"

// Each kind's name in lower case with hyphens: VhdFooterChecksum is
// "vhd-footer-checksum"; a kind without one is a compiler warning (-Wswitch).
// The findings' names are their rows' in image/finding_kinds.def.
namespace cli {

QString formatId(image::Format value)
{
    switch (value) {
    case image::Format::Raw: return QStringLiteral("raw");
    case image::Format::VhdFixed: return QStringLiteral("vhd-fixed");
    case image::Format::VhdDynamic: return QStringLiteral("vhd-dynamic");
    case image::Format::VhdDifferencing: return QStringLiteral("vhd-differencing");
    case image::Format::Qcow2: return QStringLiteral("qcow2");
    case image::Format::Qcow: return QStringLiteral("qcow");
    case image::Format::Vmdk: return QStringLiteral("vmdk");
    case image::Format::Vdi: return QStringLiteral("vdi");
    case image::Format::Vhdx: return QStringLiteral("vhdx");
    case image::Format::Qed: return QStringLiteral("qed");
    case image::Format::Chd: return QStringLiteral("chd");
    case image::Format::Luks: return QStringLiteral("luks");
    case image::Format::Iso9660: return QStringLiteral("iso9660");
    case image::Format::Hdi: return QStringLiteral("hdi");
    case image::Format::Nhd: return QStringLiteral("nhd");
    case image::Format::Hdx: return QStringLiteral("hdx");
    case image::Format::Hdf: return QStringLiteral("hdf");
    }
    return {};
}

QString geometrySourceId(image::GeometrySource value)
{
    switch (value) {
    case image::GeometrySource::VhdFooter: return QStringLiteral("vhd-footer");
    case image::GeometrySource::PartitionTable: return QStringLiteral("partition-table");
    case image::GeometrySource::BootSector: return QStringLiteral("boot-sector");
    case image::GeometrySource::VmdkDescriptor: return QStringLiteral("vmdk-descriptor");
    case image::GeometrySource::VmdkBiosDescriptor: return QStringLiteral("vmdk-bios-descriptor");
    case image::GeometrySource::VmdkCowdHeader: return QStringLiteral("vmdk-cowd-header");
    case image::GeometrySource::VdiLegacy: return QStringLiteral("vdi-legacy");
    case image::GeometrySource::VdiLogical: return QStringLiteral("vdi-logical");
    case image::GeometrySource::ChdMetadata: return QStringLiteral("chd-metadata");
    case image::GeometrySource::ChdIdentify: return QStringLiteral("chd-identify");
    case image::GeometrySource::Chd12Header: return QStringLiteral("chd12-header");
    case image::GeometrySource::HdiHeader: return QStringLiteral("hdi-header");
    case image::GeometrySource::NhdHeader: return QStringLiteral("nhd-header");
    case image::GeometrySource::HdxHeader: return QStringLiteral("hdx-header");
    case image::GeometrySource::RdbHeader: return QStringLiteral("rdb-header");
    case image::GeometrySource::RdbPartition: return QStringLiteral("rdb-partition");
    case image::GeometrySource::System: return QStringLiteral("system");
    }
    return {};
}

QString fileSystemId(image::FileSystem value)
{
    switch (value) {
    case image::FileSystem::Fat12: return QStringLiteral("fat12");
    case image::FileSystem::Fat16: return QStringLiteral("fat16");
    case image::FileSystem::Fat32: return QStringLiteral("fat32");
    case image::FileSystem::Ntfs: return QStringLiteral("ntfs");
    case image::FileSystem::Exfat: return QStringLiteral("exfat");
    }
    return {};
}

QString severityId(image::Severity severity)
{
    switch (severity) {
    case image::Severity::FileFault: return QStringLiteral("error");
    case image::Severity::Disagreement: return QStringLiteral("disagreement");
    case image::Severity::Note: return QStringLiteral("note");
    }
    return {};
}

QString findingKindId(image::FindingKind value)
{
    const std::string_view id = image::findingId(value);
    return QString::fromLatin1(id.data(), qsizetype(id.size()));
}

QString openErrorId(image::OpenError value)
{
    switch (value) {
    case image::OpenError::None: return {};
    case image::OpenError::NotFound: return QStringLiteral("not-found");
    case image::OpenError::NotPermitted: return QStringLiteral("not-permitted");
    case image::OpenError::IsDirectory: return QStringLiteral("is-directory");
    case image::OpenError::NotAnImage: return QStringLiteral("not-an-image");
    case image::OpenError::Empty: return QStringLiteral("empty");
    case image::OpenError::Failed: return QStringLiteral("failed");
    }
    return {};
}

} // namespace cli
