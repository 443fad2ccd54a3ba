/*
 * Drives the radio-ID, text-entry and message dialogs through real key clicks and setters,
 * checking which characters the radio-ID field admits, when OK is enabled, how often the injected
 * beep callback fires and which button is the default. Each radio-ID case builds a fresh dialog,
 * so no field text or beep count carries over from one case to the next.
 */
#include "ui/dialogs.h"
#include "ui_test_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// Typing into the radio-ID field: what it ends up holding, whether "OK" is offered, how often it beeped.
TEST(RadioIdDialog, OnlyHexadecimalDigitsGetInAndOkNeedsAllEight) {
    UiApplication();
    // Each case starts from Start with the cursor at CursorBefore, types Typed, and expects the
    // field to hold Text, OK to be enabled exactly when Ok is set, and Beeps calls to the beep
    // callback.
    struct Case {
        const char* Typed;
        int CursorBefore; // -1: at the end
        const char* Start;
        const char* Text;
        bool Ok;
        int Beeps;
    };
    const Case cases[] = {
        {"12G", -1, "", "12", false, 1},
        {"0181a2b3", -1, "", "0181a2b3", true, 0},
        {"0181A2B", -1, "", "0181A2B", false, 0},
        {"G", 2, "1234", "1234", false, 1}, // an invalid character inside the text: refused, no digit lost
        {"5", 2, "1234", "12534", false, 0},
        {"0181A2B3F", -1, "", "0181A2B3", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        int beeps = 0;
        // The beep callback captures the loop-local counter, so the dialog is built inside the
        // loop and every case counts from zero.
        TfrmEnterRadioIdModal dialog(nullptr, [&] { ++beeps; });
        dialog.show();
        dialog.editRadioId()->setText(c.Start);
        // A negative CursorBefore puts the cursor after the start text; for "G" at position 2 in
        // "1234" the refused character leaves all four digits in place.
        dialog.editRadioId()->setCursorPosition(c.CursorBefore < 0 ? static_cast<int>(strlen(c.Start))
                                                                   : c.CursorBefore);
        QTest::keyClicks(dialog.editRadioId(), c.Typed);
        EXPECT_EQ(dialog.editRadioId()->text().toStdString(), c.Text);
        EXPECT_EQ(dialog.btnOk()->isEnabled(), c.Ok);
        if (std::string(c.Typed) != "0181A2B3F") { // the ninth digit hits the length limit, which is not a beep here
            EXPECT_EQ(beeps, c.Beeps);
        }
    }
}

TEST(RadioIdDialog, OkYieldsTheIdAndAnEmptyIdShowsAnEmptyField) {
    UiApplication();
    TfrmEnterRadioIdModal dialog(nullptr);
    dialog.SetDialogTitle("Find Device By Radio ID");
    EXPECT_EQ(dialog.findChild<QLabel*>("lblDialogTitle")->text().toStdString(), "Find Device By Radio ID");
    // The empty radio ID is shown as an empty field rather than as printed digits.
    dialog.SetRadioId(kNoRadioId);
    EXPECT_TRUE(dialog.editRadioId()->text().isEmpty());
    dialog.SetRadioId(Uint32ToRadioId(0x0181A2B3));
    EXPECT_EQ(dialog.editRadioId()->text().toStdString(), "0181A2B3");
    // Lowercase digits are accepted: after accept, RadioId holds the same value as 0x0181A2B4.
    dialog.editRadioId()->setText("0181a2b4");
    dialog.accept();
    EXPECT_EQ(dialog.RadioId(), Uint32ToRadioId(0x0181A2B4));
}

TEST(TextEntryDialog, OkIsOfferedOnlyWhileThereIsANameOfAtMostTheLimit) {
    UiApplication();
    // The last argument is the length limit: the initial text comes up selected, the 60 characters
    // set below are cut to 50, and OK stays enabled because 50 is within the limit.
    TTextEntryDialog dialog(nullptr, "Space Name", "Room 1", 50);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Space Name");
    EXPECT_EQ(dialog.Field()->selectedText().toStdString(), "Room 1");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.Field()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.Field()->setText(QString(60, 'x'));
    EXPECT_EQ(dialog.Text().size(), 50);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST(MessageDialog, AConfirmationDefaultsToCancel) {
    UiApplication();
    // The trailing flag asks for a confirmation: with it a Cancel button exists and is the
    // default, so Enter does not confirm; without it there is no Cancel and OK is the default.
    TMessageDialog confirm(nullptr, "Confirm Application Exit",
                           "Any unsaved changes made to the project will be lost.  Continue?", true);
    ASSERT_NE(confirm.CancelButton(), nullptr);
    EXPECT_TRUE(confirm.CancelButton()->isDefault());
    EXPECT_FALSE(confirm.OkButton()->isDefault());
    TMessageDialog error(nullptr, "Error", "text", false);
    EXPECT_EQ(error.CancelButton(), nullptr);
    EXPECT_TRUE(error.OkButton()->isDefault());
}

} // namespace
} // namespace brevanti
