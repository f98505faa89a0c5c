// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/emulator_check/emulator_check.h"

#include "image/emulator_check/probe_sector.h"
#include "image/emulator_check/process_runner.h"
#include "image/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace image {
namespace {

using calc::CheckOutcome;
using calc::Emulator;
using calc::GuestCheck;

constexpr qint64 FloppyBytes = 1474560;
constexpr qint64 AnswerOffset = 512; // the probe writes its line into sector 2
// A raw disk's copy holds its first sectors, the rest a hole of the same size.
constexpr qint64 RawCopyHead = 1 << 20;
// A container is copied whole: past this, the check leaves it alone.
constexpr qint64 LargestContainerCopy = qint64(4) << 30;

bool writeFloppy(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(probeSector()) == probeSector().size() && file.resize(FloppyBytes);
}

QByteArray readFile(const QString &path, qint64 offset = 0, qint64 bytes = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(bytes);
}

bool answered(const QString &path, qint64 offset)
{
    return readFile(path, offset, 512).contains(" END");
}

// A copy the emulator may write to: a raw disk's first sectors with a hole
// of its size after them, a container whole.
bool throwAwayCopy(const calc::EmulatorImage &image, const QString &copy, QString &why)
{
    QFile source(image.path);
    if (!source.open(QIODevice::ReadOnly)) {
        why = source.errorString();
        return false;
    }
    const qint64 size = source.size();
    const bool raw = image.format == calc::ImageFileFormat::Raw;
    if (!raw && size > LargestContainerCopy) {
        why = QStringLiteral("zu groß für eine Wegwerfkopie");
        return false;
    }
    QFile target(copy);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = target.errorString();
        return false;
    }
    const qint64 head = raw ? std::min(size, RawCopyHead) : size;
    for (qint64 done = 0; done < head;) {
        const QByteArray block = source.read(std::min<qint64>(head - done, 1 << 20));
        if (block.isEmpty() || target.write(block) != block.size()) {
            why = target.errorString();
            return false;
        }
        done += block.size();
    }
    return target.resize(size);
}

// The emulator's last words where it failed.
QString lastLine(const QString &output)
{
    const QStringList lines = output.trimmed().split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed().left(200);
}

// The row's qemu-img convert, into the temporary folder: sparse, as qemu-img writes it.
bool convertedCopy(const calc::EmulatorImage &image, const QString &copy,
                   const CheckOptions &options, QString &why)
{
    const QString qemuImg = QStandardPaths::findExecutable(options.qemuImg);
    const char *format = calc::emulatorFacts(Emulator::Qemu).formatNames[std::size_t(image.format)];
    if (qemuImg.isEmpty() || !format) {
        why = QStringLiteral("qemu-img fehlt; die Zeilen wandeln das Abbild zuerst um");
        return false;
    }
    ProcessRequest request;
    request.program = qemuImg;
    request.arguments = {QStringLiteral("convert"),
                         QStringLiteral("-f"),
                         QString::fromUtf8(format),
                         QStringLiteral("-O"),
                         QStringLiteral("raw"),
                         image.path,
                         copy};
    request.timeoutMs = options.conversionTimeoutMs;
    const ProcessRun run = runUntil(request);
    if (run.exitCode != 0) {
        why = lastLine(run.output);
        return false;
    }
    return true;
}

QString programFor(Emulator emulator, const CheckOptions &options)
{
    switch (emulator) {
    case Emulator::Qemu: return options.qemu;
    case Emulator::Bochs: return options.bochs;
    case Emulator::DosBox: return options.dosBox;
    default: return {};
    }
}

struct Boot
{
    ProcessRequest request;
    QString answerFile; // where the probe's line lands
    qint64 answerOffset = 0;
};

// The row's lines as sh reads them after QEMU's own options ("$@"), the
// disk under snapshot=on: sh, not we, turns their quoting into the name's bytes.
QString qemuScript(const calc::EmulatorRow &row)
{
    QStringList lines = row.linesToUse();
    for (QString &line : lines) {
        if (!line.startsWith(QStringLiteral("-drive ")))
            continue;
        const bool continued = line.endsWith(QStringLiteral(" \\"));
        if (continued)
            line.chop(2);
        line += QStringLiteral(",snapshot=on") + (continued ? QStringLiteral(" \\") : QString());
    }
    return QStringLiteral("exec \"$0\" \"$@\" ") + lines.join(u'\n');
}

