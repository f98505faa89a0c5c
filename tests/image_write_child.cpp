// SPDX-License-Identifier: GPL-3.0-or-later
// A small program that writes one file the way "Abbild anlegen" does, for the
// tests that run it as another user or kill it in the middle of writing.
//   image_write_child image PATH raw|fixed|dynamic C H S [fill] [wait] [stuck]
//   image_write_child named PATH [wait]   (a SafeFile with a temporary name)
//   image_write_child convert SOURCE PATH raw|fixed|dynamic [wait]
//                                         (as "Abbild umwandeln" writes)
// With "wait" it prints "writing" once it has begun and then waits for its
// standard input to close (or for a signal) before it goes on. It prints
// "error N errno E" and exits 0 when the file was written. With "stuck" every
// pwrite() returns 0, as a broken file system may answer (here it cannot).
#include "image/writing/convert.h"
#include "image/writing/image_copy.h"
#include "image/writing/image_writer.h"
#include "image/writing/safe_file.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool g_wait = false;
bool g_stuck = false;

} // namespace

// Takes the place of the C library's pwrite() for the whole program.
extern "C" ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    if (g_stuck)
        return 0;
    return ::syscall(SYS_pwrite64, fd, buffer, count, offset);
}

namespace {

void announceAndWait()
{
    std::printf("writing\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

image::ImageFormat formatNamed(const QString &format)
{
    return format == QLatin1String("raw")     ? image::ImageFormat::Raw
           : format == QLatin1String("fixed") ? image::ImageFormat::VhdFixed
                                              : image::ImageFormat::VhdDynamic;
}

// A progress callback that, asked to wait, says so once and waits.
image::WriteProgress announcingProgress()
{
    return [announced = false](std::uint64_t, std::uint64_t) mutable {
        if (g_wait && !announced)
            announceAndWait();
        announced = true;
        return true;
    };
}

int writeImage(const QStringList &args)
{
    image::WriteRequest request;
    request.path = args.at(2);
    request.format = formatNamed(args.at(3));
    request.geometry = {args.at(4).toUInt(), args.at(5).toUInt(), args.at(6).toUInt()};
    request.fill = args.contains(QLatin1String("fill"));
    const image::WriteResult result = image::writeImage(request, announcingProgress());
    std::printf("error %d errno %d\n", int(result.error), result.systemError);
    return result.error == image::WriteError::None ? 0 : 1;
}

int writeNamed(const QStringList &args)
{
    image::SafeFile file(image::inspectTarget(args.at(2)), image::SafeFile::Naming::Named);
    if (!file.open())
        return 1;
    const char text[] = "the new file\n";
    if (::write(int(file.file().native()), text, sizeof text - 1) != sizeof text - 1)
        return 1;
    if (g_wait)
        announceAndWait();
    return file.commit() ? 0 : 1;
}

int convertImage(const QStringList &args)
{
    const auto opened = image::FileSource::open(args.at(2));
    if (!opened.source)
        return 1;
    image::ConvertRequest request;
    request.format = formatNamed(args.at(4));
    request.fields = {32, 16, 63}; // a VHD's footer geometry
    const image::ConvertPlan plan = image::planConversion(*opened.source, request);
    const image::CopyResult result
        = image::writeConverted(*opened.source, plan, args.at(3), announcingProgress());
    std::printf("error %d errno %d\n", int(result.error), result.systemError);
    return result.error == image::WriteError::None ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    g_wait = args.contains(QLatin1String("wait"));
    g_stuck = args.contains(QLatin1String("stuck"));
    if (args.at(1) == QLatin1String("named"))
        return writeNamed(args);
    if (args.at(1) == QLatin1String("convert"))
        return args.size() < 5 ? 2 : convertImage(args);
    return args.size() < 7 ? 2 : writeImage(args);
}
