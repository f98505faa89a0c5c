// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared helpers of the window tests: a start-up on the offscreen platform
// with the program's own application set-up, a watchdog that fails fast on an
// unexpected modal dialog, and a real answer to an expected message box.

#include "ui/main_window/main_window.h"
#include "ui/toolkit/application.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

namespace fixture {

// What a message box showed before it was answered.
struct SeenMessageBox
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString accessibleText;
};

// Watches for modal dialogs while a test runs. An expected message box is
// answered with a real key press on its focused button; any other dialog is
// recorded and closed, so that a test fails instead of hanging.
class DialogWatch : public QObject
{
public:
    DialogWatch()
    {
        m_timer.callOnTimeout(this, &DialogWatch::poll);
        m_timer.start(10);
    }

    // The next modal dialog must be a message box; answer it with key.
    void expectMessageBox(Qt::Key key = Qt::Key_Return)
    {
        m_expected = true;
        m_key = key;
        seen = {};
    }

    // The next modal dialog, whatever it is, goes to handler, which inspects
    // and closes it; a dialog the handler leaves open is closed after it and
    // fails the test.
    void expectDialog(std::function<void(QDialog *)> handler) { m_handler = std::move(handler); }

    SeenMessageBox seen;
    QString unexpected; // title of a dialog nobody asked for
    QString leftOpen;   // title of a dialog its handler did not close

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered)
            return;
        // A progress dialog asks nothing: the work behind it ends it, or its
        // test cancels it.
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (m_handler && dialog) {
            m_answered = modal;
            const auto handler = std::exchange(m_handler, nullptr);
            handler(dialog);
            if (m_answered && m_answered->isVisible()) {
                leftOpen = m_answered->windowTitle();
                m_answered->close();
            }
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!m_expected || !box) {
            unexpected = modal->windowTitle();
            modal->close();
            return;
        }
        m_expected = false;
        m_answered = modal;
        record(box);
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, m_key);
    }

    void record(QMessageBox *box)
    {
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text();
        if (auto *label = box->findChild<QWidget *>(QStringLiteral("qt_msgbox_label"))) {
            if (auto *accessible = QAccessible::queryAccessibleInterface(label))
                seen.accessibleText = accessible->text(QAccessible::Name);
        }
    }

    QTimer m_timer;
    std::function<void(QDialog *)> m_handler;
    bool m_expected = false;
    Qt::Key m_key = Qt::Key_Return;
    QPointer<QWidget> m_answered;
};

