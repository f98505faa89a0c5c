// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/image_box/image_files.h"

#include "calc/field_geometry.h"
#include "calc/numbers.h"
#include "calc/program_info.h"
#include "image/reports/image_report.h"
#include "image/reports/write_report.h"
#include "image/writing/image_writer.h"
#include "ui/emulator_box/emulator_box.h"
#include "ui/toolkit/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace image_files {

namespace {

const QString ImageFilter = QStringLiteral(
    "Festplattenabbilder (*.img *.ima *.hdd *.raw *.vhd *.qcow2 *.vmdk *.vdi *.vhdx *.qed *.chd "
    "*.hdi *.nhd *.hdx *.hdf)");
const QString AnyFileFilter = QStringLiteral("Alle Dateien (*)");
constexpr int ProgressSteps = 1000;
constexpr std::uint64_t FewMegabytes = 4 << 20;
// Other names of a raw image, as ImageFilter lists them.
const std::array<QString, 3> RawSuffixes{QStringLiteral("ima"), QStringLiteral("hdd"),
                                         QStringLiteral("raw")};

struct SaveFormat
{
    image::ImageFormat format;
    QString filter;
    QString suffix;
};

const std::array<SaveFormat, 3> SaveFormats{{
    {image::ImageFormat::Raw, QStringLiteral("Rohes Abbild (*.img)"), QStringLiteral("img")},
    {image::ImageFormat::VhdFixed, QStringLiteral("VHD mit fester Größe (*.vhd)"),
     QStringLiteral("vhd")},
    {image::ImageFormat::VhdDynamic, QStringLiteral("VHD, dynamisch wachsend (*.vhd)"),
     QStringLiteral("vhd")},
}};

} // namespace

void showError(QWidget *parent, const QString &text)
{
    toolkit::showMessageBox(parent, text, calc::MessageStyleCritical,
                            QString::fromUtf8(program::ShortName));
}

