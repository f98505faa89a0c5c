// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_box.h"
#include "ui_image_box.h"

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
    toolkit::showReport(m_ui->table, image::report(path, inspection));
    showWholePath(path);
    listGeometries();
    toolkit::fitIntoScreen(this, parent);
    toolkit::fitHeightToRows(this, m_ui->table);
}

// A path too long for its cell is elided in the middle; the whole of it is
// in the tooltip and for the screen reader.
void ImageBox::showWholePath(const QString &path)
{
    for (int row = 0; row < m_ui->table->rowCount(); ++row) {
        QTableWidgetItem *value = m_ui->table->item(row, 1);
        if (value && value->text() == path) {
            value->setToolTip(path);
            value->setData(Qt::AccessibleTextRole, path);
        }
    }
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
    // Enter takes the chosen geometry; without one it closes the box.
    m_ui->applyButton->setDefault(any);
    m_ui->closeButton->setDefault(!any);
}

std::optional<image::RecordedGeometry> ImageBox::chosenGeometry() const
{
    const int row = m_ui->geometries->currentRow();
    if (result() != QDialog::Accepted || row < 0 || row >= int(m_inspection.geometries.size()))
        return std::nullopt;
    return m_inspection.geometries[std::size_t(row)];
}
