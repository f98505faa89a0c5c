// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/copy_command.h"

#include "calc/file_names.h"
#include "cli/writing.h"
#include "image/reports/image_report.h"

namespace cli {
namespace {

QString planText(const CopyPlan &plan)
{
    QString text = plan.summary + QLatin1Char('\n');
    for (const image::PlanRow &row : plan.rows)
        text += QStringLiteral("  ") + image::rowLine(row) + QLatin1Char('\n');
    for (const QString &line : plan.refusals + plan.notes)
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    return text;
}

QJsonArray rowsArray(const std::vector<image::PlanRow> &rows)
{
    QJsonArray array;
    for (const image::PlanRow &row : rows)
        array.append(QJsonObject{{QStringLiteral("field"), row.field},
                                 {QStringLiteral("place"), row.place},
                                 {QStringLiteral("before"), row.before},
                                 {QStringLiteral("after"), row.after}});
    return array;
}

} // namespace

void describeCopy(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("ABBILD"),
                                 QStringLiteral("Das Abbild; es wird nur gelesen."));
    parser.addPositionalArgument(QStringLiteral("NEU"), QStringLiteral("Die neue Datei."));
    describeWriting(parser);
}

Status runCopy(
    const Invocation &call, const std::function<CopyPlan(const image::FileSource &)> &planned,
    const std::function<image::CopyResult(const image::FileSource &, const QString &, bool)> &write,
    const std::function<QString(const QString &, const image::CopyResult &)> &written)
{
    const QStringList arguments = call.arguments();
    if (arguments.size() != 2)
        return call.usageError(QStringLiteral("Ein Abbild und eine neue Datei angeben."));
    const QString &path = arguments[0];
    const image::FileSource::Opened opened = image::FileSource::open(path);
    if (!opened.source) {
        call.error(image::openErrorText(path, opened.error, opened.systemError));
        return Status::FileError;
    }
    const CopyPlan plan = planned(*opened.source);
    QJsonObject json = plan.json;
    json.insert(QStringLiteral("source"), calc::shownPath(path));
    json.insert(QStringLiteral("path"), calc::shownPath(arguments[1]));
    json.insert(QStringLiteral("changes"), rowsArray(plan.rows));
    json.insert(QStringLiteral("refusals"), QJsonArray::fromStringList(plan.refusals));
    json.insert(QStringLiteral("notes"), QJsonArray::fromStringList(plan.notes));
    json.insert(QStringLiteral("written"), false);
    if (!plan.writable) {
        printWritten(call, planText(plan).chopped(1), json);
        return plan.refusals.isEmpty() ? Status::Answered : Status::Objection;
    }
    image::WriteRequest request;
    request.path = arguments[1];
    request.source = path;
    if (const auto refused = refuseTarget(call, request, json))
        return *refused;
    if (call.isSet(QStringLiteral("dry-run"))) { // the plan, and the target as it would be met
        printWritten(call, planText(plan).chopped(1), json);
        return Status::Answered;
    }
    const image::CopyResult result
        = write(*opened.source, request.path, request.replaceWriteProtected);
    if (result.error != image::WriteError::None) {
        call.error(image::copyErrorText(request.path, result));
        return Status::FileError;
    }
    json.insert(QStringLiteral("written"), true);
    json.insert(QStringLiteral("file_bytes"), jsonCount(result.fileBytes));
    json.insert(QStringLiteral("data_bytes"), jsonCount(result.dataBytes));
    printWritten(call, written(request.path, result), json);
    return Status::Answered;
}

} // namespace cli
