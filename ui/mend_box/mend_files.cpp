// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mend_box/mend_files.h"

#include "calc/field_geometry.h"
#include "image/reports/image_report.h"
#include "image/reports/mend_report.h"
#include "image/writing/image_copy.h"
#include "ui/image_box/image_files.h"
#include "ui/mend_box/mend_box.h"

namespace mend_files {

namespace {

// A field's whole number, or 0, which the plan refuses with a sentence.
std::uint32_t wholeField(const calc::CalculatorView &view, calc::Field field)
{
    return calc::readGeometryValue(view.fieldText(field)).value_or(0);
}

calc::WholeGeometry fieldGeometry(const calc::CalculatorView &view)
{
    return {wholeField(view, calc::Field::E_Cyl), wholeField(view, calc::Field::E_Hea),
            wholeField(view, calc::Field::E_Sec)};
}

// Writes exactly the plan the box showed last, with progress, and says what
// was written and what changed, or why not. The file written, or nothing.
QString writeCopy(QWidget *parent, const MendBox &box, const image::FileSource &source,
                  const image::WriteRequest &request)
{
    const QString &target = request.path;
    const bool replace = request.replaceWriteProtected;
    const bool mending = box.task() == MendBox::Task::WriteGeometry;
    image::CopyResult result;
    image_files::runInBackground(
        parent, box.windowTitle(), QStringLiteral("Die Kopie wird geschrieben …"),
        [&](const image::WriteProgress &progress) {
            result = mending ? image::writeMended(source, box.mendPlan(), target, progress, replace)
                             : image::writeConverted(source, box.convertPlan(), target, progress,
                                                     replace);
        });
    if (result.error == image::WriteError::Cancelled) { // the user's own choice: no alarm
        image_files::showInformation(parent, image::copyErrorText(target, result));
        return {};
    }
    if (result.error != image::WriteError::None) {
        image_files::showError(parent, image::copyErrorText(target, result));
        return {};
    }
    image_files::showInformation(
        parent, mending ? image::mendedSentence(target, box.mendPlan(), result)
                        : image::convertedSentence(target, box.convertPlan(), result));
    return target;
}

QString run(QWidget *parent, MendBox::Task task, const calc::CalculatorView &view, QString path)
{
    if (path.isEmpty())
        path = image_files::askImageToOpen(parent);
    if (path.isEmpty())
        return {};
    const image::FileSource::Opened opened = image::FileSource::open(path);
    if (!opened.source) {
        image_files::showError(parent,
                               image::openErrorText(path, opened.error, opened.systemError));
        return {};
    }
    const image::FileSource &source = *opened.source;
    MendBox box(task, path, source, fieldGeometry(view), parent);
    const bool mending = task == MendBox::Task::WriteGeometry;
    // A cancelled file dialog goes back to the box, with its plan as it was.
    while (box.exec() == QDialog::Accepted) {
        const QString proposed = mending ? image::proposedMendName(path, box.mendPlan().geometry)
                                         : image::proposedConversionName(path, box.convertPlan());
        const auto request = image_files::askTarget(parent, box.windowTitle(), proposed, path);
        if (!request)
            continue;
        image_files::offerLeftovers(parent, request->path);
        return writeCopy(parent, box, source, *request);
    }
    return {};
}

} // namespace

QString writeGeometry(QWidget *parent, const calc::CalculatorView &view, QString path)
{
    return run(parent, MendBox::Task::WriteGeometry, view, std::move(path));
}

QString convertImage(QWidget *parent, const calc::CalculatorView &view, QString path)
{
    return run(parent, MendBox::Task::Convert, view, std::move(path));
}

} // namespace mend_files
