// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/writing.h"

#include "image/reports/write_report.h"
#include "image/writing/safe_file.h"

#include <array>

namespace cli {
namespace {

struct NamedFormat
{
    image::ImageFormat format;
    const char *name;
};

constexpr std::array<NamedFormat, 3> Formats{{{image::ImageFormat::Raw, "raw"},
                                              {image::ImageFormat::VhdFixed, "vhd"},
                                              {image::ImageFormat::VhdDynamic, "vhd-dynamic"}}};

// What a killed run left beside the target (a file system without unnamed
// files): said, as the box asks about it, and left for the user to remove.
void mentionLeftovers(const Invocation &call, const image::TargetFile &target)
{
    const qsizetype slash = target.written.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target.written.left(qMax(slash, 1));
    const QStringList files = image::leftoverFiles(folder);
    if (!files.isEmpty())
        call.error(image::leftoverFacts(folder, files)
                   + QStringLiteral(" Sie bleiben liegen; „rm“ entfernt sie."));
}

} // namespace

Status refuse(const Invocation &call, const QString &sentence, QJsonObject json, Status status)
{
    call.error(sentence);
    if (call.json()) { // the document a refusal while planning prints, too
        QJsonArray refusals = json.value(QStringLiteral("refusals")).toArray();
        refusals.append(sentence);
        json.insert(QStringLiteral("refusals"), refusals);
        printWritten(call, sentence, json);
    }
    return status;
}

std::optional<image::ImageFormat> formatNamed(const QString &name)
{
    for (const NamedFormat &format : Formats) {
        if (name == QLatin1String(format.name))
            return format.format;
    }
    return std::nullopt;
}

QString formatId(image::ImageFormat format)
{
    for (const NamedFormat &named : Formats) {
        if (named.format == format)
            return QString::fromUtf8(named.name);
    }
    return {};
}

void describeWriting(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("force"),
                      QStringLiteral("Ersetzt eine Datei, die es schon gibt (auch schreibgeschützt "
                                     "oder hinter einem Verweis).")});
    parser.addOption({QStringLiteral("dry-run"),
                      QStringLiteral("Zeigt nur, was geschrieben würde; schreibt nichts.")});
}

std::optional<Status> refuseTarget(const Invocation &call, image::WriteRequest &request,
                                   const QJsonObject &json)
{
    const image::TargetFile target = image::inspectTarget(request.path);
    const image::WriteResult refused = image::checkTarget(target, request);
    if (refused.error != image::WriteError::None
        && refused.error != image::WriteError::WriteProtected)
        return refuse(call, image::writeErrorText(request, refused), json, Status::FileError);
    const bool forced = call.isSet(QStringLiteral("force"));
    if (target.dangling() && !forced)
        return refuse(call,
                      image::danglingLinkFacts(target)
                          + QStringLiteral(" Es wurde nichts angelegt; mit --force wird es "
                                           "angelegt."),
                      json, Status::Objection);
    if (target.exists && !forced)
        return refuse(call,
                      image::replaceFacts(target)
                          + QStringLiteral(" Es wurde nichts ersetzt; mit --force wird sie "
                                           "ersetzt."),
                      json, Status::Objection);
    request.replaceWriteProtected = target.exists && target.writeProtected;
    mentionLeftovers(call, target);
    return std::nullopt;
}

void printWritten(const Invocation &call, const QString &text, QJsonObject json)
{
    if (!call.json()) {
        printOut(text + QLatin1Char('\n'));
        return;
    }
    json.insert(QStringLiteral("dry_run"), call.isSet(QStringLiteral("dry-run")));
    json.insert(QStringLiteral("text"), text);
    printJson(json);
}

} // namespace cli
