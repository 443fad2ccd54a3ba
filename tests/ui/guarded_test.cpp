/*
 * Checks that exceptions thrown by commands given to RunCommand, and by an event handler during
 * delivery, reach the handler set with SetEscapedErrorHandler instead of leaving the event loop.
 */
#include "ui/guarded.h"
#include "ui_test_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brevanti {
namespace {

using namespace test;

// Throws only for QEvent::User, so every other event still reaches the base class.
class Throwing : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("from an event handler");
        return QObject::event(event);
    }
};

// Nothing that a command or an event handler throws leaves the event loop; the handler sees it.
TEST(GuardedRunner, ExceptionsFromCommandsAndEventHandlersReachTheHandlerOnly) {
    UiApplication();
    std::vector<std::string> seen;
    SetEscapedErrorHandler([&](std::exception_ptr error) {
        try {
            // Rethrowing recovers the message; anything not derived from std::exception, such as
            // the thrown int, is recorded as "unknown".
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen.push_back(e.what());
        } catch (...) {
            seen.push_back("unknown");
        }
    });
    RunCommand([] { throw std::runtime_error("from a command"); });
    RunCommand([] { throw 42; });
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    PumpUntil([&] { return seen.size() == 3; }, std::chrono::seconds(2));
    // Clearing the handler keeps later code from writing into this test's local vector.
    SetEscapedErrorHandler({});
    EXPECT_EQ(seen, (std::vector<std::string>{"from a command", "unknown", "from an event handler"}));
}

} // namespace
} // namespace brevanti
