// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drive_box/drive_box.h"
#include "ui_drive_box.h"

#include "calc/drive_tables_report.h"
#include "ui/toolkit/report_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The source as HTML with its addresses as links a user can open.
QString linkedSource(const QString &source)
{
    static const QRegularExpression address(QStringLiteral("https?://[^\\s;)]+"));
    QString html;
    qsizetype at = 0;
    for (auto it = address.globalMatch(source); it.hasNext();) {
        const auto match = it.next();
        html += source.mid(at, match.capturedStart() - at).toHtmlEscaped();
        const QString url = match.captured().toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
        at = match.capturedEnd();
    }
    return html + source.mid(at).toHtmlEscaped();
}

} // namespace

DriveBox::DriveBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::DriveBox>())
    , m_folders(calc::driveTableFolders())
    , m_tables(calc::loadDriveTables(m_folders))
{
    m_ui->setupUi(this);
    prepareTable();
    connectControls();
    search();
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        resize(size().boundedTo(screen->availableGeometry().size() * 9 / 10));
}

DriveBox::~DriveBox() = default;

void DriveBox::prepareTable()
{
    QTableWidget *table = m_ui->table;
    const auto columns = calc::driveColumns();
    table->setColumnCount(int(columns.size()));
    toolkit::wrapHeaderLabels(table, {columns.begin(), columns.end()});
    // Each column is held to its own header's longest word (measureColumns),
    // not to the longest of all.
    const QFontMetrics metrics(table->horizontalHeader()->font());
    table->horizontalHeader()->setMinimumSectionSize(metrics.horizontalAdvance(u"MMM"_s));
    table->horizontalHeader()->setStretchLastSection(false);
    table->viewport()->installEventFilter(this);
}

// Each column's width for its widest cell or its header's longest word (the
// header wraps between words). Measured once after the table is filled:
// measured after each cell, a full table took seconds a key.
void DriveBox::measureColumns()
{
    QTableWidget *table = m_ui->table;
    QHeaderView *header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
                       + metrics.horizontalAdvance(u"MM"_s);
    const QAbstractItemView *view = table; // where sizeHintForColumn is public
    const auto columns = calc::driveColumns();
    m_natural.assign(columns.size(), 0);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        int word = 0;
        for (const QString &part : columns[column].split(u' '))
            word = std::max(word, metrics.horizontalAdvance(part));
        m_natural[column] = std::max(view->sizeHintForColumn(int(column)), word + margin);
    }
}

namespace {

// The columns that give way, in this order, when the table is narrower than
// all of them (at 2x on a small screen); the line below the table tells
// every one of them for the chosen row.
constexpr int GivingWay[]
    = {calc::DriveRemarksColumn, calc::DriveSourceColumn, calc::DriveLandingZoneColumn,
       calc::DrivePrecompColumn, calc::DriveStatedColumn, calc::DriveInterfaceColumn};

// Texts that may be cut short with "…" (whole in the tooltip and below the
// table); a number is always shown whole.
bool shortens(int column)
{
    return column == calc::DriveMakerColumn || column == calc::DriveNameColumn
           || column == calc::DriveRemarksColumn || column == calc::DriveSourceColumn;
}

} // namespace

// The table within its width, never scrolling sideways: the numbers whole,
// the texts shortened to a few letters at least, and what still does not fit
// left out (see GivingWay, width 0); the width left over widens the texts,
// the name first, then the remarks and the source half and half.
std::vector<int> DriveBox::columnWidths(int available) const
{
    const int fewLetters = QFontMetrics(m_ui->table->font()).horizontalAdvance(u"MMMMMMMM"_s);
    std::vector<int> width(m_natural.size());
    for (std::size_t column = 0; column < width.size(); ++column)
        width[column]
            = shortens(int(column)) ? std::min(m_natural[column], fewLetters) : m_natural[column];
    const auto used = [&] { return std::accumulate(width.begin(), width.end(), 0); };
    for (int column : GivingWay) {
        if (used() <= available)
            break;
        width[std::size_t(column)] = 0;
    }
    int rest = available - used();
    const auto widen = [&](int column, int most) {
        int &w = width[std::size_t(column)];
        const int more
            = w == 0 ? 0 : std::clamp(m_natural[std::size_t(column)] - w, 0, std::max(most, 0));
        w += more;
        rest -= more;
    };
    widen(calc::DriveNameColumn, rest);
    widen(calc::DriveMakerColumn, rest);
    widen(calc::DriveRemarksColumn, rest / 2);
    widen(calc::DriveSourceColumn, rest);
    widen(calc::DriveRemarksColumn, rest);
    // What is left (every text whole) goes to the rightmost text shown.
    for (int column : {calc::DriveSourceColumn, calc::DriveRemarksColumn, calc::DriveNameColumn}) {
        if (width[std::size_t(column)] > 0 && rest > 0) {
            width[std::size_t(column)] += rest;
            rest = 0;
        }
    }
    return width;
}

