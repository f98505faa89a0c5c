// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/containers/container.h"

// The readers of the table's rows, one per format, each in its format's file.
namespace image {

ContainerImage readVhd(const ByteSource &file, const OpenBeside &beside);
ContainerImage readQcow2(const ByteSource &file, const OpenBeside &beside);

// The containers of emulators and virtual machines.
ContainerImage readVmdk(const ByteSource &file, const OpenBeside &beside);
ContainerImage readVdi(const ByteSource &file, const OpenBeside &beside);
ContainerImage readVhdx(const ByteSource &file, const OpenBeside &beside);
ContainerImage readQed(const ByteSource &file, const OpenBeside &beside);
ContainerImage readChd(const ByteSource &file, const OpenBeside &beside);
ContainerImage readNhd(const ByteSource &file, const OpenBeside &beside); // pc98.cpp
ContainerImage readHdi(const ByteSource &file, const OpenBeside &beside); // pc98.cpp
bool isHdi(const ByteSource &file, const QString &suffix);
ContainerImage readHdx(const ByteSource &file, const OpenBeside &beside);
ContainerImage readRdb(const ByteSource &file, const OpenBeside &beside);
ContainerImage readBareHdf(const ByteSource &file, const OpenBeside &beside); // rdb.cpp
bool isBareHdf(const ByteSource &file, const QString &suffix);

// Recognised, named, not read (unread_formats.cpp).
ContainerImage readLuks(const ByteSource &file, const OpenBeside &beside);
ContainerImage readQcow(const ByteSource &file, const OpenBeside &beside);
ContainerImage readIso9660(const ByteSource &file, const OpenBeside &beside);

} // namespace image