// A mouse click on widget that goes through the window system, as a user's
// does, so that a modal dialog blocks it. (QTest's widget clicks bypass modality.)
inline void clickAsUser(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

// A point on widget's own surface, not covered by a child, in widget's coordinates.
inline QPoint ownSurfacePoint(const QWidget *widget)
{
    const QRect inner = widget->rect().adjusted(3, 3, -3, -3);
    const QPoint centre = inner.center();
    for (int radius = 0; radius < inner.width() + inner.height(); radius += 2) {
        for (const QPoint offset :
             {QPoint(radius, 0), QPoint(-radius, 0), QPoint(0, radius), QPoint(0, -radius),
              QPoint(radius, radius), QPoint(-radius, -radius)}) {
            const QPoint p = centre + offset;
            if (inner.contains(p) && !widget->childAt(p))
                return p;
        }
    }
    return centre;
}

// The control called name in window; a missing one ends the test run.
template<typename T = QWidget>
T *child(const QWidget &window, const char *name)
{
    auto *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

inline QString nameOf(const QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

// Presses Tab (Shift+Tab when backwards) from the focused control of box
// until the focus is back there, and says what went wrong: a press that
// leaves the focus where it is (a table walking its cells), a cycle that
// never closes, a shown and enabled button or table the cycle never
// reaches. visited gets the controls in the order reached.
inline QString tabFaults(QWidget *box, bool backwards, QStringList *visited)
{
    QWidget *const start = QApplication::focusWidget();
    if (!start || start->window() != box)
        return QStringLiteral("no focus in the box");
    QList<QWidget *> reached{start};
    for (int press = 0; press < 1000; ++press) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *to = QApplication::focusWidget();
        const auto *label = qobject_cast<QLabel *>(from);
        const bool links
            = qobject_cast<QTextBrowser *>(from)
              || (label && label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
        if (to == from && reached.size() == 1 && !links)
            break; // the box's one control
        if (to == from && links)
            continue; // a page goes from link to link first, as a web page does
        if (to == from)
            return QStringLiteral("Tab stays in %1").arg(nameOf(from));
        if (to == start)
            break;
        if (reached.contains(to))
            return QStringLiteral("Tab circles without %1").arg(nameOf(start));
        reached << to;
    }
    for (QWidget *control : reached)
        *visited << nameOf(control);
    QStringList missed;
    const auto controls = box->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const bool wanted
            = qobject_cast<QPushButton *>(control) || qobject_cast<QAbstractItemView *>(control);
        if (wanted && control->isVisibleTo(box) && control->isEnabled()
            && control->focusPolicy() & Qt::TabFocus && !reached.contains(control))
            missed << nameOf(control);
    }
    return missed.isEmpty() ? QString() : QStringLiteral("never reached: ") + missed.join(u' ');
}

// Tab and Shift+Tab from the focused control of box: both close their
// cycle through every button and table, the one the other backwards.
inline QString tabCycleFaults(QWidget *box)
{
    QWidget *const start = QApplication::focusWidget();
    QStringList forward;
    QStringList backward;
    if (QString fault = tabFaults(box, false, &forward); !fault.isEmpty())
        return fault;
    if (QApplication::focusWidget() != start)
        return QStringLiteral("the cycle ends in %1").arg(nameOf(QApplication::focusWidget()));
    if (QString fault = tabFaults(box, true, &backward); !fault.isEmpty())
        return QStringLiteral("backwards: ") + fault;
    std::reverse(backward.begin() + 1, backward.end());
    if (forward != backward)
        return QStringLiteral("Tab: %1; Shift+Tab: %2")
            .arg(forward.join(u' '), backward.join(u' '));
    return {};
}

// Whether the screen is at least the 1280 × 1024 pixels the boxes' layout
// is checked on (Qt's plain offscreen screen has 800 × 600).
inline bool onLayoutScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    return pixels.width() >= 1280 && pixels.height() >= 1024;
}

// Whether every row of table is in sight once box has been laid out and
// shown, unless box is as tall as the screen lets it be (then it scrolls).
inline QString rowsOutOfSight(QWidget *box, const QTableView *table)
{
    if (!QTest::qWaitForWindowExposed(box))
        return QStringLiteral("not shown");
    QCoreApplication::processEvents(); // the layout after the rows' heights
    QCoreApplication::processEvents();
    const int screen = box->screen()->availableGeometry().height();
    if (box->frameGeometry().height() + 32 >= screen
        || table->viewport()->height() >= table->verticalHeader()->length())
        return {};
    return QStringLiteral("%1 of %2 px of rows in sight")
        .arg(table->viewport()->height())
        .arg(table->verticalHeader()->length());
}

// What is cut or scrolls sideways in box: a scroll area with a horizontal
// scroll bar, a wrapped label shorter than its lines, a table cell or
// column header whose text needs more room than it has (measured with the
// cell's font as the item view lays it out).
inline QString layoutFaults(const QWidget *box)
{
    QStringList faults;
    const auto areas = box->findChildren<QAbstractScrollArea *>();
    for (const QAbstractScrollArea *area : areas) {
        if (area->isVisibleTo(box) && area->horizontalScrollBar()->isVisible())
            faults << nameOf(area) + QStringLiteral(" scrolls sideways");
    }
    const auto labels = box->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->isVisibleTo(box) && label->wordWrap() && !label->text().isEmpty()
            && label->height() < label->heightForWidth(label->width()))
            faults << QStringLiteral("%1 cut: %2 of %3 px")
                          .arg(nameOf(label))
                          .arg(label->height())
                          .arg(label->heightForWidth(label->width()));
    }
    const auto tables = box->findChildren<QTableView *>();
    for (const QTableView *table : tables) {
        if (!table->isVisibleTo(box))
            continue;
        const int margin
            = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const QAbstractItemModel *model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                if (table->isColumnHidden(column) || table->isRowHidden(row))
                    continue;
                int width = 0;
                for (int c = column; c < column + table->columnSpan(row, column); ++c)
                    width += table->isColumnHidden(c) ? 0 : table->columnWidth(c);
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : table->font());
                const int flags = table->wordWrap() ? Qt::TextWordWrap : 0;
                const QRect needed
                    = metrics.boundingRect(QRect(0, 0, width - margin, 1 << 20), flags, text);
                if (needed.width() > width - margin || needed.height() > table->rowHeight(row))
                    faults << QStringLiteral("%1 row %2 column %3: %4×%5 in %6×%7 („%8“)")
                                  .arg(nameOf(table))
                                  .arg(row)
                                  .arg(column)
                                  .arg(needed.width())
                                  .arg(needed.height())
                                  .arg(width - margin)
                                  .arg(table->rowHeight(row))
                                  .arg(text.left(40));
                column += table->columnSpan(row, column) - 1;
            }
        }
        const QHeaderView *header = table->horizontalHeader();
        for (int column = 0; header->isVisible() && column < model->columnCount(); ++column) {
            const QString label = model->headerData(column, Qt::Horizontal).toString();
            const QFontMetrics metrics(header->font());
            const int room = header->sectionSize(column)
                             - 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
            if (!table->isColumnHidden(column)
                && metrics.boundingRect(QRect(0, 0, room, 1 << 20), 0, label).width() > room)
                faults << QStringLiteral("%1 header %2 cut").arg(nameOf(table), label);
        }
    }
    return faults.join(u'\n');
}

// Puts an environment variable back as it was (or unset) when the scope
// ends, also when an assertion leaves it early.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_value;
};

// The base of the test cases that drive a fresh main window: call
// openWindow() from init() and closeWindow() from cleanup().
class MainWindowCase : public QObject
{
protected:
    void openWindow()
    {
        QLocale::setDefault(QLocale::c());
        m_dialogs = std::make_unique<DialogWatch>();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // No dialog was left unanswered, and no window outlives the test.
    void closeWindow()
    {
        QVERIFY2(m_dialogs->unexpected.isNull(), qPrintable(m_dialogs->unexpected));
        QVERIFY2(m_dialogs->leftOpen.isNull(), qPrintable(m_dialogs->leftOpen));
        m_window.reset();
        m_dialogs.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return fixture::child<T>(*m_window, name);
    }

    // Real key presses into a field.
    void type(const char *field, const char *text)
    {
        QTest::keyClicks(child(field), QString::fromUtf8(text));
    }
    void typeGeometry(const char *cylinders, const char *heads, const char *sectors)
    {
        type("E_Cyl", cylinders);
        type("E_Hea", heads);
        type("E_Sec", sectors);
    }

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DialogWatch> m_dialogs;
};

} // namespace fixture

// A test main for window tests: the offscreen platform unless another one is
// chosen, and the program's fonts, translations and icon.
#define ORBEK_WINDOW_TEST_MAIN(TestClass) \
    int main(int argc, char *argv[]) \
    { \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv); \
        toolkit::prepareApplication(app); \
        TestClass test; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&test, argc, argv); \
    }
