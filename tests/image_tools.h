// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

// The peer tools whose images the image tests read and check: qemu-img,
// fdisk, sfdisk, mkfs.fat. A failing tool says why on stderr and gives an
// empty result.
namespace tools {

// The peers are Linux programs: on Windows a test that needs one skips, saying
// so; the Linux build runs it.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_LINUX_PEER(peer) \
    QSKIP(peer " is a Linux program: this test runs in the Linux build")
#else
#define SKIP_WITHOUT_LINUX_PEER(peer) \
    do { \
    } while (false)
#endif

struct Run
{
    bool ok = false;
    QByteArray output;
};

inline Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    const QByteArray errors = process.readAllStandardError();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 errors.constData());
        return {};
    }
    return {true, process.readAllStandardOutput()};
}

inline bool qemuImg(const QStringList &arguments)
{
    return run(QStringLiteral("qemu-img"), arguments).ok;
}

// The virtual size qemu-img reads from an image, or -1.
inline std::int64_t qemuVirtualSize(const QString &path, const QString &format)
{
    const Run info
        = run(QStringLiteral("qemu-img"), {QStringLiteral("info"), QStringLiteral("-f"), format,
                                           QStringLiteral("--output=json"), path});
    if (!info.ok)
        return -1;
    return QJsonDocument::fromJson(info.output).object().value(u"virtual-size").toInteger(-1);
}

inline bool makeSparse(const QString &path, std::int64_t bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

// fdisk run with script, for the geometry it is told.
inline bool fdisk(const QString &path, int heads, int sectors, const QByteArray &script)
{
    return run(QStringLiteral("fdisk"),
               {QStringLiteral("-H"), QString::number(heads), QStringLiteral("-S"),
                QString::number(sectors), path},
               script)
        .ok;
}

// One primary partition over the whole disk, for the geometry fdisk is told.
inline bool partition(const QString &path, int heads, int sectors)
{
    return fdisk(path, heads, sectors, "o\nn\np\n1\n\n\nt\n6\nw\n");
}

// A disk of bytes that fdisk partitions for 16/63: one NTFS partition from
// sector 2048 to the end, made by mkntfs in part (recording 16/63) and copied
// in with its holes.
inline bool makeNtfsDisk(const QString &path, const QString &part, std::int64_t bytes)
{
    const std::int64_t first = 2048;
    return makeSparse(path, bytes) && fdisk(path, 16, 63, "o\nn\np\n1\n\n\nt\n7\nw\n")
           && makeSparse(part, bytes - first * 512)
           && run(QStringLiteral("mkntfs"),
                  {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                   QStringLiteral("-p"), QString::number(first), QStringLiteral("-H"),
                   QStringLiteral("16"), QStringLiteral("-S"), QStringLiteral("63"), part})
                  .ok
           && run(QStringLiteral("dd"),
                  {QStringLiteral("if=") + part, QStringLiteral("of=") + path,
                   QStringLiteral("bs=512"), QStringLiteral("seek=") + QString::number(first),
                   QStringLiteral("conv=sparse,notrunc"), QStringLiteral("status=none")})
                  .ok;
}

inline bool partitionGpt(const QString &path)
{
    return run(QStringLiteral("sfdisk"), {QStringLiteral("--quiet"), path}, "label: gpt\n,,L\n").ok;
}

// A FAT file system recording heads/sectors; at a partition's first sector
// when given (with the hidden sectors set to it unless told otherwise).
inline bool makeFat(const QString &path, const QString &headsAndSectors, std::int64_t kilobytes,
                    std::int64_t firstSector = -1, std::int64_t hiddenSectors = -1)
{
    QStringList arguments{QStringLiteral("-g"), headsAndSectors};
    if (firstSector >= 0) {
        arguments << QStringLiteral("--offset") << QString::number(firstSector);
        arguments << QStringLiteral("-h")
                  << QString::number(hiddenSectors >= 0 ? hiddenSectors : firstSector);
    } else {
        arguments << QStringLiteral("-C");
    }
    arguments << path << QString::number(kilobytes);
    return run(QStringLiteral("mkfs.fat"), arguments).ok;
}

// Overwrites bytes in place.
inline bool patch(const QString &path, std::int64_t at, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

inline QByteArray bytesAt(const QString &path, std::int64_t at, std::int64_t length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at))
        return {};
    return file.read(length);
}

} // namespace tools
