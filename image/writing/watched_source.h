// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"

// The file a plan is made from, read through a watch that remembers a read
// the system refused: one such read refuses the whole plan, wherever it
// happened (the container's signature, a table, a boot sector, a footer).
namespace image {

class WatchedSource : public ByteSource
{
public:
    explicit WatchedSource(const ByteSource &file)
        : m_file(file)
    {}
    std::uint64_t size() const override { return m_file.size(); }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        const ReadStatus status = m_file.read(offset, into);
        m_failed = m_failed || status == ReadStatus::Failed;
        return status;
    }
    std::optional<Finding> fault() const override { return m_file.fault(); }
    std::uint64_t nextData(std::uint64_t offset) const override { return m_file.nextData(offset); }
    std::uint64_t nextHole(std::uint64_t offset) const override { return m_file.nextHole(offset); }
    std::optional<std::uint64_t> fileOffset(std::uint64_t offset) const override
    {
        return m_file.fileOffset(offset);
    }
    bool failed() const { return m_failed; }

private:
    const ByteSource &m_file;
    mutable bool m_failed = false;
};

} // namespace image
