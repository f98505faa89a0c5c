// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/emulator_image.h"

#include "calc/emulators_report.h"
#include "calc/file_names.h"
#include "image/platform/platform.h"

#include <QDir>
#include <QStandardPaths>

namespace image {
namespace {

// The containers an emulator's line can name; the others are not theirs.
std::optional<calc::ImageFileFormat> fileFormat(Format format)
{
    switch (format) {
    case Format::Raw: return calc::ImageFileFormat::Raw;
    case Format::VhdFixed:
    case Format::VhdDynamic:
    case Format::VhdDifferencing: return calc::ImageFileFormat::Vhd;
    case Format::Qcow2: return calc::ImageFileFormat::Qcow2;
    case Format::Vmdk: return calc::ImageFileFormat::Vmdk;
    case Format::Vdi: return calc::ImageFileFormat::Vdi;
    case Format::Vhdx: return calc::ImageFileFormat::Vhdx;
    case Format::Qed: return calc::ImageFileFormat::Qed;
    case Format::Qcow:
    case Format::Chd:
    case Format::Luks:
    case Format::Iso9660:
    case Format::Hdi:
    case Format::Nhd:
    case Format::Hdx:
    case Format::Hdf: return std::nullopt;
    }
    return std::nullopt;
}

// The first raw copy's name that names nothing beside the image, not even a
// dangling link: qemu-img would replace a file there without asking.
QString unusedRawCopyPath(const QString &imagePath)
{
    for (int attempt = 1;; ++attempt) {
        const QString candidate = calc::rawCopyName(imagePath, attempt);
        if (!platform::nameTaken(candidate))
            return candidate;
    }
}

} // namespace

EmulatorImageFile inspectEmulatorImage(const QString &path)
{
    // The lines name the image as the user's system writes names.
    EmulatorImageFile file{calc::EmulatorImage{calc::shownPath(path)}};
    file.exists = platform::exists(path);
    if (!file.exists)
        return file;
    file.read = inspectFile(path);
    if (!file.read.inspection)
        return file;
    const Inspection &inspection = *file.read.inspection;
    const auto format = fileFormat(inspection.format);
    file.formatNamed = format.has_value();
    if (!format)
        return file;
    calc::EmulatorImage &image = file.image;
    image.format = *format;
    image.diskBytes = inspection.diskBytes;
    image.fixedVhd = inspection.format == Format::VhdFixed;
    if (inspection.vhdFooter)
        image.footerGeometry = inspection.vhdFooter->geometry;
    if (image.format != calc::ImageFileFormat::Raw)
        image.rawCopyPath = calc::shownPath(unusedRawCopyPath(path));
    return file;
}

QString placeholderImagePath(const calc::WholeGeometry &geometry)
{
#ifdef Q_OS_WIN
    // Where Windows keeps a user's own files, not the profile's top.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#else
    const QDir folder = QDir::home();
#endif
    return calc::shownPath(folder.filePath(QStringLiteral("platte-%1-%2-%3.img")
                                               .arg(geometry.cylinders)
                                               .arg(geometry.heads)
                                               .arg(geometry.sectors)));
}

} // namespace image
