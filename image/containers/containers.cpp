// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container_readers.h"

#include <QFileInfo>

#include <array>

namespace image {

using namespace std::string_view_literals;

namespace {

// Which signature is whose, from the formats' published layouts.
// qcow and qcow2 share their magic; the version after it tells them apart.
constexpr Signature QcowMagic[] = {{0, "QFI\xfb\0\0\0\x01"sv}};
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
// the disk files of emulators
constexpr Signature NhdMagic[] = {{0, "T98HDDIMAGE.R0"sv}};
constexpr Signature HdxMagic[] = {{0, "YTDD \xa8\x78\xd7"sv}}; // 0xD778A82044445459, little-endian
// An Amiga's Rigid Disk Block lies in one of the first 16 blocks.
constexpr Signature RdbMagic[] = {
    {0, "RDSK"sv},    {512, "RDSK"sv},  {1024, "RDSK"sv}, {1536, "RDSK"sv},
    {2048, "RDSK"sv}, {2560, "RDSK"sv}, {3072, "RDSK"sv}, {3584, "RDSK"sv},
    {4096, "RDSK"sv}, {4608, "RDSK"sv}, {5120, "RDSK"sv}, {5632, "RDSK"sv},
    {6144, "RDSK"sv}, {6656, "RDSK"sv}, {7168, "RDSK"sv}, {7680, "RDSK"sv},
};

// Tried in order: the magic numbers at the start first, the VHD footer at
// the end after them, and the ISO 9660 descriptor, whose place a disk's
// data may take, after those; then the Amiga's RDB, which a disk's data may
// hold too, and last the formats without a signature.
constexpr ContainerFormat Formats[] = {
    {"qcow"sv, QcowMagic, readQcow}, // tried before qcow2
    {"qcow2"sv, Qcow2Magic, readQcow2},
    {"VMDK"sv, VmdkMagic, readVmdk},
    {"VDI"sv, VdiMagic, readVdi},
    {"VHDX"sv, VhdxMagic, readVhdx},
    {"QED"sv, QedMagic, readQed},
    {"CHD"sv, ChdMagic, readChd},
    {"LUKS"sv, LuksMagic, readLuks},
    {"VHD"sv, VhdMagic, readVhd},
    {"ISO 9660"sv, Iso9660Magic, readIso9660},
    {"NHD"sv, NhdMagic, readNhd},
    {"HDX"sv, HdxMagic, readHdx},
    {"HDF with RDB"sv, RdbMagic, readRdb},
    {"HDI"sv, {}, readHdi, isHdi},
    {"HDF"sv, {}, readBareHdf, isBareHdf},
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

const ContainerFormat *probeContainer(const ByteSource &file, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const ContainerFormat &format : Formats) {
        for (const Signature &signature : format.signatures) {
            if (carries(file, signature))
                return &format;
        }
        if (format.matches && format.matches(file, suffix))
            return &format;
    }
    return nullptr;
}

} // namespace image
