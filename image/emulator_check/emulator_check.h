// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/emulators.h"

#include <vector>

// "Im Emulator prüfen": boots the probe boot sector from a floppy image of
// its own under each installed emulator, with the disk attached as the
// row's lines attach it but never written (QEMU snapshot=on; Bochs and
// DOSBox a throw-away copy in a temporary folder, converted to raw where the
// row converts it first), and reads what the BIOS told the guest.
namespace image {

struct CheckOptions
{
    int timeoutMs = 20000; // a few seconds each on a quiet machine
    // The programs, where not found on the search path under their own names.
    QString qemu = QStringLiteral("qemu-system-i386");
    QString bochs = QStringLiteral("bochs");
    QString dosBox = QStringLiteral("dosbox");
    QString qemuImg = QStringLiteral("qemu-img"); // for a row that converts the image first
    int conversionTimeoutMs = 600000;             // a whole disk's data, sparse
};

// The emulators a check boots: those with a BIOS model.
bool checkable(calc::Emulator emulator);

calc::GuestCheck checkEmulator(calc::Emulator emulator, const calc::WholeGeometry &geometry,
                               const calc::EmulatorImage &image, const CheckOptions &options = {});
std::vector<calc::GuestCheck> checkEmulators(const calc::WholeGeometry &geometry,
                                             const calc::EmulatorImage &image,
                                             const CheckOptions &options = {});

// The probe's line as the BIOS answered, read into a view; none if it is not one.
std::optional<calc::GuestView> probeAnswer(const QByteArray &text);

// The words of POSIX sh lines as the shell reads them (single quotes,
// backslashes, a backslash before the end of a line).
QStringList posixWords(const QStringList &lines);

} // namespace image
