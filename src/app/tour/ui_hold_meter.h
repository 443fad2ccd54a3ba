#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Measures how long the UI thread is held: a 10 ms timer notes the longest gap between two of its ticks beyond its
// own interval. A gap is time in which no event (a click, a redraw) could have been handled.
class TUiHoldMeter {
public:
    TUiHoldMeter() {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(kTickMs);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            const qint64 now = fClock.elapsed();
            fWorst = std::max(fWorst, now - fLast - kTickMs);
            fLast = now;
        });
    }
    void Start() {
        fWorst = 0;
        fClock.start();
        fLast = 0;
        fTimer.start();
    }
    void Stop() { fTimer.stop(); }
    // The tour's own screenshots hold the thread too; they are not the window's doing.
    void Pause() { fTimer.stop(); }
    void Resume() {
        if (!fClock.isValid())
            return;
        fLast = fClock.elapsed();
        fTimer.start();
    }
    bool Running() const { return fTimer.isActive(); }
    // The worst hold in milliseconds since Start.
    qint64 WorstMs() const { return std::max<qint64>(fWorst, 0); }

private:
    static constexpr int kTickMs = 10;
    QTimer fTimer;
    QElapsedTimer fClock;
    qint64 fLast = 0;
    qint64 fWorst = 0;
};
