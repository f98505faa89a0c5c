// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mend_box/mend_box.h"
#include "ui_mend_box.h"

#include "calc/file_names.h"
#include "image/reports/image_report.h"
#include "image/reports/mend_report.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/options.h"
#include "ui/toolkit/report_table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>

MendBox::MendBox(Task task, const QString &path, const image::ByteSource &file,
                 const calc::WholeGeometry &fields, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::MendBox>())
    , m_task(task)
    , m_path(path)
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
    const bool usable = fields.cylinders >= 1 && fields.heads >= 1 && fields.sectors >= 1;
    if (usable)
        m_ui->fieldPadOption->setText(m_ui->fieldPadOption->text()
                                      + QStringLiteral(" (%1)").arg(image::geometryText(fields)));
    // Fields of another disk (or none): the image's own geometry is preselected.
    if (converting && !fitsTheDisk(fields, image::planConversion(file, located()).sourceDiskBytes))
        m_ui->imageFooterOption->setChecked(true);
    groupOptions();
    toolkit::tabToSelectedOptions(this);
    // A VHD is padded so that QEMU reads all of it; keeping the size is the choice named here.
    const bool vhd = image::openDisk(file).footer.has_value();
    m_ui->exactSizeOption->setVisible(converting || vhd);
    connect(m_ui->exactSizeOption, &QCheckBox::toggled, this, &MendBox::replan);
    connect(m_ui->writeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->changes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    toolkit::measureRowsAfterLayout(m_ui->changes);
    replan();
    toolkit::fitIntoScreen(this, parent);
    toolkit::keepHeightFitToRows(this, m_ui->changes); // every row of each plan in sight
}

MendBox::~MendBox() = default;

// The fields' geometry holds the disk within one cylinder of it.
bool MendBox::fitsTheDisk(const calc::WholeGeometry &fields, std::uint64_t diskBytes)
{
    const std::uint64_t cylinder = std::uint64_t(fields.heads) * fields.sectors * 512;
    const std::uint64_t bytes = fields.sectorCount() * 512;
    const std::uint64_t apart = bytes > diskBytes ? bytes - diskBytes : diskBytes - bytes;
    return fields.cylinders >= 1 && cylinder > 0 && apart < cylinder;
}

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

QString MendBox::withStep(const QString &sentence, const QString &step)
{
    return step.isEmpty() ? sentence : sentence + QLatin1Char(' ') + step;
}

// A request that finds the files the image's container names beside it.
image::ConvertRequest MendBox::located() const
{
    image::ConvertRequest request;
    request.beside = image::besideImage(m_path);
    request.fileName = QFileInfo(m_path).fileName();
    return request;
}

image::ConvertRequest MendBox::request() const
{
    image::ConvertRequest request = located();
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
        m_ui->fieldsUsed->setText(image::fieldsUsedSentence(m_mendPlan));
        for (const image::MendRefusal &refusal : m_mendPlan.refusals)
            notes << withStep(image::mendRefusalSentence(refusal, m_mendPlan),
                              image::mendStep(refusal));
        notes << image::planNotes(m_mendPlan);
        showPlan(image::mendSummary(m_mendPlan), image::mendRows(m_mendPlan), notes,
                 m_mendPlan.writable());
        return;
    }
    m_convertPlan = image::planConversion(m_file, request());
    const bool vhd = m_convertPlan.request.format != image::ImageFormat::Raw;
    m_ui->footerGroup->setEnabled(vhd);
    m_ui->exactSizeOption->setEnabled(vhd);
    m_ui->fieldsUsed->setText(image::fieldsUsedSentence(m_convertPlan));
    for (const image::ConvertRefusal &refusal : m_convertPlan.refusals)
        notes << withStep(image::conversionRefusalSentence(refusal),
                          image::conversionStep(refusal, m_convertPlan));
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
    // The plan's table, below the options, takes what the notes leave: the options stay put.
    m_ui->notes->setText(notes.join(QLatin1Char('\n')));
    m_ui->notes->setVisible(!notes.isEmpty());
    // Texts above the table that take another line take it from the rows: fit
    // again once laid out.
    if (isVisible())
        QMetaObject::invokeMethod(
            this, [this] { toolkit::fitHeightToRowsNow(this, m_ui->changes); },
            Qt::QueuedConnection);
    m_ui->writeButton->setEnabled(writable);
}
