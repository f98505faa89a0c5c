// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_files.h"

#include "image_report.h"
#include "image_writer.h"
#include "message_box.h"
#include "numbers.h"
#include "program_info.h"
#include "write_report.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <cmath>
#include <limits>
#include <memory>

namespace image_files {

namespace {

const QString ImageFilter
    = QStringLiteral("Festplattenabbilder (*.img *.ima *.hdd *.raw *.vhd *.qcow2)");
const QString AnyFileFilter = QStringLiteral("Alle Dateien (*)");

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

void showError(QWidget *parent, const QString &text)
{
    toolkit::showMessageBox(parent, text, calc::MessageStyleCritical,
                            QString::fromUtf8(program::ShortName));
}

// One geometry value for an image: a whole number from 1 up to what 32 bits hold.
std::optional<std::uint32_t> readWhole(QWidget *parent, const calc::CalculatorView &view,
                                       calc::Field field)
{
    const auto value = calc::textToNumber(view.fieldText(field));
    if (value && *value >= 1 && std::floor(*value) == *value
        && *value <= std::numeric_limits<std::uint32_t>::max())
        return std::uint32_t(*value);
    showError(parent, QStringLiteral("Für ein Abbild muss im Feld „%1“ eine ganze Zahl von 1 bis "
                                     "4294967295 stehen.\nEs wurde nichts angelegt.")
                          .arg(view.fieldCaption(field)));
    return std::nullopt;
}

std::optional<calc::WholeGeometry> readGeometry(QWidget *parent, const calc::CalculatorView &view)
{
    const auto cylinders = readWhole(parent, view, calc::Field::E_Cyl);
    if (!cylinders)
        return std::nullopt;
    const auto heads = readWhole(parent, view, calc::Field::E_Hea);
    if (!heads)
        return std::nullopt;
    const auto sectors = readWhole(parent, view, calc::Field::E_Sec);
    if (!sectors)
        return std::nullopt;
    return calc::WholeGeometry{*cylinders, *heads, *sectors};
}

std::optional<image::WriteRequest> askImageToCreate(QWidget *parent,
                                                    const calc::WholeGeometry &geometry)
{
    QFileDialog dialog(parent, QStringLiteral("Abbild anlegen"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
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
    dialog.selectFile(QStringLiteral("platte-%1-%2-%3")
                          .arg(geometry.cylinders)
                          .arg(geometry.heads)
                          .arg(geometry.sectors));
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

bool acceptsDerivedGeometry(QWidget *parent, const image::WriteRequest &request)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(program::ShortName),
                    image::derivedGeometryQuestion(request.geometry),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

image::WriteResult writeWithProgress(QWidget *parent, const image::WriteRequest &request)
{
    constexpr int Steps = 1000;
    std::unique_ptr<QProgressDialog> progress;
    const auto report = [&](std::uint64_t done, std::uint64_t total) {
        if (!progress) { // only zeros that must really be written report progress
            progress
                = std::make_unique<QProgressDialog>(QStringLiteral("Das Abbild wird geschrieben …"),
                                                    QStringLiteral("Abbrechen"), 0, Steps, parent);
            progress->setWindowTitle(QStringLiteral("Abbild anlegen"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        }
        progress->setValue(total ? int(done * Steps / total) : 0);
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    return image::writeImage(request, report);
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

void createImage(QWidget *parent, calc::CalculatorView &view)
{
    const auto geometry = readGeometry(parent, view);
    if (!geometry)
        return;
    auto request = askImageToCreate(parent, *geometry);
    if (!request)
        return;
    if (request->format != image::ImageFormat::Raw && !image::fitsVhdFooter(*geometry)) {
        if (!acceptsDerivedGeometry(parent, *request))
            return;
        request->acceptDerivedVhdGeometry = true;
    }
    const image::WriteResult result = writeWithProgress(parent, *request);
    if (result.error != image::WriteError::None) {
        showError(parent, image::writeErrorText(*request, result));
        return;
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(program::ShortName),
                    image::writtenSentence(*request, result), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace image_files
