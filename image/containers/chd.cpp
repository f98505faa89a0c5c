// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include "image/bytes.h"
#include "image/checked.h"
#include "image/containers/chd_codecs.h"
#include "image/containers/decompress.h"

#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace image {

namespace {

constexpr std::size_t LongestHeader = 124;
constexpr std::uint32_t LargestHunk = 1 << 20;
constexpr std::uint32_t HasParentFlag = 1;
constexpr std::size_t MetadataHeaderBytes = 16;
constexpr int MostMetadataEntries = 1024;
constexpr std::uint32_t LongestMetadataText = 256;
constexpr int DeepestSelfReference = 16;
constexpr std::uint32_t MapHeaderBytes = 16;
// The compressed map of a disk of many gigabytes; walking a longer one would take seconds.
constexpr std::uint64_t LongestMap = 32 << 20;
// How far one read walks the map: the hunks of a 64 GiB disk of 4 KiB hunks,
// a second or so.
constexpr std::uint64_t LongestWalk = 16 << 20;
constexpr std::uint64_t PlaceEvery = 4096;

constexpr std::uint32_t tag(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::uint32_t HardDiskTag = tag("GDDD");
constexpr std::uint32_t IdentifyTag = tag("IDNT");
constexpr std::uint32_t ZlibCodec = tag("zlib");
constexpr std::uint32_t LzmaCodec = tag("lzma");
constexpr std::uint32_t HuffCodec = tag("huff");
constexpr std::uint32_t FlacCodec = tag("flac");

struct Header
{
    std::uint32_t version = 0;
    std::uint32_t headerBytes = 0;
    std::uint32_t flags = 0;
    std::array<std::uint32_t, 4> codecs = {};
    std::uint64_t hunks = 0;
    std::uint64_t logicalBytes = 0;
    std::uint64_t mapAt = 0;
    std::uint64_t metadataAt = 0;
    std::uint32_t hunkBytes = 0;
    std::uint32_t unitBytes = 512;
    bool hasParent = false;
    calc::WholeGeometry geometry; // versions 1 and 2

    bool compressedMap() const { return version >= 5 && codecs[0] != 0; }
};

// How one hunk is stored, in any version's map.
struct MapEntry
{
    enum class Kind { Codec, Stored, Mini, Self, Parent, Zero };
    Kind kind = Kind::Zero;
    std::uint32_t codec = 0; // the codec's tag
    std::uint32_t length = 0;
    std::uint64_t offset = 0; // file offset, or the hunk (unit) a copy refers to
    std::optional<std::uint32_t> crc32;
    std::optional<std::uint16_t> crc16;
};

// ---- the map of versions 1 to 4 and of uncompressed version 5 files ----

std::uint32_t v34Codec(std::uint32_t compression)
{
    // 1 zlib, 2 zlib+ (the same raw deflate); 3 A/V is not a hard disk's.
    return compression == 1 || compression == 2 ? ZlibCodec : compression;
}

std::optional<MapEntry> plainEntry(const ByteSource &file, const Header &header, std::uint64_t hunk)
{
    const std::size_t width = header.version <= 2 ? 8 : header.version <= 4 ? 16 : 4;
    std::array<std::uint8_t, 16> bytes = {};
    const auto at = checkedOffset(header.mapAt, hunk, width);
    if (!at || file.read(*at, std::span(bytes).first(width)) != ReadStatus::Ok)
        return std::nullopt;
    MapEntry entry;
    if (header.version <= 2) {
        const std::uint64_t value = be64(bytes, 0);
        entry.offset = value & 0xFFFFFFFFFFF;
        entry.length = std::uint32_t(value >> 44);
        entry.kind
            = entry.length == header.hunkBytes ? MapEntry::Kind::Stored : MapEntry::Kind::Codec;
        entry.codec = ZlibCodec;
        return entry;
    }
    if (header.version <= 4) {
        entry.offset = be64(bytes, 0);
        entry.length = be16(bytes, 12) | std::uint32_t(bytes[14]) << 16;
        if (!(bytes[15] & 0x10))
            entry.crc32 = be32(bytes, 8);
        switch (bytes[15] & 0x0F) {
        case 1: entry.kind = MapEntry::Kind::Codec; break;
        case 2: entry.kind = MapEntry::Kind::Stored; break;
        case 3: entry.kind = MapEntry::Kind::Mini; break;
        case 4: entry.kind = MapEntry::Kind::Self; break;
        case 5: entry.kind = MapEntry::Kind::Parent; break;
        default: return std::nullopt;
        }
        entry.codec = v34Codec(header.codecs[0]);
        return entry;
    }
    const std::uint32_t block = be32(bytes, 0);
    entry.offset = std::uint64_t(block) * header.hunkBytes;
    entry.kind = block != 0         ? MapEntry::Kind::Stored
                 : header.hasParent ? MapEntry::Kind::Parent
                                    : MapEntry::Kind::Zero;
    entry.offset = block != 0 ? entry.offset : hunk * header.hunkBytes / header.unitBytes;
    return entry;
}

// ---- the Huffman-coded map of compressed version 5 files ----

enum V5Type : std::uint8_t {
    Codec0 = 0,
    Codec3 = 3,
    None = 4,
    Self = 5,
    Parent = 6,
    RleSmall = 7,
    RleLarge = 8,
    Self0 = 9,
    Self1 = 10,
    ParentSelf = 11,
    Parent0 = 12,
    Parent1 = 13,
};

// Walks the map from its start: first the compression types of all hunks
// (run-length coded through a 16-symbol Huffman tree), then, hunk by hunk,
// each one's length, CRC and offset. Holds no table: the entry of hunk h
// is found by walking to it from the last place passed before h (one is
// kept every 4096 hunks), and no further than LongestWalk hunks in all.
class V5MapWalk
{
public:
    V5MapWalk(const ByteSource &file, const Header &header)
        : m_file(file)
        , m_header(header)
    {}
    bool open(std::optional<Finding> &fault);
    std::optional<MapEntry> entry(std::uint64_t hunk);

private:
    // Where the walk stands: enough to go on from there.
    struct Place
    {
        std::uint64_t typeBit = 0, dataBit = 0;
        std::uint64_t hunk = 0; // the next hunk to decode
        std::uint8_t lastType = 0;
        std::uint32_t repeat = 0;
        std::uint64_t offset = 0;
        std::uint64_t lastSelf = 0, lastParent = 0;
    };
    void resume(const Place &place);
    std::uint8_t nextType();
    std::optional<MapEntry> decodeNext();

    const ByteSource &m_file;
    Header m_header;
    HuffmanDecoder m_types{16, 8};
    std::uint64_t m_mapBytes = 0;
    std::uint64_t m_firstOffset = 0;
    std::uint8_t m_lengthBits = 0, m_selfBits = 0, m_parentBits = 0;
    std::uint64_t m_typesStart = 0; // bit positions
    std::optional<BitReader> m_typeBits, m_dataBits;
    Place m_at;
    std::vector<Place> m_passed; // m_passed[i] stands at hunk i x PlaceEvery
};

bool V5MapWalk::open(std::optional<Finding> &fault)
{
    std::array<std::uint8_t, MapHeaderBytes> head = {};
    if (m_file.read(m_header.mapAt, head) != ReadStatus::Ok) {
        fault = Finding(FindingKind::ContainerTablePastEnd,
                        saturatedAdd(m_header.mapAt, MapHeaderBytes), m_file.size());
        return false;
    }
    m_mapBytes = be32(head, 0);
    m_firstOffset = be64(head, 2) & 0xFFFFFFFFFFFF; // u48 at 4
    m_lengthBits = head[12];
    m_selfBits = head[13];
    m_parentBits = head[14];
    if (!fitsWithin(m_header.mapAt + MapHeaderBytes, m_mapBytes, m_file.size())) {
        fault = Finding(FindingKind::ContainerTablePastEnd,
                        saturatedAdd(m_header.mapAt + MapHeaderBytes, m_mapBytes), m_file.size());
        return false;
    }
    if (m_mapBytes > LongestMap) {
        fault = Finding(FindingKind::ContainerHeaderInvalid, m_mapBytes).at(m_header.mapAt);
        return false;
    }
    if (m_lengthBits > 32 || m_selfBits > 32 || m_parentBits > 48) {
        fault = Finding(FindingKind::ContainerHeaderInvalid, m_lengthBits).at(m_header.mapAt + 12);
        return false;
    }
    BitReader bits(m_file, m_header.mapAt + MapHeaderBytes, m_mapBytes);
    if (!m_types.importTreeRle(bits) || bits.overflow()) {
        fault = Finding(FindingKind::ContainerDataDamaged, 0);
        return false;
    }
    m_typesStart = bits.position();
    // The lengths and offsets start where the types end; a run covers its
    // own hunk and the repeats that follow.
    for (std::uint64_t hunk = 0; hunk < m_header.hunks && !bits.overflow();) {
        const std::uint8_t type = std::uint8_t(m_types.decode(bits));
        std::uint64_t repeats = 0;
        if (type == RleSmall)
            repeats = 2 + m_types.decode(bits);
        else if (type == RleLarge)
            repeats = 2 + 16 + (m_types.decode(bits) << 4) + m_types.decode(bits);
        hunk += 1 + repeats;
    }
    if (bits.overflow()) {
        fault = Finding(FindingKind::ContainerDataDamaged, 0);
        return false;
    }
    Place start;
    start.typeBit = m_typesStart;
    start.dataBit = bits.position();
    start.offset = m_firstOffset;
    m_passed.push_back(start);
    resume(start);
    return true;
}

void V5MapWalk::resume(const Place &place)
{
    m_typeBits.emplace(m_file, m_header.mapAt + MapHeaderBytes, m_mapBytes);
    m_typeBits->seek(place.typeBit);
    m_dataBits.emplace(m_file, m_header.mapAt + MapHeaderBytes, m_mapBytes);
    m_dataBits->seek(place.dataBit);
    m_at = place;
}

std::uint8_t V5MapWalk::nextType()
{
    if (m_at.repeat > 0) {
        --m_at.repeat;
        return m_at.lastType;
    }
    const std::uint8_t type = std::uint8_t(m_types.decode(*m_typeBits));
    if (type == RleSmall) {
        m_at.repeat = 2 + m_types.decode(*m_typeBits);
        return m_at.lastType;
    }
    if (type == RleLarge) {
        m_at.repeat = 2 + 16 + (m_types.decode(*m_typeBits) << 4);
        m_at.repeat += m_types.decode(*m_typeBits);
        return m_at.lastType;
    }
    m_at.lastType = type;
    return type;
}

std::optional<MapEntry> V5MapWalk::decodeNext()
{
    BitReader &bits = *m_dataBits;
    const std::uint64_t hunk = m_at.hunk++;
    MapEntry entry;
    entry.offset = m_at.offset;
    const std::uint8_t type = nextType();
    switch (type) {
    case Codec0:
    case Codec0 + 1:
    case Codec0 + 2:
    case Codec3:
        entry.kind = MapEntry::Kind::Codec;
        entry.codec = m_header.codecs[type];
        entry.length = std::uint32_t(bits.read(m_lengthBits));
        entry.crc16 = std::uint16_t(bits.read(16));
        m_at.offset += entry.length;
        break;
    case None:
        entry.kind = MapEntry::Kind::Stored;
        entry.length = m_header.hunkBytes;
        entry.crc16 = std::uint16_t(bits.read(16));
        m_at.offset += entry.length;
        break;
    case Self:
        entry.kind = MapEntry::Kind::Self;
        entry.offset = m_at.lastSelf = bits.read(m_selfBits);
        break;
    case Parent:
        entry.kind = MapEntry::Kind::Parent;
        entry.offset = m_at.lastParent = bits.read(m_parentBits);
        break;
    case Self1: ++m_at.lastSelf; [[fallthrough]];
    case Self0:
        entry.kind = MapEntry::Kind::Self;
        entry.offset = m_at.lastSelf;
        break;
    case ParentSelf:
        entry.kind = MapEntry::Kind::Parent;
        entry.offset = m_at.lastParent = hunk * m_header.hunkBytes / m_header.unitBytes;
        break;
    case Parent1: m_at.lastParent += m_header.hunkBytes / m_header.unitBytes; [[fallthrough]];
    case Parent0:
        entry.kind = MapEntry::Kind::Parent;
        entry.offset = m_at.lastParent;
        break;
    default: return std::nullopt; // no such type: the map is damaged
    }
    if (m_at.hunk % PlaceEvery == 0 && m_at.hunk / PlaceEvery == m_passed.size())
        m_passed.push_back({m_typeBits->position(), bits.position(), m_at.hunk, m_at.lastType,
                            m_at.repeat, m_at.offset, m_at.lastSelf, m_at.lastParent});
    return entry;
}

std::optional<MapEntry> V5MapWalk::entry(std::uint64_t hunk)
{
    const std::uint64_t place = std::min<std::uint64_t>(hunk / PlaceEvery, m_passed.size() - 1);
    if (hunk < m_at.hunk || place * PlaceEvery > m_at.hunk)
        resume(m_passed[place]);
    if (hunk - m_at.hunk > LongestWalk)
        return std::nullopt;
    std::optional<MapEntry> found;
    while (m_at.hunk <= hunk) {
        if (!spendWork(MapEntryWork))
            return std::nullopt;
        found = decodeNext();
        if (!found || m_dataBits->overflow() || m_typeBits->overflow())
            return std::nullopt;
    }
    return found;
}

// ---- the disk ----

std::uint16_t crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= std::uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

class ChdDisk : public UnitMappedDisk
{
public:
    ChdDisk(const ByteSource &file, const Header &header)
        : UnitMappedDisk(header.logicalBytes, header.hunkBytes)
        , m_file(file)
        , m_header(header)
    {}
    bool open(std::optional<Finding> &fault)
    {
        if (!m_header.compressedMap())
            return true;
        m_walk.emplace(m_file, m_header);
        return m_walk->open(fault);
    }

private:
    ReadStatus readWithinUnit(std::uint64_t offset, std::span<std::uint8_t> into) const override
    {
        if (const ReadStatus status = loadHunk(offset / m_header.hunkBytes, 0);
            status != ReadStatus::Ok)
            return status;
        std::copy_n(m_hunk.begin() + std::ptrdiff_t(offset % m_header.hunkBytes), into.size(),
                    into.begin());
        return ReadStatus::Ok;
    }
    std::optional<MapEntry> entry(std::uint64_t hunk) const
    {
        return m_walk ? m_walk->entry(hunk) : plainEntry(m_file, m_header, hunk);
    }
    ReadStatus loadHunk(std::uint64_t hunk, int depth) const;
    ReadStatus decode(const MapEntry &entry, std::uint64_t hunk) const;
    ReadStatus damaged(std::uint64_t hunk) const
    {
        m_loaded.reset();
        return fail(Finding(FindingKind::ContainerDataDamaged, hunk * m_header.hunkBytes));
    }

    const ByteSource &m_file;
    Header m_header;
    mutable std::optional<V5MapWalk> m_walk;
    mutable std::vector<std::uint8_t> m_hunk;
    mutable std::optional<std::uint64_t> m_loaded;
};

ReadStatus ChdDisk::loadHunk(std::uint64_t hunk, int depth) const
{
    if (m_loaded == hunk)
        return ReadStatus::Ok;
    m_loaded.reset();
    if (!spendWork(m_header.hunkBytes))
        return budgetSpent();
    const auto found = entry(hunk);
    if (!found) {
        if (!spendWork(0))
            return budgetSpent();
        return fail(Finding(FindingKind::ContainerTablePastEnd, m_header.mapAt, m_file.size()));
    }
    m_hunk.assign(m_header.hunkBytes, 0);
    switch (found->kind) {
    case MapEntry::Kind::Zero: break;
    case MapEntry::Kind::Parent: return ReadStatus::InParent;
    case MapEntry::Kind::Self:
        // A copy refers to an earlier hunk; anything else would loop.
        if (found->offset >= hunk || depth >= DeepestSelfReference)
            return damaged(hunk);
        if (const ReadStatus status = loadHunk(found->offset, depth + 1); status != ReadStatus::Ok)
            return status;
        break;
    case MapEntry::Kind::Mini:
        for (std::size_t i = 0; i < m_hunk.size(); ++i)
            m_hunk[i] = std::uint8_t(found->offset >> (56 - 8 * (i % 8)));
        break;
    case MapEntry::Kind::Stored:
    case MapEntry::Kind::Codec:
        if (const ReadStatus status = decode(*found, hunk); status != ReadStatus::Ok)
            return status;
        break;
    }
    if (found->crc32
        && std::uint32_t(crc32(0, m_hunk.data(), uInt(m_hunk.size()))) != *found->crc32)
        return damaged(hunk);
    if (found->crc16 && crc16(m_hunk) != *found->crc16)
        return damaged(hunk);
    m_loaded = hunk;
    return ReadStatus::Ok;
}

ReadStatus ChdDisk::decode(const MapEntry &entry, std::uint64_t hunk) const
{
    const std::uint32_t length
        = entry.kind == MapEntry::Kind::Stored ? m_header.hunkBytes : entry.length;
    if (length > 2 * std::uint64_t(m_header.hunkBytes) + 1024) {
        return fail(Finding(FindingKind::ContainerHeaderInvalid, length));
    }
    if (!fitsWithin(entry.offset, length, m_file.size())) {
        return fail(outsideFile(entry.offset, length));
    }
    if (entry.kind == MapEntry::Kind::Stored)
        return m_file.read(entry.offset, m_hunk);
    std::vector<std::uint8_t> packed(length);
    if (m_file.read(entry.offset, packed) != ReadStatus::Ok)
        return ReadStatus::Failed;
    bool decoded = false;
    switch (entry.codec) {
    case ZlibCodec: decoded = decompress(Compression::RawDeflate, packed, m_hunk); break;
    case LzmaCodec: decoded = decodeLzma(packed, m_hunk); break;
    case HuffCodec: decoded = decodeHuffman8(packed, m_hunk); break;
    case FlacCodec: decoded = decodeFlac(packed, m_hunk); break;
    default:
        noteFault(Finding(FindingKind::ContainerCodecUnknown, entry.codec));
        return ReadStatus::Unsupported;
    }
    return decoded ? ReadStatus::Ok : damaged(hunk);
}

// ---- the header and metadata ----

std::optional<Header> parseHeader(std::span<const std::uint8_t> bytes, std::size_t available)
{
    Header header;
    header.headerBytes = be32(bytes, 8);
    header.version = be32(bytes, 12);
    const std::uint32_t expected[] = {0, 76, 80, 120, 108, 124};
    if (header.version < 1 || header.version > 5 || header.headerBytes != expected[header.version]
        || available < header.headerBytes)
        return std::nullopt;
    header.flags = be32(bytes, 16);
    header.hasParent = header.flags & HasParentFlag;
    header.mapAt = header.headerBytes;
    switch (header.version) {
    case 1:
    case 2:
        header.codecs[0] = be32(bytes, 20);
        header.unitBytes = header.version == 2 ? be32(bytes, 76) : 512;
        // Sectors a hunk x the sector size: a product past 32 bits is no hunk.
        header.hunkBytes = std::uint32_t(std::min<std::uint64_t>(
            std::uint64_t(be32(bytes, 24)) * header.unitBytes, ~std::uint32_t(0)));
        header.hunks = be32(bytes, 28);
        header.geometry = {be32(bytes, 32), be32(bytes, 36), be32(bytes, 40)};
        if (const auto logical
            = checkedMultiply(std::uint64_t(header.geometry.cylinders) * header.geometry.heads,
                              header.geometry.sectors);
            logical && checkedMultiply(*logical, header.unitBytes))
            header.logicalBytes = *logical * header.unitBytes;
        else
            return std::nullopt;
        break;
    case 3:
    case 4:
        header.codecs[0] = be32(bytes, 20);
        header.hunks = be32(bytes, 24);
        header.logicalBytes = be64(bytes, 28);
        header.metadataAt = be64(bytes, 36);
        header.hunkBytes = be32(bytes, header.version == 3 ? 76 : 44);
        break;
    case 5:
        for (std::size_t i = 0; i < 4; ++i)
            header.codecs[i] = be32(bytes, 16 + 4 * i);
        header.logicalBytes = be64(bytes, 32);
        header.mapAt = be64(bytes, 40);
        header.metadataAt = be64(bytes, 48);
        header.hunkBytes = be32(bytes, 56);
        header.unitBytes = be32(bytes, 60);
        header.hasParent = std::any_of(bytes.begin() + 104, bytes.begin() + 124,
                                       [](std::uint8_t b) { return b != 0; });
        if (header.hunkBytes != 0)
            header.hunks = header.logicalBytes / header.hunkBytes
                           + (header.logicalBytes % header.hunkBytes != 0);
        break;
    }
    return header;
}

std::optional<calc::WholeGeometry> hardDiskText(std::span<const std::uint8_t> text,
                                                std::uint32_t &bytesPerSector)
{
    char buffer[LongestMetadataText + 1] = {};
    std::copy(text.begin(), text.end(), buffer);
    unsigned cylinders = 0, heads = 0, sectors = 0, bps = 0;
    if (std::sscanf(buffer, "CYLS:%u,HEADS:%u,SECS:%u,BPS:%u", &cylinders, &heads, &sectors, &bps)
        != 4)
        return std::nullopt;
    bytesPerSector = bps;
    return calc::WholeGeometry{cylinders, heads, sectors};
}

// The ATA IDENTIFY block: default cylinders, heads and sectors in words 1, 3 and 6.
calc::WholeGeometry identifyGeometry(std::span<const std::uint8_t> block)
{
    return {le16(block, 2), le16(block, 6), le16(block, 12)};
}

void readMetadata(const ByteSource &file, const Header &header, ContainerImage &image)
{
    std::vector<std::uint64_t> seen;
    for (std::uint64_t at = header.metadataAt; at != 0;) {
        if (std::find(seen.begin(), seen.end(), at) != seen.end()
            || seen.size() == MostMetadataEntries) {
            image.findings.push_back(Finding(FindingKind::MetadataLoop, at));
            return;
        }
        seen.push_back(at);
        std::array<std::uint8_t, MetadataHeaderBytes> head = {};
        if (file.read(at, head) != ReadStatus::Ok) {
            image.findings.push_back(Finding(FindingKind::ContainerTablePastEnd,
                                             checkedAdd(at, MetadataHeaderBytes).value_or(at),
                                             file.size()));
            return;
        }
        const std::uint32_t entryTag = be32(head, 0);
        const std::uint32_t length = be32(head, 4) & 0xFFFFFF;
        const std::uint32_t wanted = entryTag == HardDiskTag ? std::min(length, LongestMetadataText)
                                     : entryTag == IdentifyTag ? 512
                                                               : 0;
        std::array<std::uint8_t, 512> data = {};
        if (wanted != 0 && length >= std::min<std::uint32_t>(wanted, 14)
            && file.read(at + MetadataHeaderBytes, std::span(data).first(std::min(wanted, length)))
                   == ReadStatus::Ok) {
            std::uint32_t bps = 512;
            if (entryTag == HardDiskTag) {
                if (const auto g
                    = hardDiskText(std::span(data).first(std::min(wanted, length)), bps))
                    image.geometries.push_back({GeometrySource::ChdMetadata, *g, bps});
            } else if (length >= 512) {
                image.geometries.push_back({GeometrySource::ChdIdentify, identifyGeometry(data)});
            }
        }
        at = be64(head, 8);
    }
}

QString codecName(std::uint32_t codec)
{
    QString name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(codec >> shift);
        name += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return name;
}

QString variantOf(const Header &header)
{
    QStringList codecs;
    if (header.version >= 5) {
        for (const std::uint32_t codec : header.codecs) {
            if (codec != 0)
                codecs << codecName(codec);
        }
    } else if (header.codecs[0] != 0) {
        codecs << (header.codecs[0] <= 2 ? QStringLiteral("zlib")
                                         : QString::number(header.codecs[0]));
    }
    const QString kind = codecs.isEmpty() ? QStringLiteral("none") : codecs.join(u'+');
    return QStringLiteral("v%1, %2").arg(header.version).arg(kind);
}

bool validHeader(const ByteSource &file, const Header &header, ContainerImage &image)
{
    const auto invalid = [&image](std::uint64_t value, std::uint64_t at) {
        image.findings.push_back(Finding(FindingKind::ContainerHeaderInvalid, value).at(at));
        return false;
    };
    if (header.hunkBytes == 0 || header.hunkBytes > LargestHunk)
        return invalid(header.hunkBytes, header.version >= 5 ? 56 : 24);
    if (header.unitBytes == 0 || header.hunkBytes % header.unitBytes != 0)
        return invalid(header.unitBytes, 60);
    if (header.hunks > (~std::uint64_t(0)) / header.hunkBytes)
        return invalid(header.hunks, 24);
    if (header.hunks * header.hunkBytes < header.logicalBytes)
        image.findings.push_back(Finding(FindingKind::ContainerTableTooSmall,
                                         header.hunks * header.hunkBytes, header.logicalBytes));
    if (!header.compressedMap()) {
        const std::uint64_t width = header.version <= 2 ? 8 : header.version <= 4 ? 16 : 4;
        if (header.hunks > file.size() / width
            || !fitsWithin(header.mapAt, width * header.hunks, file.size()))
            image.findings.push_back(
                Finding(FindingKind::ContainerTablePastEnd,
                        saturatedAdd(header.mapAt,
                                     width * std::min<std::uint64_t>(header.hunks, file.size())),
                        file.size()));
    }
    return true;
}

} // namespace

ContainerImage readChd(const ByteSource &file, const OpenBeside &)
{
    std::array<std::uint8_t, LongestHeader> bytes = {};
    const std::size_t available = std::size_t(std::min<std::uint64_t>(file.size(), bytes.size()));
    if (file.read(0, std::span(bytes).first(available)) != ReadStatus::Ok || available < 16)
        return cutShort(Format::Chd, 16, file.size());
    ContainerImage image;
    image.format = Format::Chd;
    const auto header = parseHeader(bytes, available);
    if (!header) {
        image.findings.push_back(
            Finding(FindingKind::ContainerHeaderInvalid, be32(bytes, 12)).at(12));
        return image;
    }
    image.version = header->version;
    image.variant = variantOf(*header);
    image.diskBytes = header->logicalBytes;
    if (header->version <= 2)
        image.geometries.push_back(
            {GeometrySource::Chd12Header, header->geometry, header->unitBytes});
    readMetadata(file, *header, image);
    if (!validHeader(file, *header, image))
        return image;
    auto disk = std::make_unique<ChdDisk>(file, *header);
    std::optional<Finding> fault;
    if (!disk->open(fault)) {
        image.findings.push_back(*fault);
        return image;
    }
    image.disk = std::move(disk);
    return image;
}

} // namespace image
