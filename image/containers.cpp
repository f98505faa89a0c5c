// SPDX-License-Identifier: GPL-3.0-or-later
#include "container_readers.h"

#include <array>

namespace image {

using namespace std::string_view_literals;

namespace {

// Which signature is whose, from the formats' published layouts.
constexpr Signature Qcow2Magic[] = {{0, "QFI\xfb"sv}};
constexpr Signature VmdkMagic[] = {
    {0, "KDMV"sv},                  // a sparse extent
    {0, "COWD"sv},                  // the older sparse extent
    {0, "# Disk DescriptorFile"sv}, // the text descriptor of a flat or split disk
};
constexpr Signature VdiMagic[] = {{0x40, "\x7f\x10\xda\xbe"sv}}; // 0xBEDA107F, little-endian
constexpr Signature VhdxMagic[] = {{0, "vhdxfile"sv}};
constexpr Signature QedMagic[] = {{0, "QED\0"sv}};
constexpr Signature ChdMagic[] = {{0, "MComprHD"sv}};
constexpr Signature LuksMagic[] = {{0, "LUKS\xba\xbe"sv}};
// The footer ends every VHD: 512 bytes, or 511 in old images; a dynamic
// VHD also starts with a copy, which is all a cut-off one still has.
constexpr Signature VhdMagic[] = {
    {SectorSize, "conectix"sv, Anchor::End},
    {SectorSize - 1, "conectix"sv, Anchor::End},
    {0, "conectix"sv},
};
constexpr Signature Iso9660Magic[] = {{32769, "CD001"sv}}; // the first volume descriptor

// Tried in order: the magic numbers at the start first, the VHD footer at
// the end after them, and the ISO 9660 descriptor, whose place a disk's
// data may take, last.
constexpr ContainerFormat Formats[] = {
    {"qcow2"sv, Qcow2Magic, readQcow2},
    {"VMDK"sv, VmdkMagic, readVmdk},
    {"VDI"sv, VdiMagic, readVdi},
    {"VHDX"sv, VhdxMagic, readVhdx},
    {"QED"sv, QedMagic, readQed},
    {"CHD"sv, ChdMagic, readChd},
    {"LUKS"sv, LuksMagic, readLuks},
    {"VHD"sv, VhdMagic, readVhd},
    {"ISO 9660"sv, Iso9660Magic, readIso9660},
};

} // namespace

bool carries(const ByteSource &file, const Signature &signature)
{
    const std::uint64_t length = signature.bytes.size();
    if (signature.from == Anchor::End && (signature.at > file.size() || length > signature.at))
        return false;
    const std::uint64_t at
        = signature.from == Anchor::End ? file.size() - signature.at : signature.at;
    std::array<std::uint8_t, 64> bytes = {};
    if (length > bytes.size() || !fitsWithin(at, length, file.size())
        || file.read(at, std::span(bytes).first(std::size_t(length))) != ReadStatus::Ok)
        return false;
    return std::equal(
        signature.bytes.begin(), signature.bytes.end(), bytes.begin(),
        [](char expected, std::uint8_t got) { return std::uint8_t(expected) == got; });
}

std::span<const ContainerFormat> containerFormats()
{
    return Formats;
}

const ContainerFormat *probeContainer(const ByteSource &file)
{
    for (const ContainerFormat &format : Formats) {
        for (const Signature &signature : format.signatures) {
            if (carries(file, signature))
                return &format;
        }
    }
    return nullptr;
}

} // namespace image
