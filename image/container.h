// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "byte_source.h"
#include "finding.h"

#include <disk.h>

#include <QString>

#include <memory>
#include <vector>

// What every container reader answers about the file it recognised: the
// disk's size and sector size, the geometries its own fields record, the
// files it names, what is wrong with it, and the disk's bytes read through
// its block map.
namespace image {

// The folder an image lies in: files it names (extents, parents) are opened
// only when they stand right there. Empty for bytes in memory.
struct ImageFolder
{
    QString folder;
    QString fileName; // the image's own name, for formats known only by their extension

    QString suffix() const;
};

// A file the container names besides itself.
struct NamedFile
{
    enum class Role { Extent, Parent };
    enum class State { Opened, Missing, Elsewhere, NotOpened };
    Role role = Role::Extent;
    State state = State::NotOpened;
    QString name;            // as the container writes it
    std::uint64_t bytes = 0; // the size the container expects, 0 if it says none
};

struct ContainerGeometry
{
    GeometrySource source = GeometrySource::VhdFooter;
    calc::WholeGeometry geometry;
    std::uint32_t sectorBytes = 512;
    int partition = 0; // an RDB's PART block, counted from 1
};

struct ContainerImage
{
    QString variant;        // in the format's own words: "monolithicSparse", "v5 lzma+zlib"
    bool fixedSize = false; // a preallocated disk (VDI static, VHDX fixed)
    std::uint64_t diskBytes = 0;
    std::uint32_t sectorBytes = 512;
    std::vector<ContainerGeometry> geometries;
    std::vector<NamedFile> files;
    std::vector<Finding> findings;
    std::unique_ptr<ByteSource> disk; // empty when the disk cannot be read
};

// A ByteSource that keeps the files it reads alive: a VMDK's extents.
using OwnedSources = std::vector<std::unique_ptr<ByteSource>>;

// Opens a file that a container names, when it stands in the image's own
// folder: a plain name without a path, or a path into that folder.
struct NamedOpen
{
    NamedFile::State state = NamedFile::State::NotOpened;
    std::unique_ptr<ByteSource> source;
};
NamedOpen openBeside(const ImageFolder &where, const QString &name);

// Bytes that read as zeros: a VMDK's ZERO extent.
class ZeroSource : public ByteSource
{
public:
    explicit ZeroSource(std::uint64_t bytes)
        : m_bytes(bytes)
    {}
    std::uint64_t size() const override { return m_bytes; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;

private:
    std::uint64_t m_bytes;
};

// A window at an offset into another source: a flat extent, the data after
// a fixed header. Reads past the whole source's end say so.
class OffsetSource : public ByteSource
{
public:
    OffsetSource(const ByteSource &whole, std::uint64_t start, std::uint64_t length)
        : m_whole(whole)
        , m_start(start)
        , m_length(length)
    {}
    std::uint64_t size() const override { return m_length; }
    ReadStatus read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
    std::optional<Finding> fault() const override { return m_whole.fault(); }

private:
    const ByteSource &m_whole;
    std::uint64_t m_start;
    std::uint64_t m_length;
};

} // namespace image
