#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace brevanti {

// Every action, slot, timer and posted task runs through here: an exception never leaves a slot (in Qt that is
// undefined behaviour). The handler the main window installs applies the gateway-lost rule; everything else is
// dropped, as the desktop event loop always dropped it.
using TEscapedErrorHandler = std::function<void(std::exception_ptr)>;
void SetEscapedErrorHandler(TEscapedErrorHandler handler);
void HandleEscapedError(std::exception_ptr error) noexcept;

template <typename F> void RunCommand(F&& command) noexcept {
    try {
        command();
    } catch (...) {
        HandleEscapedError(std::current_exception());
    }
}

// The backstop for whatever a Qt event handler of ours lets escape.
class TBrevantiApplication : public QApplication {
public:
    TBrevantiApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace brevanti
