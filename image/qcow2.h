// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_source.h"
#include "finding.h"

#include <memory>
#include <string>
#include <vector>

// The qcow2 format, versions 2 and 3: the header and the two-level table
// (L1, L2) through which a guest's disk maps onto clusters of the file.
// All fields big-endian.
namespace image {

struct Qcow2Header
{
    std::uint32_t version = 0;
    std::uint32_t clusterBits = 0;
    std::uint64_t virtualSize = 0;
    std::uint32_t encryption = 0;
    std::uint32_t l1Entries = 0;
    std::uint64_t l1Offset = 0;
    std::uint64_t incompatibleFeatures = 0;
    std::string backingFile;
};

// Reads through the L1 and L2 tables, a few bytes of each: an entry of zero
// (or a v3 zero cluster) reads as zeros, or lies in the backing file when
// there is one; a table or cluster outside the file is a fault.
class Qcow2Disk : public ByteSource
{
public:
    Qcow2Disk(const ByteSource &file, const Qcow2Header &header);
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
    ReadStatus readWithinCluster(std::uint64_t offset, std::span<std::uint8_t> into) const;
    std::optional<std::uint64_t> tableEntry(std::uint64_t at) const;
    ReadStatus unallocated(std::span<std::uint8_t> into) const;
    ReadStatus outside(std::uint64_t target, std::uint64_t entryAt) const;

    const ByteSource &m_file;
    Qcow2Header m_header;
    mutable std::optional<Finding> m_fault;
};

struct Qcow2Image
{
    Qcow2Header header;
    std::vector<Finding> findings;
    std::unique_ptr<ByteSource> disk; // empty when the disk cannot be read
};

// A qcow2 image if the file starts with its magic.
std::optional<Qcow2Image> readQcow2(const ByteSource &file);

} // namespace image
