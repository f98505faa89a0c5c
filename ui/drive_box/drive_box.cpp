// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drive_box/drive_box.h"
#include "ui_drive_box.h"

#include "calc/drive_tables_report.h"
#include "ui/toolkit/report_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>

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
    fitColumns(true);
}

// The columns fit their contents, and the long texts share the room the
// numbers leave, cut short in one line each (whole in the cell's tooltip and
// below the table). While the table fills they stay as they are: measured
// after each cell, a full table took seconds a key.
void DriveBox::fitColumns(bool fit)
{
    QHeaderView *header = m_ui->table->horizontalHeader();
    header->setSectionResizeMode(fit ? QHeaderView::ResizeToContents : QHeaderView::Fixed);
    if (!fit)
        return;
    header->setSectionResizeMode(10, QHeaderView::Stretch);
    header->setSectionResizeMode(11, QHeaderView::Stretch);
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

// Enter in the search field goes on to the table, where Enter takes the row.
bool DriveBox::eventFilter(QObject *watched, QEvent *event)
{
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
    fitColumns(false);
    table->clearContents();
    table->setRowCount(int(m_found.size()));
    for (int i = 0; i < int(m_found.size()); ++i) {
        const auto texts = calc::cells(calc::driveText(m_tables.rows, m_found[std::size_t(i)]));
        for (int column = 0; column < int(texts.size()); ++column) {
            auto *item = new QTableWidgetItem(texts[std::size_t(column)]);
            item->setToolTip(item->text());
            table->setItem(i, column, item);
        }
    }
    fitColumns(true);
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
    QString html = QStringLiteral("<b>%1 %2</b>: %3")
                       .arg(text.maker.toHtmlEscaped(), text.name.toHtmlEscaped(),
                            QStringLiteral("Quelle: ") + linkedSource(text.source));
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
