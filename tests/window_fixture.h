// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared helpers of the window tests: a start-up on the offscreen platform
// with the program's own application set-up, a watchdog that fails fast on an
// unexpected modal dialog, and a real answer to an expected message box.

#include "ui/main_window/main_window.h"
#include "ui/toolkit/application.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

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
