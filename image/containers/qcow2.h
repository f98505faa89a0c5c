// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/containers/decompress.h"
#include "image/finding.h"

#include <memory>
#include <string>
#include <vector>

// The qcow2 format, versions 2 and 3: the header and the two-level table
// (L1, L2) through which a guest's disk maps onto clusters of the file (or
// of an external data file), standard, compressed or in subclusters.
// All fields big-endian.
namespace image {

// The shortest version 3 header; a longer one ends in the compression type.
inline constexpr std::size_t Qcow2Version3HeaderBytes = 104;

struct Qcow2Header
{
    std::uint32_t version = 0;
    std::uint32_t clusterBits = 0;
    std::uint64_t virtualSize = 0;
    std::uint32_t encryption = 0; // 1 AES, 2 LUKS
    std::uint32_t l1Entries = 0;
    std::uint64_t l1Offset = 0;
    std::uint64_t incompatibleFeatures = 0;
    std::uint32_t headerLength = 0; // version 3
    Compression compression = Compression::RawDeflate;
    bool backing = false; // a backing file is named, readable or not
    std::string backingFile;
    std::string dataFile; // the external data file's name

    std::uint64_t clusterBytes() const { return std::uint64_t(1) << clusterBits; }
    bool extendedL2() const;
    bool externalData() const;
};

// Reads through the L1 and L2 tables, which lie within the file and map
// the whole disk: an unallocated cluster reads as zeros, or lies in the
// backing file when there is one; an entry that points outside the file or
// off its cluster boundary is a fault. A compressed cluster is unpacked
// once and kept while reads stay in it.
class Qcow2Disk : public ByteSource
{
public:
    // data holds the clusters: the file itself, or its external data file.
    Qcow2Disk(const ByteSource &file, const Qcow2Header &header,
              std::unique_ptr<ByteSource> dataFile);
    std::uint64_t size() const override { return m_header.virtualSize; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<Finding> fault() const override { return m_fault; }
    std::uint64_t nextData(std::uint64_t offset) const override;
    std::uint64_t nextHole(std::uint64_t offset) const override;
    std::optional<std::uint64_t> fileOffset(std::uint64_t) const override { return std::nullopt; }

private:
    // How many bytes from offset read as zeros by the tables alone: to the
    // cluster's end, or to the end of an L2 table's reach when its L1 entry is
    // empty; 0 where data may lie.
    std::uint64_t zerosFrom(std::uint64_t offset) const;
    struct L2Entry
    {
        std::uint64_t entry = 0;
        std::uint64_t subclusters = 0; // extended L2 entries' bitmap
        std::uint64_t at = 0;          // where the entry lies in the file
    };
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const;
    ReadStatus lookUp(std::uint64_t cluster, L2Entry &found) const;
    ReadStatus readStandard(const L2Entry &l2, std::uint64_t offset,
                            std::span<std::uint8_t> into) const;
    ReadStatus readCompressed(const L2Entry &l2, std::uint64_t cluster, std::uint64_t inCluster,
                              std::span<std::uint8_t> into) const;
    ReadStatus unallocated(std::span<std::uint8_t> into) const;
    ReadStatus fail(const Finding &finding) const;
    const ByteSource &data() const { return m_dataFile ? *m_dataFile : m_file; }

    const ByteSource &m_file;
    Qcow2Header m_header;
    std::unique_ptr<ByteSource> m_dataFile;
    mutable std::optional<Finding> m_fault;
    mutable std::optional<std::uint64_t> m_unpackedCluster;
    mutable std::vector<std::uint8_t> m_unpacked;
};

} // namespace image
