// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/geometry_box/geometry_box.h"
#include "ui_geometry_box.h"

#include "calc/numbers.h"
#include "calc/size_geometries_report.h"
#include "ui/drive_box/drive_box.h"
#include "ui/toolkit/report_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>

GeometryBox::GeometryBox(std::optional<double> capacityBytes, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::GeometryBox>())
{
    m_ui->setupUi(this);
    prepareTable();
    prefill(capacityBytes);
    connectControls();
    recalculate();
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        resize(size().boundedTo(screen->availableGeometry().size() * 9 / 10));
    // Rows that grow with the size typed grow the box, within the screen.
    toolkit::keepHeightFitToRows(this, m_ui->table, toolkit::Refit::GrowOnly);
}

GeometryBox::~GeometryBox() = default;

void GeometryBox::prepareTable()
{
    QTableWidget *table = m_ui->table;
    const auto columns = calc::suggestionColumns();
    table->setColumnCount(int(columns.size()));
    toolkit::wrapHeaderLabels(table, {columns.begin(), columns.end()});
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    toolkit::measureRowsAfterLayout(table);
}

// The fields' capacity comes in bytes, and so its unit is chosen; an empty
// size has no unit until the user types or chooses one.
void GeometryBox::prefill(std::optional<double> capacityBytes)
{
    if (capacityBytes) {
        m_chosenUnit = calc::SizeUnit::Bytes;
        m_unitOfTheFields = true;
        m_ui->sizeField->setText(calc::numberToText(*capacityBytes));
    }
    showUnit(m_chosenUnit);
    m_ui->sizeField->selectAll();
}

void GeometryBox::connectControls()
{
    connect(m_ui->sizeField, &QLineEdit::textChanged, this, &GeometryBox::recalculate);
    connect(m_ui->unitChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            m_chosenUnit = calc::AllSizeUnits[std::size_t(index)];
            m_unitOfTheFields = false;
        }
        recalculate();
    });
    connect(m_ui->table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_ui->applyButton->setEnabled(selectedChoice().has_value()); });
    connect(m_ui->table, &QTableWidget::doubleClicked, this, &GeometryBox::takeSelected);
    connect(m_ui->table, &QTableWidget::activated, this, &GeometryBox::takeSelected);
    m_ui->sizeField->installEventFilter(this);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &GeometryBox::takeSelected);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->chooseDriveButton, &QPushButton::clicked, this, &GeometryBox::chooseDrive);
}

// The unit shown: typed with the number, else chosen.
calc::SizeUnit GeometryBox::unit() const
{
    const int index = std::max(0, m_ui->unitChoice->currentIndex());
    return calc::AllSizeUnits[std::size_t(index)];
}

// Enter in the size field goes on to the table, where Enter takes the row.
bool GeometryBox::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::KeyPress
                       && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                           || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    // Enter is swallowed even when the table is empty. Passed on, it would reach the dialog and
    // press its default button.
    if (watched != m_ui->sizeField || !enter)
        return QDialog::eventFilter(watched, event);
    if (m_ui->table->rowCount() > 0)
        m_ui->table->setFocus(Qt::TabFocusReason);
    return true;
}

// Shows the unit without choosing it; none shows the choice's request.
void GeometryBox::showUnit(std::optional<calc::SizeUnit> unit)
{
    const auto at = std::find(calc::AllSizeUnits.begin(), calc::AllSizeUnits.end(),
                              unit.value_or(calc::SizeUnit::Bytes));
    const QSignalBlocker quiet(m_ui->unitChoice);
    m_ui->unitChoice->setCurrentIndex(unit ? int(at - calc::AllSizeUnits.begin()) : -1);
}

void GeometryBox::recalculate()
{
    calc::SizeReading reading = calc::readSize(m_ui->sizeField->text(), m_chosenUnit);
    // The fields' bytes stand for their own number only: once the user has
    // typed a unit, a bare number needs one chosen by the user.
    if (reading.typedUnit && m_unitOfTheFields) {
        m_unitOfTheFields = false;
        m_chosenUnit.reset();
    }
    // The unit typed last counts, and the box shows it; without one, the chosen one.
    showUnit(reading.typedUnit ? reading.typedUnit : m_chosenUnit);
    m_size = reading.size;
    m_suggestions = m_size ? calc::suggest(*m_size) : std::vector<calc::Suggestion>();
    const QString status
        = m_size ? calc::sizeSummary(*m_size, unit()) : calc::problemText(reading.problem);
    m_ui->status->setText(status);
    m_ui->sizeField->setAccessibleDescription(status);
    fillTable();
}

void GeometryBox::fillTable()
{
    QTableWidget *table = m_ui->table;
    // Remembered before the rows change. Row 2 stays chosen while there are at least three rows;
    // with two, the choice falls back to row 0.
    const int selected = table->currentRow();
    const auto rows = calc::suggestionTexts(m_suggestions, unit());
    table->clearContents();
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const calc::SuggestionText &row = rows[std::size_t(i)];
        int column = 0;
        for (const QString &text :
             {row.rule, row.geometry, row.capacity, row.difference, row.limits})
            table->setItem(i, column++, new QTableWidgetItem(text));
    }
    table->resizeRowsToContents();
    // The first row is chosen unless another was: Enter always takes a row.
    table->setCurrentCell(selected >= 0 && selected < table->rowCount() ? selected : 0, 0);
    // Asked again here because the same row may stay selected while its suggestion has changed,
    // and then no selection signal comes.
    m_ui->applyButton->setEnabled(selectedChoice().has_value());
}

std::optional<GeometryBox::Choice> GeometryBox::selectedChoice() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_ui->table->selectedRanges();
    if (!m_size || ranges.isEmpty())
        return std::nullopt;
    const int row = ranges.front().topRow();
    // The table can report a selection while its rows are being replaced, after m_suggestions has
    // already changed, so the row is checked against the new list.
    if (row < 0 || row >= int(m_suggestions.size()))
        return std::nullopt;
    const calc::RuleGeometry &result = m_suggestions[std::size_t(row)].result;
    if (!result.geometry)
        return std::nullopt;
    // Here the listed geometry is not handed out; one is derived from the sector count instead,
    // and the flag tells the opener so.
    if (result.sizeInFooter)
        return Choice{calc::vhdGeometry(result.capacitySectors), true};
    return Choice{*result.geometry, false};
}

void GeometryBox::takeSelected()
{
    // A row that gives no choice leaves the box open.
    m_choice = selectedChoice();
    if (m_choice)
        accept();
}

// A named drive's geometry is taken as if it were a row of this box.
void GeometryBox::chooseDrive()
{
    DriveBox box(this);
    box.exec();
    if (const auto chosen = box.choice()) {
        m_choice = Choice{*chosen, false};
        accept();
    }
}
