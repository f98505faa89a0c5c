// SPDX-License-Identifier: GPL-3.0-or-later
// How long a large, mostly empty raw image takes to become a dynamic VHD and
// a raw copy, and what the copies take on the disk: a 2000 GiB sparse file
// with a few MB of data at its start, middle and end. Prints figures.
#include "image/writing/convert.h"
#include "image/writing/image_copy.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr std::uint64_t DiskBytes = std::uint64_t(2000) << 30;
constexpr std::int64_t DataBytes = 2 << 20;

bool makeSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(DiskBytes)))
        return false;
    const QByteArray data(DataBytes, 'd');
    for (const std::uint64_t at : {std::uint64_t(0), DiskBytes / 2, DiskBytes - DataBytes}) {
        if (!file.seek(qint64(at)) || file.write(data) != data.size())
            return false;
    }
    return true;
}

std::uint64_t allocated(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? std::uint64_t(status.st_blocks) * 512
               : 0;
}

void measure(const char *name, const image::FileSource &source, image::ImageFormat format,
             const QString &target)
{
    image::ConvertRequest request;
    request.format = format;
    // The footer's largest geometry, which stands for "the size as it is":
    // nothing to pad, a disk of any size.
    request.fields = {65535, 16, 255};
    const image::ConvertPlan plan = image::planConversion(source, request);
    const auto start = std::chrono::steady_clock::now();
    const image::CopyResult result = image::writeConverted(source, plan, target);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%-22s %8.3f s  file %15llu bytes, on disk %12llu bytes, data written %10llu "
                "bytes%s\n",
                name, took.count(), static_cast<unsigned long long>(result.fileBytes),
                static_cast<unsigned long long>(allocated(target)),
                static_cast<unsigned long long>(result.dataBytes),
                result.error == image::WriteError::None ? "" : "  (failed)");
    QFile::remove(target);
}

} // namespace

int main()
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/mend-bench-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("large.img"));
    if (!makeSource(path)) {
        std::fprintf(stderr, "cannot make a sparse file of 2000 GiB here\n");
        return 1;
    }
    const auto opened = image::FileSource::open(path);
    std::printf("source: %llu bytes, on disk %llu bytes\n",
                static_cast<unsigned long long>(DiskBytes),
                static_cast<unsigned long long>(allocated(path)));
    measure("raw -> dynamic VHD", *opened.source, image::ImageFormat::VhdDynamic,
            folder.filePath(QStringLiteral("large.vhd")));
    measure("raw -> raw copy", *opened.source, image::ImageFormat::Raw,
            folder.filePath(QStringLiteral("copy.img")));
    return 0;
}
