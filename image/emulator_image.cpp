// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/emulator_image.h"

#include "image/inspection.h"
#include "image/reports/image_report.h"
#include "image/reports/report_text.h"

#include "calc/emulators_report.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace image {
namespace {

// The lines name raw, VHD and qcow2 images; other containers are not theirs.
std::optional<calc::ImageFileFormat> fileFormat(Format format)
{
    switch (format) {
    case Format::Raw: return calc::ImageFileFormat::Raw;
    case Format::VhdFixed:
    case Format::VhdDynamic:
    case Format::VhdDifferencing: return calc::ImageFileFormat::Vhd;
    case Format::Qcow2: return calc::ImageFileFormat::Qcow2;
    case Format::Vmdk:
    case Format::Vdi:
    case Format::Vhdx:
    case Format::Qed:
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
    // The lines name the image as the user's system writes names.
    EmulatorImageReading reading{calc::EmulatorImage{shownPath(path)}, {}};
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
    if (result.inspection->vhdFooter)
        image.footerGeometry = result.inspection->vhdFooter->geometry;
    if (image.format != calc::ImageFileFormat::Raw)
        image.rawCopyPath = shownPath(unusedRawCopyPath(path));
    reading.summary = calc::imageSummary(image);
    return reading;
}

QString placeholderImagePath(const calc::WholeGeometry &geometry)
{
#ifdef Q_OS_WIN
    // Where Windows keeps a user's own files, not the profile's top.
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#else
    const QDir folder = QDir::home();
#endif
    return shownPath(folder.filePath(QStringLiteral("platte-%1-%2-%3.img")
                                         .arg(geometry.cylinders)
                                         .arg(geometry.heads)
                                         .arg(geometry.sectors)));
}

} // namespace image