void DriveBox::layoutColumns()
{
    QTableWidget *table = m_ui->table;
    if (int(m_natural.size()) != table->columnCount())
        return; // not yet filled
    QHeaderView *header = table->horizontalHeader();
    const std::vector<int> width = columnWidths(table->viewport()->width());
    for (int column = 0; column < int(width.size()); ++column) {
        const int w = width[std::size_t(column)];
        header->setSectionHidden(column, w == 0);
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        if (w > 0)
            header->resizeSection(column, w);
    }
}

void DriveBox::connectControls()
{
    connect(m_ui->searchField, &QLineEdit::textChanged, this, &DriveBox::search);
    connect(m_ui->table, &QTableWidget::itemSelectionChanged, this, &DriveBox::showDetails);
    connect(m_ui->table, &QTableWidget::doubleClicked, this, &DriveBox::takeSelected);
    connect(m_ui->table, &QTableWidget::activated, this, &DriveBox::takeSelected);
    m_ui->searchField->installEventFilter(this);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &DriveBox::takeSelected);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Enter in the search field goes on to the table, where Enter takes the row;
// the columns follow the table's width.
bool DriveBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->table->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    const bool enter = event->type() == QEvent::KeyPress
                       && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                           || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    if (watched != m_ui->searchField || !enter)
        return QDialog::eventFilter(watched, event);
    if (m_ui->table->rowCount() > 0)
        m_ui->table->setFocus(Qt::TabFocusReason);
    return true;
}

void DriveBox::search()
{
    m_found = calc::findDrives(m_tables.rows, m_ui->searchField->text());
    const QString status = calc::driveSummary(m_tables, m_found.size(), m_folders);
    m_ui->status->setText(status);
    m_ui->searchField->setAccessibleDescription(status);
    fillTable();
}

void DriveBox::fillTable()
{
    QTableWidget *table = m_ui->table;
    table->clearContents();
    table->setRowCount(int(m_found.size()));
    for (int i = 0; i < int(m_found.size()); ++i) {
        const calc::DriveText text = calc::driveText(m_tables.rows, m_found[std::size_t(i)]);
        const auto texts = calc::cells(text);
        for (int column = 0; column < int(texts.size()); ++column) {
            auto *item = new QTableWidgetItem(texts[std::size_t(column)]);
            item->setToolTip(item->text());
            table->setItem(i, column, item);
        }
        table->item(i, calc::DriveCapacityColumn)->setToolTip(text.capacityBytes);
    }
    measureColumns();
    layoutColumns();
    // The first row is chosen: Enter always takes a row.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);
    showDetails();
}

void DriveBox::showDetails()
{
    const auto row = selectedRow();
    m_ui->applyButton->setEnabled(row.has_value());
    if (!row) {
        m_ui->details->clear();
        return;
    }
    const calc::DriveText text = calc::driveText(m_tables.rows, *row);
    QString html = QStringLiteral("<b>%1 %2</b>: %3. Quelle: %4")
                       .arg(text.maker.toHtmlEscaped(), text.name.toHtmlEscaped(),
                            calc::driveFacts(text).toHtmlEscaped(), linkedSource(text.source));
    if (!text.remarks.isEmpty())
        html += QStringLiteral("<br>") + text.remarks.toHtmlEscaped();
    m_ui->details->setText(html);
}

std::optional<std::size_t> DriveBox::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_ui->table->selectedRanges();
    if (ranges.isEmpty())
        return std::nullopt;
    const int row = ranges.front().topRow();
    if (row < 0 || row >= int(m_found.size()))
        return std::nullopt;
    return m_found[std::size_t(row)];
}

void DriveBox::takeSelected()
{
    if (const auto row = selectedRow()) {
        m_choice = m_tables.rows[*row].geometry;
        accept();
    }
}
