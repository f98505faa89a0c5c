// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_box.h"
#include "ui_image_box.h"

#include "emulator_box.h"
#include "fit.h"
#include "image_report.h"
#include "report_table.h"

ImageBox::ImageBox(const QString &path, const image::Inspection &inspection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::ImageBox>())
    , m_inspection(inspection)
{
    m_ui->setupUi(this);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->geometries, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_ui->emulatorsButton, &QPushButton::clicked, this, [this, path] {
        if (const int row = m_ui->geometries->currentRow();
            row >= 0 && row < int(m_inspection.geometries.size()))
            EmulatorBox(m_inspection.geometries[std::size_t(row)].geometry, path, this).exec();
    });
    toolkit::showReport(m_ui->table, image::report(path, inspection));
    listGeometries();
    toolkit::fitIntoScreen(this, parent);
}

ImageBox::~ImageBox() = default;

void ImageBox::listGeometries()
{
    for (const image::RecordedGeometry &recorded : m_inspection.geometries) {
        m_ui->geometries->addItem(
            QStringLiteral("%1: %2").arg(recorded.label, image::geometryText(recorded.geometry)));
    }
    const bool any = !m_inspection.geometries.empty();
    if (any)
        m_ui->geometries->setCurrentRow(0);
    else
        m_ui->geometries->addItem(QStringLiteral("Das Abbild verzeichnet keine Geometrie."));
    m_ui->geometries->setEnabled(any);
    m_ui->applyButton->setEnabled(any);
    m_ui->emulatorsButton->setEnabled(any);
}

std::optional<image::RecordedGeometry> ImageBox::chosenGeometry() const
{
    const int row = m_ui->geometries->currentRow();
    if (result() != QDialog::Accepted || row < 0 || row >= int(m_inspection.geometries.size()))
        return std::nullopt;
    return m_inspection.geometries[std::size_t(row)];
}
