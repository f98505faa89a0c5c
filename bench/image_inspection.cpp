// SPDX-License-Identifier: GPL-3.0-or-later
// How long an inspection takes of large sparse images that qemu-img makes
// (2 TiB raw and qcow2, a 2040 GiB dynamic VHD, a compressed qcow2; the
// largest VMDK, VDI, VHDX and QED it makes of each kind) and chdman makes
// (CHD stored and compressed), and of 100 MiB of random bytes: a few
// sectors are read, whatever the size.
// Prints the best of several runs; fails only when an image cannot be made.
#include "image/inspection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int Runs = 9;

bool runs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

bool qemuImg(const QStringList &arguments)
{
    return runs(QStringLiteral("qemu-img"), arguments);
}

bool chdman(const QStringList &arguments)
{
    return runs(QStringLiteral("chdman"), arguments);
}

void printFastest(const char *name, const QString &file)
{
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const image::FileInspection result = image::inspectFile(file);
        fastest = std::min(fastest, timer.nsecsElapsed());
        if (!result.inspection)
            std::printf("%s: not inspected\n", name);
    }
    std::printf("%-34s %10.3f ms (best of %d)\n", name, double(fastest) / 1e6, Runs);
}

bool writeRandom(const QString &file, int mebibytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    std::vector<quint32> chunk(1 << 18);
    for (int i = 0; i < mebibytes; ++i) {
        QRandomGenerator::global()->generate(chunk.begin(), chunk.end());
        out.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size() * 4));
    }
    return out.error() == QFile::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const struct
    {
        const char *name;
        QStringList create;
    } images[] = {
        {"2 TiB sparse raw", {QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("2T")}},
        {"2040 GiB dynamic VHD",
         {QStringLiteral("-f"), QStringLiteral("vpc"), QStringLiteral("2040G")}},
        {"2 TiB qcow2", {QStringLiteral("-f"), QStringLiteral("qcow2"), QStringLiteral("2T")}},
        {"16 TiB VMDK, monolithicSparse",
         {QStringLiteral("-f"), QStringLiteral("vmdk"), QStringLiteral("16T")}},
        {"2 TiB VMDK, twoGbMaxExtentSparse",
         {QStringLiteral("-f"), QStringLiteral("vmdk"), QStringLiteral("-o"),
          QStringLiteral("subformat=twoGbMaxExtentSparse"), QStringLiteral("2T")}},
        {"2 TiB VMDK, streamOptimized",
         {QStringLiteral("-f"), QStringLiteral("vmdk"), QStringLiteral("-o"),
          QStringLiteral("subformat=streamOptimized"), QStringLiteral("2T")}},
        {"8 TiB VMDK, monolithicFlat",
         {QStringLiteral("-f"), QStringLiteral("vmdk"), QStringLiteral("-o"),
          QStringLiteral("subformat=monolithicFlat"), QStringLiteral("8T")}},
        {"8 TiB VDI, dynamic", {QStringLiteral("-f"), QStringLiteral("vdi"), QStringLiteral("8T")}},
        {"64 TiB VHDX, dynamic",
         {QStringLiteral("-f"), QStringLiteral("vhdx"), QStringLiteral("64T")}},
        {"16 TiB QED", {QStringLiteral("-f"), QStringLiteral("qed"), QStringLiteral("16T")}},
    };
    for (const auto &entry : images) {
        const QString file = folder.filePath(QString::fromUtf8(entry.name));
        QStringList arguments{QStringLiteral("create"), QStringLiteral("-q")};
        arguments << entry.create.mid(0, entry.create.size() - 1) << file << entry.create.last();
        if (!qemuImg(arguments)) {
            std::printf("%s: qemu-img could not make it\n", entry.name);
            return 1;
        }
        printFastest(entry.name, file);
    }
    const QString random = folder.filePath(QStringLiteral("random"));
    if (!writeRandom(random, 100))
        return 1;
    printFastest("100 MiB of random bytes", random);
    const QString compressed = folder.filePath(QStringLiteral("compressed.qcow2"));
    if (!qemuImg({QStringLiteral("convert"), QStringLiteral("-c"), QStringLiteral("-f"),
                  QStringLiteral("raw"), QStringLiteral("-O"), QStringLiteral("qcow2"), random,
                  compressed}))
        return 1;
    printFastest("qcow2 of 100 MiB, compressed", compressed);

    // chdman writes a stored CHD's whole map (4 bytes a hunk), and reads
    // every byte of what it compresses: 1 GiB takes it some seconds.
    const QString stored = folder.filePath(QStringLiteral("stored.chd"));
    if (!chdman({QStringLiteral("createhd"), QStringLiteral("-o"), stored, QStringLiteral("-chs"),
                 QStringLiteral("65535,16,63")}))
        return 1;
    printFastest("32 GiB CHD, stored (65535/16/63)", stored);
    const QString sparse = folder.filePath(QStringLiteral("sparse.raw"));
    const QString packed = folder.filePath(QStringLiteral("compressed.chd"));
    if (!QFile(sparse).open(QIODevice::WriteOnly) || !QFile::resize(sparse, qint64(1) << 30)
        || !chdman({QStringLiteral("createhd"), QStringLiteral("-i"), sparse, QStringLiteral("-o"),
                    packed}))
        return 1;
    printFastest("1 GiB CHD, compressed", packed);
    return 0;
}