void showInformation(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(program::ShortName), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {

// A yes-or-no question whose safe answer, "Nein", is the default.
bool confirmed(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(program::ShortName), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The format a file name's suffix stands for, where it names one.
std::optional<image::ImageFormat> formatOfName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const SaveFormat &format : SaveFormats) {
        if (format.suffix == suffix) // the first with the suffix: fixed for .vhd
            return format.format;
    }
    for (const QString &raw : RawSuffixes) {
        if (raw == suffix)
            return image::ImageFormat::Raw;
    }
    return std::nullopt;
}

bool isVhd(image::ImageFormat format)
{
    return format != image::ImageFormat::Raw;
}

// A typed suffix of another format than the chosen type: the user picks.
bool formatAgreed(QWidget *parent, image::WriteRequest &request)
{
    const auto named = formatOfName(request.path);
    if (!named || isVhd(*named) == isVhd(request.format))
        return true;
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(program::ShortName),
                    image::formatQuestion(request.path, *named, request.format),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *asNamed = box.addButton(image::imageFormatText(*named), QMessageBox::AcceptRole);
    QPushButton *asChosen
        = box.addButton(image::imageFormatText(request.format), QMessageBox::AcceptRole);
    box.setDefaultButton(asNamed);
    box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    box.exec();
    if (box.clickedButton() == asNamed)
        request.format = *named;
    return box.clickedButton() == asNamed || box.clickedButton() == asChosen;
}

std::optional<calc::WholeGeometry> readGeometry(QWidget *parent, const calc::CalculatorView &view)
{
    const calc::FieldGeometry read = calc::readFieldGeometry(view);
    if (!read.geometry)
        showError(parent, image::unusableValueText(view.fieldCaption(read.unusable)));
    return read.geometry;
}

// chosen: the name chosen before, when the user is asked again.
std::optional<image::WriteRequest> askImageToCreate(QWidget *parent,
                                                    const calc::WholeGeometry &geometry,
                                                    const QString &chosen)
{
    QFileDialog dialog(parent, QStringLiteral("Abbild anlegen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked with more to say
    QStringList filters;
    for (const SaveFormat &format : SaveFormats)
        filters << format.filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(SaveFormats.front().suffix);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
        for (const SaveFormat &format : SaveFormats) {
            if (format.filter == f)
                dialog.setDefaultSuffix(format.suffix);
        }
    });
    if (chosen.isEmpty()) {
        dialog.selectFile(QStringLiteral("platte-%1-%2-%3")
                              .arg(geometry.cylinders)
                              .arg(geometry.heads)
                              .arg(geometry.sectors));
    } else {
        dialog.setDirectory(QFileInfo(chosen).absolutePath());
        dialog.selectFile(QFileInfo(chosen).fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    image::WriteRequest request;
    request.path = dialog.selectedFiles().constFirst();
    request.geometry = geometry;
    for (const SaveFormat &format : SaveFormats) {
        if (format.filter == dialog.selectedNameFilter())
            request.format = format.format;
    }
    return request;
}

// Sizes first: a geometry no format holds is refused before any question.
bool sizeAgreed(QWidget *parent, image::WriteRequest &request)
{
    const image::WriteResult checked = image::checkImage(request);
    if (checked.error == image::WriteError::NeedsDerivedGeometry) {
        if (!confirmed(parent, image::derivedGeometryQuestion(request.geometry)))
            return false;
        request.acceptDerivedVhdGeometry = true;
    } else if (checked.error != image::WriteError::None) {
        showError(parent, image::writeErrorText(request, checked));
        return false;
    }
    return true;
}

} // namespace

// What is at the path: refused, or replaced (or made through a dangling
// link) only when the user agrees.
bool targetAgreed(QWidget *parent, image::WriteRequest &request)
{
    const image::TargetFile target = image::inspectTarget(request.path);
    const image::WriteResult refused = image::checkTarget(target, request);
    if (refused.error != image::WriteError::None
        && refused.error != image::WriteError::WriteProtected) {
        showError(parent, image::writeErrorText(request, refused));
        return false;
    }
    if (target.dangling())
        return confirmed(parent, image::danglingLinkQuestion(target));
    if (!target.exists)
        return true;
    request.replaceWriteProtected = target.writeProtected;
    return confirmed(parent, image::replaceQuestion(target));
}

// Temporary files a killed run left beside the target, offered for removal.
void offerLeftovers(QWidget *parent, const QString &path)
{
    const QString folder = QFileInfo(image::inspectTarget(path).written).absolutePath();
    const QStringList leftovers = image::leftoverFiles(folder);
    if (leftovers.isEmpty() || !confirmed(parent, image::leftoverQuestion(folder, leftovers)))
        return;
    for (const QString &file : leftovers)
        image::removeLeftover(file);
}

namespace {

// What the worker and the window share while a write runs.
struct Shared
{
    std::atomic<bool> cancelled{false};
    std::atomic<int> step{-1}; // the last step of ProgressSteps reported
};

} // namespace

void runInBackground(QWidget *parent, const QString &title, const QString &text,
                     const std::function<void(const image::WriteProgress &)> &work)
{
    Shared shared;
    std::unique_ptr<QProgressDialog> dialog;
    QEventLoop loop;
    bool finished = false;
    QObject window; // receives in this thread what the worker reports
    const auto show = [&](std::uint64_t done, std::uint64_t total) {
        if (finished || shared.cancelled)
            return;
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(text, QStringLiteral("Abbrechen"), 0,
                                                       ProgressSteps, parent);
            dialog->setWindowTitle(title);
            auto *bar = new QProgressBar(dialog.get());
            bar->setFormat(calc::percentPattern().arg(QStringLiteral("%p")));
            dialog->setBar(bar);
            dialog->setRange(0, ProgressSteps);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            QObject::connect(dialog.get(), &QProgressDialog::canceled, &window,
                             [&shared] { shared.cancelled = true; });
            loop.quit(); // from now on the user may press "Abbrechen"
        }
        dialog->setValue(total ? int(done * ProgressSteps / total) : 0);
    };
    const image::WriteProgress progress = [&](std::uint64_t done, std::uint64_t total) {
        const int step = total ? int(done * ProgressSteps / total) : 0;
        if (done >= FewMegabytes && shared.step.exchange(step) != step)
            QMetaObject::invokeMethod(
                &window, [&show, done, total] { show(done, total); }, Qt::QueuedConnection);
        return !shared.cancelled;
    };
    const std::unique_ptr<QThread> worker(QThread::create([&] { work(progress); }));
    QObject::connect(worker.get(), &QThread::finished, &window, [&] {
        finished = true;
        loop.quit();
    });
    worker->start();
    // Until the dialog shows, the window takes no input: the write's files
    // and plan are the worker's.
    while (!finished)
        loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

QString askNewImageFile(QWidget *parent, const QString &title, const QString &proposed)
{
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // targetAgreed asks, with more to say
    dialog.setNameFilters({ImageFilter, AnyFileFilter});
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<image::WriteRequest> askTarget(QWidget *parent, const QString &title,
                                             QString proposed, const QString &source)
{
    for (;;) {
        image::WriteRequest request;
        request.path = askNewImageFile(parent, title, proposed);
        request.source = source;
        if (request.path.isEmpty())
            return std::nullopt;
        if (targetAgreed(parent, request))
            return request;
        proposed = request.path; // asked again, with the name as typed
    }
}

image::WriteResult writeWithProgress(QWidget *parent, const image::WriteRequest &request)
{
    // Only zeros that must really be written report progress.
    image::WriteResult result;
    runInBackground(parent, QStringLiteral("Abbild anlegen"),
                    QStringLiteral("Das Abbild wird geschrieben …"),
                    [&](const image::WriteProgress &progress) {
                        result = image::writeImage(request, progress);
                    });
    return result;
}

QString askImageToOpen(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Abbild öffnen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ImageFilter, AnyFileFilter});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<image::Inspection> inspect(QWidget *parent, const QString &path)
{
    const image::FileInspection result = image::inspectFile(path);
    if (!result.inspection) {
        showError(parent, image::openErrorText(path, result.error, result.systemError));
        return std::nullopt;
    }
    return result.inspection;
}

QString createImage(QWidget *parent, calc::CalculatorView &view, const QString &source)
{
    const auto geometry = readGeometry(parent, view);
    if (!geometry)
        return {};
    std::optional<image::WriteRequest> request;
    QString chosen;
    do { // "Nein" to replacing a file goes back to the file dialog
        request = askImageToCreate(parent, *geometry, chosen);
        if (!request || !formatAgreed(parent, *request) || !sizeAgreed(parent, *request))
            return {};
        request->source = source;
        chosen = request->path;
    } while (!targetAgreed(parent, *request));
    offerLeftovers(parent, request->path);
    const image::WriteResult result = writeWithProgress(parent, *request);
    reportWrite(parent, *request, result);
    return result.error == image::WriteError::None ? request->path : QString();
}

void reportWrite(QWidget *parent, const image::WriteRequest &request,
                 const image::WriteResult &result)
{
    if (result.error == image::WriteError::Cancelled) { // the user's own choice: no alarm
        showInformation(parent, image::writeErrorText(request, result));
        return;
    }
    if (result.error != image::WriteError::None) {
        showError(parent, image::writeErrorText(request, result));
        return;
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(program::ShortName),
                    image::writtenSentence(request, result), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    const QPushButton *emulators
        = box.addButton(QStringLiteral("Für E&mulatoren..."), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == emulators)
        EmulatorBox(request.geometry, request.path, parent).exec();
}

} // namespace image_files
