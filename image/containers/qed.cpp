// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"

#include <algorithm>
#include <bit>

namespace image {

namespace {

constexpr std::size_t HeaderBytes = 64;
constexpr std::uint32_t SmallestCluster = 4096;
constexpr std::uint32_t LargestCluster = 64 << 20;
constexpr std::uint32_t LargestTableClusters = 16;
constexpr std::uint64_t BackingFile = 1;
constexpr std::uint64_t NeedsCheck = 2;
constexpr std::uint64_t BackingFormatNoProbe = 4;
constexpr std::uint64_t KnownFeatures = BackingFile | NeedsCheck | BackingFormatNoProbe;
constexpr std::uint64_t ZeroCluster = 1;
constexpr std::uint32_t LongestBackingName = 1023;

struct Header
{
    std::uint32_t clusterBytes = 0;
    std::uint32_t tableClusters = 0;
    std::uint64_t features = 0;
    std::uint64_t l1At = 0;
    std::uint64_t diskBytes = 0;

    std::uint64_t tableEntries() const { return std::uint64_t(tableClusters) * clusterBytes / 8; }
};

class QedDisk : public UnitMappedDisk
{
public:
    QedDisk(const ByteSource &file, const Header &header)
        : UnitMappedDisk(header.diskBytes, header.clusterBytes)
        , m_file(file)
        , m_header(header)
    {}

private:
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<std::uint64_t> entry(std::uint64_t tableAt, std::uint64_t index) const;
    ReadStatus unallocated(std::span<std::uint8_t> into) const
    {
        if (m_header.features & BackingFile)
            return ReadStatus::InParent;
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }

    const ByteSource &m_file;
    Header m_header;
};

std::optional<std::uint64_t> QedDisk::entry(std::uint64_t tableAt, std::uint64_t index) const
{
    std::array<std::uint8_t, 8> bytes = {};
    const auto at = checkedOffset(tableAt, index, 8);
    if (!at || m_file.read(*at, bytes) != ReadStatus::Ok) {
        noteFault(Finding(FindingKind::ContainerTablePastEnd,
                          saturatedAdd(at.value_or(~std::uint64_t(0)), 8), m_file.size()));
        return std::nullopt;
    }
    return le64(bytes, 0);
}

ReadStatus QedDisk::readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    const std::uint64_t entries = m_header.tableEntries();
    const std::uint64_t cluster = offset / m_header.clusterBytes;
    const auto l2At = entry(m_header.l1At, cluster / entries);
    if (!l2At)
        return ReadStatus::BadMapping;
    if (*l2At == 0)
        return unallocated(into);
    const std::uint64_t tableBytes = entries * 8;
    const std::uint64_t l1EntryAt = m_header.l1At + 8 * (cluster / entries);
    if (*l2At % m_header.clusterBytes != 0) {
        return fail(Finding(FindingKind::ContainerHeaderInvalid, *l2At).at(l1EntryAt));
    }
    if (!fitsWithin(*l2At, tableBytes, m_file.size())) {
        return fail(outsideFile(*l2At, tableBytes).at(l1EntryAt));
    }
    const auto clusterAt = entry(*l2At, cluster % entries);
    if (!clusterAt)
        return ReadStatus::BadMapping;
    if (*clusterAt == 0)
        return unallocated(into);
    if (*clusterAt == ZeroCluster) {
        std::fill(into.begin(), into.end(), 0);
        return ReadStatus::Ok;
    }
    const std::uint64_t dataAt = *clusterAt + offset % m_header.clusterBytes;
    const std::uint64_t l2EntryAt = *l2At + 8 * (cluster % entries);
    if (*clusterAt % m_header.clusterBytes != 0) {
        return fail(Finding(FindingKind::ContainerHeaderInvalid, *clusterAt).at(l2EntryAt));
    }
    if (!fitsWithin(dataAt, into.size(), m_file.size())) {
        return fail(outsideFile(dataAt, into.size()).at(l2EntryAt));
    }
    return m_file.read(dataAt, into);
}

QString backingName(const ByteSource &file, std::span<const std::uint8_t> header)
{
    const std::uint32_t at = le32(header, 56);
    const std::uint32_t length = std::min(le32(header, 60), LongestBackingName);
    std::array<std::uint8_t, LongestBackingName> name = {};
    if (length == 0 || file.read(at, std::span(name).first(length)) != ReadStatus::Ok)
        return QStringLiteral("?");
    return QString::fromUtf8(reinterpret_cast<const char *>(name.data()), length);
}

bool validHeader(const Header &header, ContainerImage &image)
{
    const auto invalid = [&image](std::uint64_t value, std::uint64_t at) {
        image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, value).at(at));
        return false;
    };
    if (!std::has_single_bit(header.clusterBytes) || header.clusterBytes < SmallestCluster
        || header.clusterBytes > LargestCluster)
        return invalid(header.clusterBytes, 4);
    if (!std::has_single_bit(header.tableClusters) || header.tableClusters > LargestTableClusters)
        return invalid(header.tableClusters, 8);
    if (const std::uint64_t unknown = header.features & ~KnownFeatures) {
        image.findings.push_back(Finding(FindingKind::ContainerFeatures, unknown));
        return false;
    }
    return true;
}

} // namespace

ContainerImage readQed(const ByteSource &file, const OpenBeside &beside)
{
    std::array<std::uint8_t, HeaderBytes> bytes = {};
    if (file.size() < HeaderBytes || file.read(0, bytes) != ReadStatus::Ok)
        return cutShort(Format::Qed, HeaderBytes, file.size());
    Header header;
    header.clusterBytes = le32(bytes, 4);
    header.tableClusters = le32(bytes, 8);
    header.features = le64(bytes, 16);
    header.l1At = le64(bytes, 40);
    header.diskBytes = le64(bytes, 48);
    ContainerImage image;
    image.format = Format::Qed;
    image.diskBytes = header.diskBytes;
    if (header.features & BackingFile) {
        const QString name = backingName(file, bytes);
        image.files.push_back({NamedFile::Role::Parent, openNamed(beside, name).state, name, 0});
    }
    if (!validHeader(header, image))
        return image;
    const std::uint64_t tableBytes = header.tableEntries() * 8;
    if (!fitsWithin(header.l1At, tableBytes, file.size()))
        image.findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                         saturatedAdd(header.l1At, tableBytes), file.size()));
    image.disk = std::make_unique<QedDisk>(file, header);
    return image;
}

} // namespace image
