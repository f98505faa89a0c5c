// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/image_box/image_box.h"
#include "ui_image_box.h"

#include "calc/file_names.h"
#include "image/reports/image_report.h"
#include "ui/emulator_box/emulator_box.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/report_table.h"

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
    for (const auto &[button, followUp] :
         {std::pair{m_ui->writeGeometryButton, FollowUp::WriteGeometry},
          std::pair{m_ui->convertButton, FollowUp::Convert}}) {
        connect(button, &QPushButton::clicked, this,
                [this, followUp] { Q_EMIT followUpAsked(followUp); });
    }
    toolkit::showReport(m_ui->table, image::report(path, inspection));
    showWholePath(path);
    listGeometries();
    toolkit::fitIntoScreen(this, parent);
    toolkit::fitHeightToRows(this, m_ui->table);
}

// A path too long for its cell is elided in the middle; the whole of it is
// in the tooltip and for the screen reader.
void ImageBox::showWholePath(const QString &opened)
{
    const QString path = calc::shownPath(opened);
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
        m_ui->geometries->addItem(image::geometryChoiceText(recorded));
    }
    const bool any = !m_inspection.geometries.empty();
    if (any)
        m_ui->geometries->setCurrentRow(0);
    else
        m_ui->geometries->addItem(QStringLiteral("Das Abbild verzeichnet keine Geometrie."));
    // The fields count sectors of 512 bytes; a geometry of larger sectors
    // would give them another disk (the findings say so).
    const bool takeable = any && m_inspection.sectorBytes == calc::SectorBytes;
    m_ui->geometries->setEnabled(takeable);
    m_ui->applyButton->setEnabled(takeable);
    // Enter takes the chosen geometry; without one it closes the box.
    m_ui->applyButton->setDefault(takeable);
    m_ui->closeButton->setDefault(!takeable);
    m_ui->emulatorsButton->setEnabled(any);
}

std::optional<calc::WholeGeometry> ImageBox::chosenGeometry() const
{
    const int row = m_ui->geometries->currentRow();
    if (result() != QDialog::Accepted || !m_ui->applyButton->isEnabled() || row < 0
        || row >= int(m_inspection.geometries.size()))
        return std::nullopt;
    return m_inspection.geometries[std::size_t(row)].geometry;
}
