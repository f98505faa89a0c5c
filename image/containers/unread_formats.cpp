// SPDX-License-Identifier: GPL-3.0-or-later
// Formats recognised by their signature and named, whose geometry is not
// read yet: each gets a file of its own when it is.
#include "image/containers/container_readers.h"

namespace image {

namespace {

ContainerImage named(Format format)
{
    ContainerImage image;
    image.format = format;
    image.findings.push_back(Finding(FindingKind::ContainerNotRead, std::uint64_t(format)));
    return image;
}

} // namespace

ContainerImage readLuks(const ByteSource &, const OpenBeside &)
{
    return named(Format::Luks);
}

ContainerImage readQcow(const ByteSource &, const OpenBeside &)
{
    return named(Format::Qcow);
}

// A CD image's sectors hold 2048 bytes and no CHS; a hybrid image for USB
// sticks starts with an MBR, which is read through the file as it is.
ContainerImage readIso9660(const ByteSource &file, const OpenBeside &)
{
    ContainerImage image = named(Format::Iso9660);
    image.diskBytes = file.size(); // the hybrid MBR counts sectors of 512 bytes
    image.disk = std::make_unique<SliceSource>(file, file.size());
    return image;
}

} // namespace image
