// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The probe boot sector, assembled from probe.asm when the program is built.
namespace image {

QByteArray probeSector();

} // namespace image
