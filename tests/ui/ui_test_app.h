#pragma once

#include "ui/guarded.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace brevanti::test {

// The one application object of the test program, on Qt's offscreen platform, with a working folder of its own so
// that no test reads or writes the user's preferences or library.
inline QApplication& UiApplication() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static const std::string data =
            (std::filesystem::temp_directory_path() / ("brevanti-ui-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        return new TBrevantiApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until the predicate holds or the time is up; sleeps while there is nothing to do.
inline bool PumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    UiApplication();
    QDeadlineTimer deadline(timeout.count());
    QTimer wake;
    wake.start(10);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        // Sleeps until an event comes; the timer above wakes it to look at the predicate again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace brevanti::test
