// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/emulator_box/emulator_box.h"
#include "ui_emulator_box.h"

#include "calc/emulators_report.h"
#include "calc/file_names.h"
#include "image/emulator_check/emulator_check.h"
#include "image/reports/emulator_image_report.h"
#include "ui/image_box/image_files.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/report_table.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>

namespace {

// The lines as the table shows them: a break may follow a comma of an
// option's values, never the dash that begins an option ("-" "chs").
// Copied, the lines are as the emulator reads them.
QString shownLines(const QStringList &lines)
{
    static const QRegularExpression optionDashes(QStringLiteral("(^| )(-+)"));
    QStringList shown;
    for (QString line : lines) {
        line.replace(optionDashes, QStringLiteral("\\1\\2\u2060")); // a word joiner
        line.replace(u',', QStringLiteral(",\u200B"));              // a zero-width space
        shown << line;
    }
    return shown.join(u'\n');
}

constexpr int VerdictRole = Qt::UserRole + 1; // the verdict, where it stands under the lines

// The lines' cell, with the verdict under the lines in the table's own font
// where the box is too narrow for a column of verdicts.
class LinesCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString verdict = index.data(VerdictRole).toString();
        if (!verdict.isEmpty())
            size.rheight() += verdictRect(option, verdict).height();
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString verdict = index.data(VerdictRole).toString();
        if (verdict.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem whole = option; // the row's background under both
        initStyleOption(&whole, index);
        whole.text.clear();
        const QWidget *view = option.widget;
        view->style()->drawControl(QStyle::CE_ItemViewItem, &whole, painter, view);
        QStyleOptionViewItem lines = option;
        lines.rect.setHeight(QStyledItemDelegate::sizeHint(option, index).height());
        QStyledItemDelegate::paint(painter, lines, index);
        const QRect rect
            = verdictRect(option, verdict)
                  .translated(option.rect.left() + margin(option), lines.rect.bottom() + 1);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, verdict);
        painter->restore();
    }

private:
    static int margin(const QStyleOptionViewItem &option)
    {
        const QWidget *view = option.widget;
        return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    }
    static QRect verdictRect(const QStyleOptionViewItem &option, const QString &verdict)
    {
        const int width = option.rect.width() - 2 * margin(option);
        return QFontMetrics(option.font)
            .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, verdict);
    }
};

} // namespace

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
                                                 : calc::shownPath(imagePath));
    prepareTable();
    connectControls();
    fillTable();
    m_ui->table->setFocus();
    toolkit::fitIntoScreen(this, parent);
    toolkit::fitHeightToRows(this, m_ui->table); // no empty area below the rows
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
    toolkit::measureRowsAfterLayout(table);
    table->setItemDelegateForColumn(1, new LinesCell(table));
    table->viewport()->installEventFilter(this); // the lines' column follows its width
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
    const QFont fixed = toolkit::fixedPitchFont();
    table->clearContents();
    table->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const calc::EmulatorRow &row = m_rows[std::size_t(i)];
        table->setItem(i, 0, new QTableWidgetItem(calc::emulatorTitle(row.emulator)));
        auto *lines = new QTableWidgetItem(shownLines(row.linesToUse()));
        lines->setData(Qt::AccessibleTextRole, row.linesToUse().join(u'\n'));
        lines->setFont(fixed);
        table->setItem(i, 1, lines);
        table->setItem(i, 2, new QTableWidgetItem(verdictText(std::size_t(i))));
    }
    fitLinesColumn();
    placeVerdicts();
    table->setCurrentCell(std::min(selected, table->rowCount() - 1), 0);
}

// A cell wraps its text at blanks, after the commas of an option's list of
// values and at hyphens within words: the lines' column is as wide as their
// widest word, so that no option or path is cut, and as wide as the longest
// line where the box leaves room for the verdicts beside it.
void EmulatorBox::fitLinesColumn()
{
    constexpr int VerdictRoom = 360;
    const QFontMetrics metrics(toolkit::fixedPitchFont());
    int widestWord = 0;
    int widestLine = 0;
    for (const calc::EmulatorRow &row : m_rows) {
        for (const QString &line : shownLines(row.linesToUse()).split(u'\n')) {
            widestLine = std::max(widestLine, metrics.horizontalAdvance(line));
            for (const QString &word : line.split(QRegularExpression(QStringLiteral("[ \u200B]"))))
                widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
        }
    }
    QHeaderView *header = m_ui->table->horizontalHeader();
    const int margin = 2 * m_ui->table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const int left = m_ui->table->viewport()->width() - header->sectionSize(0) - margin;
    // Too narrow for a column of verdicts: they go under the lines (and come
    // back beside them with some room to spare, so that no width flips to and fro).
    constexpr int NarrowestVerdicts = 220;
    constexpr int Spare = 60;
    if (m_verdictsUnder
        != (left - widestWord < NarrowestVerdicts + (m_verdictsUnder ? Spare : 0))) {
        m_verdictsUnder = !m_verdictsUnder;
        header->setSectionResizeMode(1, m_verdictsUnder ? QHeaderView::Stretch
                                                        : QHeaderView::Interactive);
        m_ui->table->setColumnHidden(2, m_verdictsUnder);
        const auto columns = calc::emulatorColumns();
        m_ui->table->horizontalHeaderItem(1)->setText(
            m_verdictsUnder ? QStringLiteral("%1 und %2").arg(columns[1], columns[2]) : columns[1]);
        placeVerdicts();
    }
    if (m_verdictsUnder)
        return;
    header->resizeSection(1,
                          std::max(widestWord, std::min(widestLine, left - VerdictRoom)) + margin);
    // The verdicts take the rest: shown again in a box that opened narrow and
    // was widened, Qt left them their size of before (a scroll bar under Windows).
    header->resizeSection(2, std::max(0, m_ui->table->viewport()->width() - header->sectionSize(0)
                                             - header->sectionSize(1)));
}

// Each verdict in its column, or under its lines where the box is narrow.
void EmulatorBox::placeVerdicts()
{
    QTableWidget *table = m_ui->table;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *lines = table->item(row, 1);
        const QTableWidgetItem *verdict = table->item(row, 2);
        if (!lines || !verdict)
            continue;
        const QString read = m_rows[std::size_t(row)].linesToUse().join(u'\n');
        lines->setData(VerdictRole, m_verdictsUnder ? verdict->text() : QVariant());
        lines->setData(Qt::AccessibleTextRole,
                       m_verdictsUnder ? read + u'\n' + verdict->text() : read);
    }
    table->resizeRowsToContents();
}

bool EmulatorBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->table->viewport() && event->type() == QEvent::Resize)
        fitLinesColumn();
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
        m_ui->pathField->setText(calc::shownPath(path));
}

void EmulatorBox::copySelected()
{
    const QList<QTableWidgetSelectionRange> ranges = m_ui->table->selectedRanges();
    if (ranges.isEmpty())
        return;
    // With several ranges selected, the top row of the first one is copied.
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
    placeVerdicts();
}
