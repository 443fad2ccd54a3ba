/*
 * Tests the database update command of the main window against a local library test server. The
 * fixture opens a main window whose preferences and library sit in a temporary folder, whose
 * dialogs are scripted and whose library endpoint is the server on 127.0.0.1. `UpdateDatabase`
 * does not return while its update window is up, so the tests act during the update from timers
 * that fire inside that call. One test lets the update succeed unattended; the other holds it
 * running, checks that nothing can close, then fails it and presses OK.
 */
#include "db/library_fetch.h"
#include "db/library_server.h"
#include "db/shipped_library.h"
#include "model/model_test_util.h"
#include "support/scripted_dialogs.h"
#include "ui/main_window.h"
#include "ui/update_window.h"
#include "ui_test_app.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

class UpdateDatabase : public ::testing::Test {
protected:
    UpdateDatabase() { UiApplication(); }

    // Builds a shown main window with the gateway off, so only the update talks to the network,
    // and with the library fetched from the test server's port.
    std::unique_ptr<TfrmBrevantiMain> Open(int port) {
        TMainWindowOptions options;
        options.Dialogs = &fDialogs;
        options.PreferencesPath = fFolder.File("prefs.txt");
        options.LibraryPath = fFolder.File("NorvaleData.sdb");
        options.StartGateway = false;
        options.LibraryEndpoint.Host = "127.0.0.1";
        options.LibraryEndpoint.Port = port;
        auto window = std::make_unique<TfrmBrevantiMain>(std::move(options));
        window->show();
        return window;
    }
    // Runs the command; while its modal window is up, calls `during` with it once it satisfies `ready`.
    void RunWithModal(TfrmBrevantiMain& window, const std::function<bool(TUpdateWindow&)>& ready,
                      const std::function<void(TUpdateWindow&)>& during) {
        // Guards against a second call: the timer keeps firing every 10 ms, also while `during`
        // pumps events itself.
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* update = window.findChild<TUpdateWindow*>();
            if (seen || update == nullptr || !update->isVisible() || !ready(*update))
                return;
            seen = true;
            during(*update);
        });
        poll.start(10);
        // The poll timer runs from inside this call, so `during` sees the live window before the
        // call returns.
        window.UpdateDatabase();
        // False here means the update window never became visible or never met `ready`.
        EXPECT_TRUE(seen);
    }

    TempFolder fFolder;
    ScriptedDialogs fDialogs;
};

TEST_F(UpdateDatabase, ASuccessfulUpdateClosesItsWindowByItself) {
    testing::LibraryTestServer server({200, std::string(ShippedLibraryDocument()), false});
    auto window = Open(server.Port());
    bool finished = false;
    // Only a safety net: if the window is still open after 15 s, it closes it so a failure cannot
    // hang the test.
    QTimer::singleShot(15000, [&] {
        if (auto* update = window->findChild<TUpdateWindow*>(); update && !finished)
            update->done(0); // never reached when the update works: keeps a failure from hanging the test
    });
    window->UpdateDatabase();
    finished = true;
    auto* update = window->findChild<TUpdateWindow*>();
    // The update window is gone by the time its run has returned.
    EXPECT_EQ(update, nullptr); // gone with its run
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(window->DatabaseConnected());
    EXPECT_FALSE(window->UpdateRunning());
}

TEST_F(UpdateDatabase, WhileItRunsNothingClosesAndAFailureOffersOk) {
    testing::LibraryTestServer server({500, "", true});
    auto window = Open(server.Port());
    RunWithModal(
        *window, [](TUpdateWindow& update) { return update.IsRunning(); },
        [&](TUpdateWindow& update) {
            EXPECT_EQ(update.windowTitle().toStdString(), "Update Brevanti Database");
            EXPECT_EQ(update.Status()->text().toStdString(), "This may take a few moments...");
            // Neither the update window nor the main window goes while the worker uses the library.
            update.reject();
            EXPECT_TRUE(update.isVisible());
            EXPECT_FALSE(window->close());
            EXPECT_TRUE(window->isVisible());
            // Stopping the server ends the pending request, so the worker finishes with a failure.
            server.Stop();
            EXPECT_TRUE(PumpUntil([&] { return !update.IsRunning(); }, 10s));
            EXPECT_TRUE(update.Status()->text().startsWith("Update failed"));
            auto* ok = update.findChild<QPushButton*>();
            ASSERT_NE(ok, nullptr);
            EXPECT_TRUE(ok->isVisible());
            // Clicking OK closes the window, which lets `UpdateDatabase` in `RunWithModal` return.
            ok->click();
        });
    EXPECT_FALSE(window->UpdateRunning());
    EXPECT_TRUE(window->DatabaseConnected()); // the old library stays in use
    EXPECT_TRUE(window->close());
}

} // namespace
} // namespace brevanti
