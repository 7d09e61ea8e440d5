#pragma once

#include <QObject>

// Watches a window for its first paint: prints the wall-clock time of it (CLOCK_REALTIME,
// nanoseconds) on a line of its own and, unless told to stay, ends the program's event loop.
class CFirstPaintWatch final : public QObject {
public:
    explicit CFirstPaintWatch(bool stay = false) : m_stay(stay) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_stay;
    bool m_painted = false;
};
