// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/info_ids.h"

// Each kind's name in lower case with hyphens: VhdFooterChecksum is
// "vhd-footer-checksum". Written by scripts/info_ids.py.
namespace cli {

QString formatId(image::Format value)
{
    switch (value) {
    case image::Format::Raw: return QStringLiteral("raw");
    case image::Format::VhdFixed: return QStringLiteral("vhd-fixed");
    case image::Format::VhdDynamic: return QStringLiteral("vhd-dynamic");
    case image::Format::VhdDifferencing: return QStringLiteral("vhd-differencing");
    case image::Format::Qcow2: return QStringLiteral("qcow2");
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
    switch (value) {
    case image::FindingKind::ReadFailed: return QStringLiteral("read-failed");
    case image::FindingKind::VhdFooterChecksum: return QStringLiteral("vhd-footer-checksum");
    case image::FindingKind::VhdFooterAtStartOnly:
        return QStringLiteral("vhd-footer-at-start-only");
    case image::FindingKind::VhdFootersDiffer: return QStringLiteral("vhd-footers-differ");
    case image::FindingKind::VhdShortFooter: return QStringLiteral("vhd-short-footer");
    case image::FindingKind::VhdUnknownType: return QStringLiteral("vhd-unknown-type");
    case image::FindingKind::VhdTooLarge: return QStringLiteral("vhd-too-large");
    case image::FindingKind::VhdFixedDataShort: return QStringLiteral("vhd-fixed-data-short");
    case image::FindingKind::VhdHeaderMissing: return QStringLiteral("vhd-header-missing");
    case image::FindingKind::VhdHeaderChecksum: return QStringLiteral("vhd-header-checksum");
    case image::FindingKind::VhdBlockSizeInvalid: return QStringLiteral("vhd-block-size-invalid");
    case image::FindingKind::VhdTableTooSmall: return QStringLiteral("vhd-table-too-small");
    case image::FindingKind::VhdTablePastEnd: return QStringLiteral("vhd-table-past-end");
    case image::FindingKind::VhdBlockOutside: return QStringLiteral("vhd-block-outside");
    case image::FindingKind::VhdBitmapUnreadable: return QStringLiteral("vhd-bitmap-unreadable");
    case image::FindingKind::Qcow2HeaderInvalid: return QStringLiteral("qcow2-header-invalid");
    case image::FindingKind::Qcow2HeaderLength: return QStringLiteral("qcow2-header-length");
    case image::FindingKind::Qcow2Encrypted: return QStringLiteral("qcow2-encrypted");
    case image::FindingKind::Qcow2UnknownFeatures: return QStringLiteral("qcow2-unknown-features");
    case image::FindingKind::Qcow2CompressionUnknown:
        return QStringLiteral("qcow2-compression-unknown");
    case image::FindingKind::Qcow2TablePastEnd: return QStringLiteral("qcow2-table-past-end");
    case image::FindingKind::Qcow2TableTooSmall: return QStringLiteral("qcow2-table-too-small");
    case image::FindingKind::Qcow2Misaligned: return QStringLiteral("qcow2-misaligned");
    case image::FindingKind::Qcow2ClusterOutside: return QStringLiteral("qcow2-cluster-outside");
    case image::FindingKind::Qcow2DataFileOutside: return QStringLiteral("qcow2-data-file-outside");
    case image::FindingKind::Qcow2EntryInvalid: return QStringLiteral("qcow2-entry-invalid");
    case image::FindingKind::Qcow2CompressedBad: return QStringLiteral("qcow2-compressed-bad");
    case image::FindingKind::Qcow2BackingNameTooLong:
        return QStringLiteral("qcow2-backing-name-too-long");
    case image::FindingKind::Qcow2BackingNameOutside:
        return QStringLiteral("qcow2-backing-name-outside");
    case image::FindingKind::Qcow2ExtensionsBad: return QStringLiteral("qcow2-extensions-bad");
    case image::FindingKind::Qcow2DataFileUnnamed: return QStringLiteral("qcow2-data-file-unnamed");
    case image::FindingKind::Qcow2DataFileMissing: return QStringLiteral("qcow2-data-file-missing");
    case image::FindingKind::ContainerNotRead: return QStringLiteral("container-not-read");
    case image::FindingKind::DataInParent: return QStringLiteral("data-in-parent");
    case image::FindingKind::VhdSizeMarker: return QStringLiteral("vhd-size-marker");
    case image::FindingKind::VhdGeometryBytes: return QStringLiteral("vhd-geometry-bytes");
    case image::FindingKind::PartitionChsUnusable: return QStringLiteral("partition-chs-unusable");
    case image::FindingKind::PartitionChsBeyond: return QStringLiteral("partition-chs-beyond");
    case image::FindingKind::PartitionChsAmbiguous:
        return QStringLiteral("partition-chs-ambiguous");
    case image::FindingKind::GptNoGeometry: return QStringLiteral("gpt-no-geometry");
    case image::FindingKind::GptHeaderMissing: return QStringLiteral("gpt-header-missing");
    case image::FindingKind::GptHeaderChecksum: return QStringLiteral("gpt-header-checksum");
    case image::FindingKind::GptBackupHeaderUsed: return QStringLiteral("gpt-backup-header-used");
    case image::FindingKind::GptEntriesInvalid: return QStringLiteral("gpt-entries-invalid");
    case image::FindingKind::GptEntriesChecksum: return QStringLiteral("gpt-entries-checksum");
    case image::FindingKind::ExtendedChainLoop: return QStringLiteral("extended-chain-loop");
    case image::FindingKind::ExtendedChainTooLong: return QStringLiteral("extended-chain-too-long");
    case image::FindingKind::ExtendedChainBroken: return QStringLiteral("extended-chain-broken");
    case image::FindingKind::PartitionPastEnd: return QStringLiteral("partition-past-end");
    case image::FindingKind::PartitionInPartCylinder:
        return QStringLiteral("partition-in-part-cylinder");
    case image::FindingKind::GeometriesDiffer: return QStringLiteral("geometries-differ");
    case image::FindingKind::BootSectorHiddenSectors:
        return QStringLiteral("boot-sector-hidden-sectors");
    case image::FindingKind::BootSectorImpossible: return QStringLiteral("boot-sector-impossible");
    case image::FindingKind::BootSectorNoGeometry: return QStringLiteral("boot-sector-no-geometry");
    case image::FindingKind::BootSectorSectorSize: return QStringLiteral("boot-sector-sector-size");
    case image::FindingKind::LargeSectors: return QStringLiteral("large-sectors");
    case image::FindingKind::NotWholeSectors: return QStringLiteral("not-whole-sectors");
    case image::FindingKind::NotWholeCylinders: return QStringLiteral("not-whole-cylinders");
    case image::FindingKind::ContainerHeaderInvalid:
        return QStringLiteral("container-header-invalid");
    case image::FindingKind::ContainerCutShort: return QStringLiteral("container-cut-short");
    case image::FindingKind::ContainerTablePastEnd:
        return QStringLiteral("container-table-past-end");
    case image::FindingKind::ContainerBlockOutside:
        return QStringLiteral("container-block-outside");
    case image::FindingKind::ContainerTableTooSmall:
        return QStringLiteral("container-table-too-small");
    case image::FindingKind::ContainerCodecUnknown:
        return QStringLiteral("container-codec-unknown");
    case image::FindingKind::ContainerDataDamaged: return QStringLiteral("container-data-damaged");
    case image::FindingKind::ContainerFeatures: return QStringLiteral("container-features");
    case image::FindingKind::ContainerGeometryBytes:
        return QStringLiteral("container-geometry-bytes");
    case image::FindingKind::ContainerGeometryUnusable:
        return QStringLiteral("container-geometry-unusable");
    case image::FindingKind::ContainerSectorBytes: return QStringLiteral("container-sector-bytes");
    case image::FindingKind::ContainerGeometryAgainstTable:
        return QStringLiteral("container-geometry-against-table");
    case image::FindingKind::ContainerLogPending: return QStringLiteral("container-log-pending");
    case image::FindingKind::DescriptorTooLong: return QStringLiteral("descriptor-too-long");
    case image::FindingKind::MetadataLoop: return QStringLiteral("metadata-loop");
    case image::FindingKind::ExtentMissing: return QStringLiteral("extent-missing");
    case image::FindingKind::ExtentElsewhere: return QStringLiteral("extent-elsewhere");
    case image::FindingKind::ExtentShort: return QStringLiteral("extent-short");
    case image::FindingKind::HdiDataSize: return QStringLiteral("hdi-data-size");
    case image::FindingKind::RdbChecksum: return QStringLiteral("rdb-checksum");
    }
    return {};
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
