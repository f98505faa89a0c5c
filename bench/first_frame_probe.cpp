// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into a program for the start-up benchmark: when the program's first
// window (or the Nth window it shows, N from FIRST_FRAME_PROBE_WINDOW) has
// been exposed and painted, prints the monotonic clock in nanoseconds and the
// window's size ("12345 390x336") and ends the process at once, so that peak
// memory and counted instructions stop at that frame too. On Qt's core alone,
// so that the program's executable, which has no more, can carry it.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstFrameProbe : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()
            && !watched->property(Seen).toBool()) {
            // Marked on the window itself: a later window may take the place
            // in memory of one deleted before it.
            watched->setProperty(Seen, true);
            // The expose paints and flushes the window; report once it is handled.
            if (++m_windows == m_reportAt) {
                const int width = watched->property("width").toInt();
                const int height = watched->property("height").toInt();
                QTimer::singleShot(0, [width, height] { report(width, height); });
            }
        }
        return false;
    }

private:
    static void report(int width, int height)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld %dx%d\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    width, height);
        std::fflush(stdout);
        _exit(0);
    }

    static constexpr char Seen[] = "firstFrameProbeSeen";
    const int m_reportAt = std::max(1, qEnvironmentVariableIntValue("FIRST_FRAME_PROBE_WINDOW"));
    int m_windows = 0;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new FirstFrameProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
