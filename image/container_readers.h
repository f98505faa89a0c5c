// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "container.h"

// The readers of the table's rows, one per format, each in its format's file.
namespace image {

ContainerImage readVhd(const ByteSource &file, const OpenBeside &beside);
ContainerImage readQcow2(const ByteSource &file, const OpenBeside &beside);

// Recognised, named, not read yet (unread_formats.cpp).
ContainerImage readVmdk(const ByteSource &file, const OpenBeside &beside);
ContainerImage readVdi(const ByteSource &file, const OpenBeside &beside);
ContainerImage readVhdx(const ByteSource &file, const OpenBeside &beside);
ContainerImage readQed(const ByteSource &file, const OpenBeside &beside);
ContainerImage readChd(const ByteSource &file, const OpenBeside &beside);
ContainerImage readLuks(const ByteSource &file, const OpenBeside &beside);
ContainerImage readIso9660(const ByteSource &file, const OpenBeside &beside);

} // namespace image
