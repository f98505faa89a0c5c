// SPDX-License-Identifier: GPL-3.0-or-later
// orbek-prk emulators C/H/S [--image FILE]: the lines each emulator reads for
// a geometry, with its verdict, as the "Für Emulatoren" box lists them.
#include "calc/emulators.h"
#include "calc/emulators_report.h"
#include "cli/commands.h"
#include "image/emulator_check/emulator_check.h"
#include "image/reports/emulator_image_report.h"

namespace cli {
namespace {

QString emulatorId(calc::Emulator emulator)
{
    switch (emulator) {
    case calc::Emulator::Qemu: return QStringLiteral("qemu");
    case calc::Emulator::Bochs: return QStringLiteral("bochs");
    case calc::Emulator::DosBox: return QStringLiteral("dosbox");
    case calc::Emulator::DosBoxX: return QStringLiteral("dosbox-x");
    case calc::Emulator::Box86Ide: return QStringLiteral("86box-ide");
    case calc::Emulator::Box86Mfm: return QStringLiteral("86box-mfm");
    case calc::Emulator::Box86Xta: return QStringLiteral("86box-xta");
    case calc::Emulator::Box86Esdi: return QStringLiteral("86box-esdi");
    case calc::Emulator::Chdman: return QStringLiteral("chdman");
    }
    return {};
}

QString verdictId(calc::VerdictKind kind)
{
    switch (kind) {
    case calc::VerdictKind::Takes: return QStringLiteral("takes");
    case calc::VerdictKind::Refuses: return QStringLiteral("refuses");
    case calc::VerdictKind::CutsDown: return QStringLiteral("cuts-down");
    case calc::VerdictKind::Wraps: return QStringLiteral("wraps");
    case calc::VerdictKind::RefusesLarger: return QStringLiteral("refuses-larger");
    case calc::VerdictKind::SizeDiffers: return QStringLiteral("size-differs");
    case calc::VerdictKind::SizeDiffersUnknown: return QStringLiteral("size-differs-unknown");
    case calc::VerdictKind::CutsOrPadsData: return QStringLiteral("cuts-or-pads-data");
    case calc::VerdictKind::FormatUnreadable: return QStringLiteral("format-unreadable");
    case calc::VerdictKind::TakesFooterGeometry: return QStringLiteral("takes-footer-geometry");
    }
    return {};
}

QString formatId(calc::ImageFileFormat format)
{
    switch (format) {
    case calc::ImageFileFormat::Raw: return QStringLiteral("raw");
    case calc::ImageFileFormat::Vhd: return QStringLiteral("vhd");
    case calc::ImageFileFormat::Qcow2: return QStringLiteral("qcow2");
    case calc::ImageFileFormat::Vmdk: return QStringLiteral("vmdk");
    case calc::ImageFileFormat::Vdi: return QStringLiteral("vdi");
    case calc::ImageFileFormat::Vhdx: return QStringLiteral("vhdx");
    case calc::ImageFileFormat::Qed: return QStringLiteral("qed");
    }
    return {};
}

std::optional<calc::Shell> shellNamed(const QString &name)
{
    if (name == QStringLiteral("sh"))
        return calc::Shell::Posix;
    if (name == QStringLiteral("cmd"))
        return calc::Shell::Cmd;
    if (name == QStringLiteral("powershell"))
        return calc::Shell::PowerShell;
    return std::nullopt;
}

QString outcomeId(calc::CheckOutcome outcome)
{
    switch (outcome) {
    case calc::CheckOutcome::AsPromised: return QStringLiteral("as-promised");
    case calc::CheckOutcome::Differs: return QStringLiteral("differs");
    case calc::CheckOutcome::NotInstalled: return QStringLiteral("not-installed");
    case calc::CheckOutcome::Failed: return QStringLiteral("failed");
    case calc::CheckOutcome::TimedOut: return QStringLiteral("timed-out");
    case calc::CheckOutcome::NotChecked: return QStringLiteral("not-checked");
    }
    return {};
}

QJsonValue jsonView(const std::optional<calc::GuestView> &view)
{
    if (!view)
        return {};
    return QJsonObject{{QStringLiteral("chs"), jsonGeometry(view->chs)},
                       {QStringLiteral("lba_sectors"),
                        view->lbaSectors ? jsonCount(*view->lbaSectors) : QJsonValue()}};
}

QJsonArray jsonChecks(const std::vector<calc::GuestCheck> &checks)
{
    QJsonArray array;
    for (const calc::GuestCheck &check : checks)
        array.append(QJsonObject{{QStringLiteral("emulator"), emulatorId(check.emulator)},
                                 {QStringLiteral("outcome"), outcomeId(check.outcome)},
                                 {QStringLiteral("promised"), jsonView(check.promised)},
                                 {QStringLiteral("seen"), jsonView(check.seen)},
                                 {QStringLiteral("text"), calc::checkSentence(check)}});
    return array;
}

bool allAsPromised(const std::vector<calc::GuestCheck> &checks)
{
    return std::none_of(checks.begin(), checks.end(), [](const calc::GuestCheck &check) {
        return check.outcome == calc::CheckOutcome::Differs
               || check.outcome == calc::CheckOutcome::Failed
               || check.outcome == calc::CheckOutcome::TimedOut;
    });
}

QJsonObject emulatorObject(const calc::EmulatorRow &row)
{
    const calc::EmulatorFacts &facts = calc::emulatorFacts(row.emulator);
    return {{QStringLiteral("emulator"), emulatorId(row.emulator)},
            {QStringLiteral("name"), calc::emulatorTitle(row.emulator)},
            {QStringLiteral("version"), QString::fromUtf8(facts.version)},
            // What to type; the lines for the geometry as given, where it refuses them, apart.
            {QStringLiteral("lines"), QJsonArray::fromStringList(row.linesToUse())},
            {QStringLiteral("given_lines"), QJsonArray::fromStringList(row.lines)},
            {QStringLiteral("verdict"), verdictId(row.verdict.kind)},
            {QStringLiteral("nearest"), row.nearest ? jsonGeometry(*row.nearest) : QJsonValue()},
            {QStringLiteral("nearest_lines"), QJsonArray::fromStringList(row.nearestLines)},
            {QStringLiteral("text"), calc::verdictSentence(row)}};
}

void printJsonAnswer(const calc::WholeGeometry &geometry, const image::EmulatorImageReading &read,
                     const std::vector<calc::EmulatorRow> &rows,
                     const std::optional<std::vector<calc::GuestCheck>> &checks)
{
    const calc::EmulatorImage &image = read.image;
    QJsonArray emulators;
    for (const calc::EmulatorRow &row : rows)
        emulators.append(emulatorObject(row));
    printJson(QJsonObject{
        {QStringLiteral("geometry"), jsonGeometry(geometry)},
        {QStringLiteral("image"),
         QJsonObject{{QStringLiteral("path"), image.path},
                     {QStringLiteral("format"), formatId(image.format)},
                     {QStringLiteral("virtual_size"),
                      image.diskBytes ? jsonCount(*image.diskBytes) : QJsonValue()},
                     {QStringLiteral("footer_geometry"),
                      image.footerGeometry ? jsonGeometry(*image.footerGeometry) : QJsonValue()},
                     {QStringLiteral("text"), read.summary}}},
        {QStringLiteral("emulators"), emulators},
        {QStringLiteral("checks"), checks ? QJsonValue(jsonChecks(*checks)) : QJsonValue()},
    });
}

void printText(const calc::WholeGeometry &geometry, const image::EmulatorImageReading &read,
               const std::vector<calc::EmulatorRow> &rows,
               const std::optional<std::vector<calc::GuestCheck>> &checks)
{
    QString out
        = calc::geometrySummary(geometry) + QLatin1Char('\n') + read.summary + QLatin1Char('\n');
    for (const calc::EmulatorRow &row : rows) {
        out += QLatin1Char('\n') + calc::emulatorTitle(row.emulator) + QLatin1Char('\n');
        for (const QString &line : row.linesToUse())
            out += QStringLiteral("    ") + line + QLatin1Char('\n');
        out += QStringLiteral("  ") + calc::verdictSentence(row) + QLatin1Char('\n');
    }
    if (checks) {
        out += QStringLiteral("\nIm Emulator geprüft:\n");
        for (const calc::GuestCheck &check : *checks)
            out += QStringLiteral("  ") + calc::checkSentence(check) + QLatin1Char('\n');
    }
    printOut(out);
}

void describe(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("C/H/S"),
                                 QStringLiteral("Zylinder, Köpfe und Sektoren je Spur."));
    parser.addOption({QStringLiteral("check"),
                      QStringLiteral("Startet in jedem installierten Emulator einen eigenen "
                                     "Prüfsektor mit dem Abbild, wie die Zeilen es einhängen, "
                                     "und vergleicht, was das BIOS dem Gast meldet, mit dem "
                                     "Urteil. Das Abbild wird nicht verändert.")});
    parser.addOption(valueOption({QStringLiteral("shell")},
                                 "Die Shell, für die die Zeilen geschrieben werden: sh, cmd "
                                 "oder powershell.",
                                 "SHELL"));
    parser.addOption(valueOption({QStringLiteral("image")},
                                 "Das Abbild, das die Zeilen nennen; gibt es die Datei, folgen "
                                 "die Zeilen ihrem Format und ihrer Größe.",
                                 "DATEI"));
}

Status run(const Invocation &call)
{
    if (call.arguments().size() != 1)
        return call.usageError(QStringLiteral("Genau eine Geometrie C/H/S angeben."));
    const GeometryReading geometry = readGeometry(call.arguments().first(), 3);
    if (geometry.unusable)
        return call.usageError(calc::unusableFieldText(fieldCaption(*geometry.unusable)));
    if (!geometry.geometry)
        return call.usageError(geometry.problem);
    const QString path = call.isSet(QStringLiteral("image"))
                             ? call.value(QStringLiteral("image"))
                             : image::placeholderImagePath(*geometry.geometry);
    const auto shell = call.isSet(QStringLiteral("shell"))
                           ? shellNamed(call.value(QStringLiteral("shell")))
                           : std::optional(calc::hostShell());
    if (!shell)
        return call.usageError(QStringLiteral("Als Shell gehen sh, cmd und powershell."));
    const image::EmulatorImageReading read = image::readEmulatorImage(path);
    const auto rows = calc::emulatorRows(*geometry.geometry, read.image, *shell);
    std::optional<std::vector<calc::GuestCheck>> checks;
    if (call.isSet(QStringLiteral("check")) && !read.failure)
        checks = image::checkEmulators(*geometry.geometry, read.image);
    if (call.json())
        printJsonAnswer(*geometry.geometry, read, rows, checks);
    else
        printText(*geometry.geometry, read, rows, checks);
    if (read.failure) {
        call.error(*read.failure);
        return Status::FileError;
    }
    return checks && !allAsPromised(*checks) ? Status::Objection : Status::Answered;
}

} // namespace

const Command EmulatorsCommand{
    "emulators",
    "C/H/S",
    "Nennt die Zeilen, mit denen jeder Emulator die Geometrie liest, und sein Urteil, wie "
    "„Für Emulatoren“.",
    "emulators 1024/16/63 --image platte.img",
    describe,
    run};

} // namespace cli
