// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mend_box/mend_box.h"
#include "ui_mend_box.h"

#include "calc/file_names.h"
#include "image/reports/image_report.h"
#include "image/reports/mend_report.h"
#include "ui/toolkit/fit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>

MendBox::MendBox(Task task, const QString &path, const image::ByteSource &file,
                 const calc::WholeGeometry &fields, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::MendBox>())
    , m_task(task)
    , m_file(file)
    , m_fields(fields)
{
    m_ui->setupUi(this);
    const bool converting = task == Task::Convert;
    if (converting)
        setWindowTitle(QStringLiteral("Abbild umwandeln"));
    m_ui->source->setText(QStringLiteral("Abbild: %1 (es bleibt, wie es ist; geschrieben wird "
                                         "eine neue Datei)")
                              .arg(calc::shownPath(path)));
    m_ui->conversionOptions->setVisible(converting);
    // Fields without a usable geometry: the image's own is the choice that can be written.
    const bool usable = fields.cylinders >= 1 && fields.heads >= 1 && fields.sectors >= 1;
    if (usable)
        m_ui->fieldPadOption->setText(m_ui->fieldPadOption->text()
                                      + QStringLiteral(" (%1)").arg(image::geometryText(fields)));
    else
        m_ui->imageFooterOption->setChecked(true);
    groupOptions();
    // A VHD is padded so that QEMU reads all of it; keeping the size is the choice named here.
    const bool vhd = image::openDisk(file).footer.has_value();
    m_ui->exactSizeOption->setVisible(converting || vhd);
    connect(m_ui->exactSizeOption, &QCheckBox::toggled, this, &MendBox::replan);
    connect(m_ui->writeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->changes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    replan();
    toolkit::fitIntoScreen(this, parent);
}

MendBox::~MendBox() = default;

void MendBox::groupOptions()
{
    const auto group = [this](std::initializer_list<std::pair<QAbstractButton *, int>> buttons) {
        auto *buttonGroup = new QButtonGroup(this);
        for (const auto &[button, id] : buttons)
            buttonGroup->addButton(button, id);
        connect(buttonGroup, &QButtonGroup::idClicked, this, &MendBox::replan);
        return buttonGroup;
    };
    m_formats = group({{m_ui->rawOption, int(image::ImageFormat::Raw)},
                       {m_ui->fixedOption, int(image::ImageFormat::VhdFixed)},
                       {m_ui->dynamicOption, int(image::ImageFormat::VhdDynamic)}});
    m_pads = group({{m_ui->noPadOption, int(image::PadTo::None)},
                    {m_ui->fieldPadOption, int(image::PadTo::FieldCylinders)},
                    {m_ui->recordedPadOption, int(image::PadTo::RecordedCylinders)}});
    m_footers = group({{m_ui->fieldFooterOption, int(image::FooterFrom::Fields)},
                       {m_ui->imageFooterOption, int(image::FooterFrom::Image)}});
}

image::ConvertRequest MendBox::request() const
{
    image::ConvertRequest request;
    request.format = image::ImageFormat(m_formats->checkedId());
    request.fields = m_fields;
    request.pad = image::PadTo(m_pads->checkedId());
    request.footer = image::FooterFrom(m_footers->checkedId());
    request.exactSize = m_ui->exactSizeOption->isChecked();
    return request;
}

void MendBox::replan()
{
    QStringList notes;
    if (m_task == Task::WriteGeometry) {
        m_mendPlan = image::planGeometry(m_file, m_fields, m_ui->exactSizeOption->isChecked());
        for (const image::MendRefusal &refusal : m_mendPlan.refusals)
            notes << image::mendRefusalSentence(refusal, m_mendPlan);
        notes << image::planNotes(m_mendPlan);
        showPlan(image::mendSummary(m_mendPlan), image::mendRows(m_mendPlan), notes,
                 m_mendPlan.writable());
        return;
    }
    m_convertPlan = image::planConversion(m_file, request());
    const bool vhd = m_convertPlan.request.format != image::ImageFormat::Raw;
    m_ui->footerGroup->setEnabled(vhd);
    m_ui->exactSizeOption->setEnabled(vhd);
    for (const image::ConvertRefusal &refusal : m_convertPlan.refusals)
        notes << image::conversionRefusalSentence(refusal);
    notes << image::planNotes(m_convertPlan);
    showPlan(image::conversionSummary(m_convertPlan), image::conversionRows(m_convertPlan), notes,
             m_convertPlan.writable());
}

void MendBox::showPlan(const QString &summary, const std::vector<image::PlanRow> &rows,
                       const QStringList &notes, bool writable)
{
    m_ui->summary->setText(summary);
    QTableWidget *table = m_ui->changes;
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const image::PlanRow &r = rows[std::size_t(row)];
        const QStringList cells{r.field, r.place, r.before, r.after};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    table->setColumnHidden(1, m_task == Task::Convert);
    table->resizeRowsToContents();
    m_ui->notes->setText(notes.join(QLatin1Char('\n')));
    m_ui->notes->setVisible(!notes.isEmpty());
    m_ui->writeButton->setEnabled(writable);
}
