// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/emulator_image.h"

#include "image/inspection.h"
#include "image/reports/image_report.h"

#include "calc/emulators_report.h"

#include <QDir>
#include <QFileInfo>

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
        const QFileInfo file(candidate);
        if (!file.exists() && !file.isSymLink())
            return candidate;
    }
}

} // namespace

EmulatorImageReading readEmulatorImage(const QString &path)
{
    EmulatorImageReading reading{calc::EmulatorImage{path}, {}};
    if (!QFileInfo::exists(path)) {
        reading.summary = calc::rawAssumed({});
        return reading;
    }
    const FileInspection result = inspectFile(path);
    if (!result.inspection) {
        reading.failure = openErrorText(path, result.error, result.systemError);
        reading.summary = calc::rawAssumed(*reading.failure);
        return reading;
    }
    const auto format = fileFormat(result.inspection->format);
    if (!format) {
        reading.summary = calc::rawAssumed(calc::formatNotNamed(formatText(*result.inspection)));
        return reading;
    }
    calc::EmulatorImage &image = reading.image;
    image.format = *format;
    image.diskBytes = result.inspection->diskBytes;
    image.fixedVhd = result.inspection->format == Format::VhdFixed;
    if (result.inspection->vhdFooter)
        image.footerGeometry = result.inspection->vhdFooter->geometry;
    if (image.format != calc::ImageFileFormat::Raw)
        image.rawCopyPath = unusedRawCopyPath(path);
    reading.summary = calc::imageSummary(image);
    return reading;
}

QString placeholderImagePath(const calc::WholeGeometry &geometry)
{
    return QDir::home().filePath(QStringLiteral("platte-%1-%2-%3.img")
                                     .arg(geometry.cylinders)
                                     .arg(geometry.heads)
                                     .arg(geometry.sectors));
}

} // namespace image