// QEMU: the row's own lines, run by sh, the disk under snapshot=on, the line from COM1.
Boot qemuBoot(const calc::EmulatorRow &row, const QTemporaryDir &dir, const QString &floppy)
{
    const QStringList words{QStringLiteral("-c"), qemuScript(row)};
    const QString serial = dir.filePath(QStringLiteral("com1.txt"));
    Boot boot{{}, serial, 0};
    boot.request.arguments = words
                             + QStringList{QStringLiteral("-nodefaults"),
                                           QStringLiteral("-display"),
                                           QStringLiteral("none"),
                                           QStringLiteral("-no-reboot"),
                                           QStringLiteral("-serial"),
                                           QStringLiteral("file:") + serial,
                                           QStringLiteral("-device"),
                                           QStringLiteral("isa-debug-exit,iobase=0xf4,iosize=0x04"),
                                           QStringLiteral("-drive"),
                                           QStringLiteral("file=%1,if=floppy,format=raw")
                                               .arg(QString(floppy).replace(u',', u",,"_qs)),
                                           QStringLiteral("-boot"),
                                           QStringLiteral("a")};
    return boot;
}

// Debian's BIOS and VGA ROM; elsewhere Bochs finds its own through BXSHARE.
QByteArray debianRoms()
{
    const QString bios = QStringLiteral("/usr/share/bochs/BIOS-bochs-latest");
    const QString vga = QStringLiteral("/usr/share/bochs/VGABIOS-lgpl-latest");
    if (!QFileInfo::exists(bios) || !QFileInfo::exists(vga))
        return {};
    return "romimage: file=" + bios.toUtf8() + "\nvgaromimage: file=" + vga.toUtf8() + "\n";
}

// Bochs: a bochsrc of the row's line on the copy; its debugger told to go on.
Boot bochsBoot(const calc::EmulatorRow &row, const QTemporaryDir &dir, const QString &floppy)
{
    const QString rc = dir.filePath(QStringLiteral("bochsrc"));
    QFile config(rc);
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        config.write(debianRoms()
                     + "display_library: term\n"
                       "log: "
                     + dir.filePath(QStringLiteral("bochs.log")).toUtf8()
                     + "\n"
                       "floppya: 1_44=\""
                     + floppy.toUtf8()
                     + "\", status=inserted\n"
                       "boot: floppy\n"
                     + row.linesToUse().join(u'\n').toUtf8() + "\n");
    }
    Boot boot{{}, floppy, AnswerOffset};
    boot.request.arguments = {QStringLiteral("-q"), QStringLiteral("-f"), rc};
    boot.request.input = "c\n";
    return boot;
}

// DOSBox: the probe's floppy and the row's imgmount line on the copy, then boot.
Boot dosBoxBoot(const calc::EmulatorRow &row, const QTemporaryDir &dir, const QString &floppy)
{
    Boot boot{{}, floppy, AnswerOffset};
    boot.request.environment.insert(QStringLiteral("HOME"), dir.path()); // its config goes here
    boot.request.environment.insert(QStringLiteral("SDL_VIDEODRIVER"), QStringLiteral("dummy"));
    boot.request.environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    boot.request.arguments = {QStringLiteral("-noconsole"),
                              QStringLiteral("-c"),
                              QStringLiteral("imgmount 0 \"%1\" -t floppy -fs none").arg(floppy),
                              QStringLiteral("-c"),
                              row.linesToUse().join(u' '),
                              QStringLiteral("-c"),
                              QStringLiteral("boot -l a")};
    return boot;
}

GuestCheck notChecked(Emulator emulator, CheckOutcome outcome, const QString &detail = {})
{
    GuestCheck check;
    check.emulator = emulator;
    check.outcome = outcome;
    check.detail = detail;
    return check;
}

// The disk as the row attaches it: QEMU's own under snapshot=on; for the
// others a throw-away copy under the same folder and file name (so that the
// line holds the same characters), converted to raw where the row converts it.
bool prepareDisk(calc::EmulatorRow &row, const calc::EmulatorImage &image, const QTemporaryDir &dir,
                 const CheckOptions &options, QString &why)
{
    if (row.emulator == Emulator::Qemu)
        return true;
    const QFileInfo original(image.path);
    const QString folder = dir.filePath(original.dir().dirName());
    calc::EmulatorImage copy = image;
    copy.path = QDir(folder).filePath(original.fileName());
    if (!QDir().mkpath(folder)) {
        why = folder;
        return false;
    }
    const bool converted = row.verdict.kind == calc::VerdictKind::FormatUnreadable;
    if (converted) {
        copy.path = calc::rawCopyName(copy.path, 1);
        copy.format = calc::ImageFileFormat::Raw;
        copy.fixedVhd = false;
        copy.footerGeometry.reset();
    }
    if (converted ? !convertedCopy(image, copy.path, options, why)
                  : !throwAwayCopy(image, copy.path, why))
        return false;
    row = calc::emulatorRow(row.emulator, row.verdict.geometry, copy, calc::Shell::Posix);
    return true;
}

} // namespace

bool checkable(Emulator emulator)
{
    return emulator == Emulator::Qemu || emulator == Emulator::Bochs
           || emulator == Emulator::DosBox;
}

