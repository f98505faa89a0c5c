// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <span>

// Fields read from and written to bytes with an explicit byte order; the
// callers keep every offset within the fixed-size buffers they pass.
namespace image {

inline constexpr std::size_t SectorSize = calc::SectorBytes;
using Sector = std::array<std::uint8_t, SectorSize>;

inline std::uint16_t be16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromBigEndian<quint16>(bytes.subspan(at, 2).data());
}
inline std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromBigEndian<quint32>(bytes.subspan(at, 4).data());
}
inline std::uint64_t be64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromBigEndian<quint64>(bytes.subspan(at, 8).data());
}
inline std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromLittleEndian<quint16>(bytes.subspan(at, 2).data());
}
inline std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromLittleEndian<quint32>(bytes.subspan(at, 4).data());
}

inline std::uint64_t le64(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return qFromLittleEndian<quint64>(bytes.subspan(at, 8).data());
}

inline void putBe16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value)
{
    qToBigEndian<quint16>(value, bytes.subspan(at, 2).data());
}
inline void putBe32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    qToBigEndian<quint32>(value, bytes.subspan(at, 4).data());
}
inline void putBe64(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value)
{
    qToBigEndian<quint64>(value, bytes.subspan(at, 8).data());
}

inline bool startsWith(std::span<const std::uint8_t> bytes, std::size_t at, const char *text,
                       std::size_t length)
{
    if (at > bytes.size() || length > bytes.size() - at)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[at + i] != std::uint8_t(text[i]))
            return false;
    }
    return true;
}

inline bool hasBootSignature(const Sector &sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

// offset + length, if it stays within limit.
inline bool fitsWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t limit)
{
    return offset <= limit && length <= limit - offset;
}

} // namespace image
