// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/emulator_box/emulator_box.h"
#include "ui_emulator_box.h"

#include "calc/emulators_report.h"
#include "image/emulator_check/emulator_check.h"
#include "image/reports/emulator_image_report.h"
#include "ui/image_box/image_files.h"
#include "ui/toolkit/fit.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QThread>

EmulatorBox::EmulatorBox(const calc::WholeGeometry &geometry, const QString &imagePath,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::EmulatorBox>())
    , m_geometry(geometry)
{
    m_ui->setupUi(this);
    m_ui->geometry->setText(calc::geometrySummary(geometry));
    m_ui->pathField->setText(imagePath.isEmpty() ? image::placeholderImagePath(geometry)
                                                 : imagePath);
    prepareTable();
    connectControls();
    fillTable();
    m_ui->table->setFocus();
    toolkit::fitIntoScreen(this, parent);
}

// A check still running ends within its time bound; the box waits for it.
EmulatorBox::~EmulatorBox()
{
    if (m_checkThread)
        m_checkThread->wait();
}

void EmulatorBox::prepareTable()
{
    QTableWidget *table = m_ui->table;
    const auto columns = calc::emulatorColumns();
    table->setColumnCount(int(columns.size()));
    table->setHorizontalHeaderLabels({columns.begin(), columns.end()});
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Interactive); // as wide as its widest word
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // Wrapped cells take the height of their lines at the column's width.
    connect(header, &QHeaderView::sectionResized, table, &QTableView::resizeRowsToContents);
}

void EmulatorBox::connectControls()
{
    connect(m_ui->pathField, &QLineEdit::textChanged, this, &EmulatorBox::fillTable);
    connect(m_ui->browseButton, &QPushButton::clicked, this, &EmulatorBox::browse);
    connect(m_ui->copyButton, &QPushButton::clicked, this, &EmulatorBox::copySelected);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->checkButton, &QPushButton::clicked, this, &EmulatorBox::startCheck);
    connect(m_ui->table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_ui->copyButton->setEnabled(!m_ui->table->selectedRanges().isEmpty()); });
    // Ctrl+C in the table copies the row's lines, not the current cell's text.
    m_ui->table->installEventFilter(this);
}

// The image as the path names it: read when the file is there, else raw.
calc::EmulatorImage EmulatorBox::readImage()
{
    const image::EmulatorImageReading reading = image::readEmulatorImage(m_ui->pathField->text());
    m_ui->format->setText(reading.summary);
    m_ui->checkButton->setEnabled(!m_checkThread && reading.image.diskBytes.has_value());
    return reading.image;
}

void EmulatorBox::fillTable()
{
    m_image = readImage();
    m_checks.clear();
    m_rows = calc::emulatorRows(m_geometry, m_image);
    QTableWidget *table = m_ui->table;
    const int selected = std::max(0, table->currentRow());
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    table->clearContents();
    table->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const calc::EmulatorRow &row = m_rows[std::size_t(i)];
        table->setItem(i, 0, new QTableWidgetItem(calc::emulatorTitle(row.emulator)));
        auto *lines = new QTableWidgetItem(row.linesToUse().join(u'\n'));
        lines->setFont(fixed);
        table->setItem(i, 1, lines);
        table->setItem(i, 2, new QTableWidgetItem(verdictText(std::size_t(i))));
    }
    fitLinesColumn(fixed);
    table->resizeRowsToContents();
    table->setCurrentCell(std::min(selected, table->rowCount() - 1), 0);
}

// A cell wraps its text at blanks and hyphens only: the lines' column is as
// wide as their widest word, so that no option or path is cut, and as wide as
// the longest line where the box leaves room for the verdicts beside it.
void EmulatorBox::fitLinesColumn(const QFont &font)
{
    constexpr int VerdictRoom = 360;
    const QFontMetrics metrics(font);
    int widestWord = 0;
    int widestLine = 0;
    for (const calc::EmulatorRow &row : m_rows) {
        for (const QString &line : row.linesToUse()) {
            widestLine = std::max(widestLine, metrics.horizontalAdvance(line));
            for (const QString &word : line.split(u' '))
                widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
        }
    }
    QHeaderView *header = m_ui->table->horizontalHeader();
    const int room = width() - header->sectionSize(0) - VerdictRoom;
    const int margin = 2 * m_ui->table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    header->resizeSection(1, std::max(widestWord, std::min(widestLine, room)) + margin);
}

bool EmulatorBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void EmulatorBox::browse()
{
    const QString path = image_files::askImageToOpen(this);
    if (!path.isEmpty())
        m_ui->pathField->setText(path);
}

void EmulatorBox::copySelected()
{
    const QList<QTableWidgetSelectionRange> ranges = m_ui->table->selectedRanges();
    if (ranges.isEmpty())
        return;
    const int row = ranges.front().topRow();
    if (row >= 0 && row < int(m_rows.size()))
        QGuiApplication::clipboard()->setText(m_rows[std::size_t(row)].linesToUse().join(u'\n'));
}

// The verdict, and beside it what the check saw.
QString EmulatorBox::verdictText(std::size_t row) const
{
    QString text = calc::verdictSentence(m_rows[row]);
    for (const calc::GuestCheck &check : m_checks) {
        if (check.emulator == m_rows[row].emulator)
            text += QStringLiteral("\nGeprüft: ") + calc::checkSentence(check);
    }
    return text;
}

// Off the GUI thread: each emulator runs for seconds.
void EmulatorBox::startCheck()
{
    if (m_checkThread)
        return;
    m_ui->checkButton->setEnabled(false);
    m_ui->checkButton->setText(QStringLiteral("Wird geprüft …"));
    auto checks = std::make_shared<std::vector<calc::GuestCheck>>();
    const calc::WholeGeometry geometry = m_geometry;
    const calc::EmulatorImage image = m_image;
    m_checkThread = QThread::create(
        [checks, geometry, image] { *checks = image::checkEmulators(geometry, image); });
    connect(m_checkThread, &QThread::finished, this, [this, checks, image] {
        m_checkThread->deleteLater();
        m_checkThread = nullptr;
        m_ui->checkButton->setText(QStringLiteral("Im &Emulator prüfen"));
        m_ui->checkButton->setEnabled(m_image.diskBytes.has_value());
        if (image.path == m_image.path) {
            m_checks = *checks;
            showChecks();
        }
    });
    m_checkThread->start();
}

void EmulatorBox::showChecks()
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (QTableWidgetItem *item = m_ui->table->item(i, 2))
            item->setText(verdictText(std::size_t(i)));
    }
    m_ui->table->resizeRowsToContents();
}