QStringList posixWords(const QStringList &lines)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const QString text = lines.join(u'\n');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 1);
            word += text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            inWord = true;
            i = end < 0 ? text.size() : end;
        } else if (c == u'\\' && i + 1 < text.size()) {
            if (text[++i] != u'\n') {
                word += text[i];
                inWord = true;
            }
        } else if (c == u' ' || c == u'\n' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

std::optional<calc::GuestView> probeAnswer(const QByteArray &text)
{
    static const QRegularExpression line(QStringLiteral(
        "A08 CF=(\\w\\w) AX=\\w{4} CX=(\\w{4}) DX=(\\w{4}) A41 CF=(\\w\\w) AX=\\w{4} BX=(\\w{4}) "
        "CX=\\w{4} A48 CF=(\\w\\w) AX=\\w{4} FL=\\w{4} CY=\\w{8} HD=\\w{8} SP=\\w{8} "
        "TS=(\\w{16}) END"));
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    const auto hex = [&](int group) { return match.captured(group).toULongLong(nullptr, 16); };
    calc::GuestView view;
    if (hex(1) == 0)
        view.chs = calc::chsFromRegisters(std::uint16_t(hex(2)), std::uint16_t(hex(3)));
    if (hex(4) == 0 && hex(5) == 0xaa55 && hex(6) == 0)
        view.lbaSectors = hex(7);
    return view;
}

GuestCheck checkEmulator(Emulator emulator, const calc::WholeGeometry &geometry,
                         const calc::EmulatorImage &given, const CheckOptions &options)
{
    // The emulator runs in a folder of its own: a relative path would name
    // another file there.
    calc::EmulatorImage image = given;
    image.path = QDir::current().filePath(given.path);
    if (!checkable(emulator))
        return notChecked(emulator, CheckOutcome::NotChecked);
    const QString program = QStandardPaths::findExecutable(programFor(emulator, options));
    if (program.isEmpty())
        return notChecked(emulator, CheckOutcome::NotInstalled);
    calc::EmulatorRow row = calc::emulatorRow(emulator, geometry, image, calc::Shell::Posix);
    if (!platform::exists(image.path))
        return notChecked(emulator, CheckOutcome::NotChecked,
                          QStringLiteral("das Abbild gibt es nicht"));
    if (row.verdict.pathNotText || (row.converted && row.converted->verdict.pathNotText))
        return notChecked(emulator, CheckOutcome::NotChecked,
                          QStringLiteral("den Pfad kann seine Zeile nicht tragen"));
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("orbek-prk-check-XXXXXX")));
    const QString floppy = dir.filePath(QStringLiteral("probe.img"));
    if (!dir.isValid() || !writeFloppy(floppy))
        return notChecked(emulator, CheckOutcome::Failed, dir.errorString());
    QString why;
    if (!prepareDisk(row, image, dir, options, why))
        return notChecked(emulator, CheckOutcome::Failed, why);
    if (!row.guest)
        return notChecked(emulator, CheckOutcome::NotChecked);
    Boot boot = emulator == Emulator::Qemu    ? qemuBoot(row, dir, floppy)
                : emulator == Emulator::Bochs ? bochsBoot(row, dir, floppy)
                                              : dosBoxBoot(row, dir, floppy);
    boot.request.program = program;
    if (emulator == Emulator::Qemu) { // sh runs the lines, QEMU is its $0
        boot.request.arguments.insert(2, program);
        boot.request.program = QStandardPaths::findExecutable(QStringLiteral("sh"));
    }
    boot.request.workingDirectory = dir.path();
    boot.request.timeoutMs = options.timeoutMs;
    boot.request.done = [&] { return answered(boot.answerFile, boot.answerOffset); };
    const ProcessRun run = runUntil(boot.request);
    GuestCheck check = notChecked(emulator, CheckOutcome::Failed);
    check.promised = row.guest->view;
    if (!run.started) {
        check.detail = run.output;
        return check;
    }
    check.seen = probeAnswer(readFile(boot.answerFile, boot.answerOffset, 512));
    if (!check.seen) {
        check.outcome = run.timedOut ? CheckOutcome::TimedOut : CheckOutcome::Failed;
        check.detail = lastLine(run.output);
        return check;
    }
    check.seen->diskSectors = check.promised->diskSectors;
    check.seen->reservedCylinder = check.promised->reservedCylinder;
    check.outcome = calc::guestAsPromised(*check.promised, *check.seen) ? CheckOutcome::AsPromised
                                                                        : CheckOutcome::Differs;
    return check;
}

std::vector<GuestCheck> checkEmulators(const calc::WholeGeometry &geometry,
                                       const calc::EmulatorImage &image,
                                       const CheckOptions &options)
{
    std::vector<GuestCheck> checks;
    for (Emulator emulator : calc::AllEmulators) {
        if (checkable(emulator))
            checks.push_back(checkEmulator(emulator, geometry, image, options));
    }
    return checks;
}

} // namespace image
