/*
 * Prints the nanosecond wall-clock time of the first paint event it sees, once, and may end the
 * event loop.
 */
#include "bench/FirstPaintWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

bool CFirstPaintWatch::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        if (!m_stay) {
            // The exit is queued, so the paint being filtered still reaches the window first.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
    }
    return false;
}
