/*
 * Drives the settings tab through its real widgets and key and mouse events over a project
 * document holding one device, and checks what the tab lists, shows and stores. The fixture builds
 * two channels of settings from a table of shapes, records each setting's UID by name, then shows
 * the tab on the device. Tests select settings by name, type or click into the page's editors, and
 * call Apply or press Enter. They then read the stored value back through the document by UID,
 * along with the status from OnSettingApplied and the dialogs the scripted dialogs record. A
 * separate test paints a check box with the application style in both theme palettes and checks
 * the contrast of its edge.
 */
#include "appcore/ui_texts.h"
#include "appcore/user_preferences.h"
#include "model/model_test_util.h"
#include "model/project_devices.h"
#include "model/project_document.h"
#include "support/scripted_dialogs.h"
#include "ui/settings_tab.h"
#include "ui/theme.h"
#include "ui_test_app.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;

// One row of the fixture's settings table. Min, Max, Default and Value are in the stored units
// (kelvin and lux for the first channel), not the shown ones, and Value may differ from Default on
// purpose.
struct TShape {
    const char* Name;
    TDbParamTypeOptions Type;
    double Min, Max, Default, Value;
    int Decimals = 0;
    const char* Units = "";
    TDbUserLevel Level = TDbUserLevel::ulvBasic;
};

// One device of two channels whose settings cover every editor page.
class SettingsTab : public ::testing::Test {
protected:
    SettingsTab() {
        auto device = std::make_unique<TDbDevice>();
        device->SetDeviceUID(TGuid::NewGuid());
        // The first channel feeds the numeric pages and the second the boolean, enumerated and
        // group-mask pages. Mode (3 vs 2), Groups (5 vs 0) and Broken groups store values other
        // than their defaults, and Broken groups holds 0x1000000, one bit past the 24 a mask page
        // shows.
        const std::vector<std::vector<TShape>> channels = {
            {{"Setpoint", TDbParamTypeOptions::ptoTemperature, 273.15, 313.15, 293.15, 293.15, 1},
             {"Threshold", TDbParamTypeOptions::ptoIlluminance, 10, 2000, 500, 500, 1, "lx"},
             {"Expert delay", TDbParamTypeOptions::ptoTime, 0, 60, 5, 5, 0, "s", TDbUserLevel::ulvIntermediate}},
            {{"Enabled", TDbParamTypeOptions::ptoBoolean, 0, 1, 1, 1},
             {"Mode", TDbParamTypeOptions::ptoEnumeration, 0, 3, 2, 3},
             {"Groups", TDbParamTypeOptions::ptoNvxGroupMask, 0, 0xFFFFFF, 0, 5},
             {"Broken groups", TDbParamTypeOptions::ptoNvxGroupMask, 0, 0xFFFFFF, 0, 0x1000000}},
        };
        for (size_t c = 0; c < channels.size(); ++c) {
            auto channel = std::make_unique<TProjectDeviceChannel>();
            channel->Channel().SetDeviceChannelName("Channel " + std::to_string(c));
            for (const TShape& shape : channels[c]) {
                auto setting = std::make_unique<TProjectDeviceSetting>();
                setting->ParameterDefn().SetParameterName(shape.Name);
                setting->ParameterDefn().SetDescription(std::string("About ") + shape.Name);
                setting->ParameterDefn().SetParameterTypeId(static_cast<int32_t>(shape.Type));
                setting->ParameterDefn().SetUserLevel(shape.Level);
                // Every setting gets the same four enumerations, but the next line maps only keys
                // 0 to 2 for this instance, so Mode's stored 3 has no entry the combo can show.
                setting->ParameterDefn().Enumerations() = {{0, "Off"}, {1, "On"}, {2, "Auto"}, {3, "Service"}};
                setting->ParameterInstance().EnumerationMapFromString("0:0;1:1;2:2");
                setting->ParameterInstance().SetParameterMin(shape.Min);
                setting->ParameterInstance().SetParameterMax(shape.Max);
                setting->ParameterInstance().SetParameterDefault(shape.Default);
                setting->ParameterInstance().SetParamDecimalPlaces(shape.Decimals);
                setting->ParameterType().SetUnitsAbbreviation(shape.Units);
                setting->SetValue(shape.Value);
                // Names in the table are unique, so this map gives each setting's UID string to
                // Setting() and Select().
                fUids[shape.Name] = setting->GetUID().ToString();
                channel->Settings().Add(std::move(setting));
            }
            device->Channels().Add(std::move(channel));
        }
        fDeviceUid = device->GetDeviceUID().ToString();
        fDocument.Project().Devices().Add(std::move(device));
        // Keeps the latest status text, so a test can check that Apply saved or, when the text is
        // empty, that nothing was written.
        fTab.OnSettingApplied = [this](const std::string& status) { fStatus = status; };
        // The tab is shown at a fixed size so item rectangles and simulated key and mouse events
        // land on laid-out widgets.
        fTab.resize(900, 500);
        fTab.show();
        fTab.ShowDevice(fDeviceUid);
    }

    // Looks the setting up through the document by UID on each call, so it sees what Apply wrote;
    // .at throws for an unknown name and the result is dereferenced unchecked.
    TProjectDeviceSetting& Setting(const char* name) {
        return *fDocument.Project().Devices().SettingByUID(*TGuid::TryParse(fUids.at(name)));
    }
    // Lists the visible rows in order and prefixes "*" to bold ones, so a single vector comparison
    // checks filtering, order and the non-default marking.
    std::vector<std::string> ListTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < fTab.List()->count(); ++i)
            if (!fTab.List()->item(i)->isHidden())
                texts.push_back((fTab.List()->item(i)->font().bold() ? "*" : "") +
                                fTab.List()->item(i)->text().toStdString());
        return texts;
    }
    // An ASSERT inside a void helper only leaves this helper on failure, not the calling test.
    void Select(const char* name) { ASSERT_TRUE(fTab.SelectSetting(fUids.at(name))) << name; }

    // Declared first so UiApplication() runs before any widget member; members are built in
    // declaration order, which also builds fDocument and fPreferences before fTab, which takes
    // them.
    struct TApplicationFirst {
        TApplicationFirst() { UiApplication(); }
    } fApplication;
    SeededGuids fGuids;
    ScriptedDialogs fDialogs;
    TProjectDocument fDocument{fDialogs};
    TBrevantiUserPreferences fPreferences;
    TSettingsTab fTab{fDocument, fDialogs, fPreferences};
    std::map<std::string, std::string> fUids;
    std::string fDeviceUid;
    std::string fStatus;
};

// At basic level Expert delay is hidden and the rows come in name order within each channel; only
// the three settings off their defaults are bold.
TEST_F(SettingsTab, TheListFollowsTheLevelTheSearchAndShowsNonDefaultValuesInBold) {
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Channel 0", "Setpoint", "Threshold", "Channel 1",
                                                     "*Broken groups", "Enabled", "*Groups", "*Mode"}));
    fPreferences.UserLevel = TDbUserLevel::ulvIntermediate;
    fTab.Refill();
    EXPECT_EQ(ListTexts()[1], "Expert delay");
    // Searching "grou" keeps only matching settings and their channel's row; Channel 0 drops out
    // because none of its settings match.
    QTest::keyClicks(fTab.SearchBox(), "grou");
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Channel 1", "*Broken groups", "*Groups"}));
    // Showing the device again clears the search and leaves no setting selected.
    fTab.ShowDevice(fDeviceUid);
    EXPECT_TRUE(fTab.SearchBox()->text().isEmpty());
    EXPECT_EQ(fTab.CurrentPage(), TSettingPage::spNone);
}

// Setpoint is stored in kelvin: 293.15 K shows as 68 F, or as 20 C with metric on.
TEST_F(SettingsTab, NumbersShowInTheChosenUnitsKeepTheirValueAndTheShownBoundsApply) {
    Select("Setpoint");
    ASSERT_EQ(fTab.CurrentPage(), TSettingPage::spNumber);
    EXPECT_EQ(fTab.NumberDefault()->text(), "68 F");
    EXPECT_EQ(fTab.NumberUnit()->text(), "F");
    EXPECT_EQ(fTab.DescriptionBox()->toPlainText(), "About Setpoint");
    fPreferences.UseMetric = true;
    fTab.RedrawSelected();
    EXPECT_EQ(fTab.NumberDefault()->text(), "20 C");
    fPreferences.UseMetric = false;
    fTab.RedrawSelected();

    // Apply without an edit keeps the value exactly: the field shows one decimal, the value has more.
    Setting("Setpoint").SetValue(293.2049);
    fTab.RedrawSelected();
    EXPECT_EQ(fTab.NumberEdit()->text(), "68.1");
    fTab.Apply();
    EXPECT_EQ(Setting("Setpoint").GetValue(), 293.2049);
    EXPECT_EQ(fStatus, texts::kSettingSavedStatus);
    EXPECT_TRUE(fDocument.IsModified());

    // Typing and Enter applies; 68 F is the default again, so the bold goes.
    fTab.NumberEdit()->setFocus();
    fTab.NumberEdit()->selectAll();
    // 68 F converts back to 293.15 K, the default, so the row loses its "*".
    QTest::keyClicks(fTab.NumberEdit(), "68");
    QTest::keyClick(fTab.NumberEdit(), Qt::Key_Return);
    EXPECT_NEAR(Setting("Setpoint").GetValue(), 293.15, 1e-9);
    EXPECT_EQ(ListTexts()[1], "Setpoint");

    // Escape puts the stored value back into the field.
    fTab.NumberEdit()->selectAll();
    QTest::keyClicks(fTab.NumberEdit(), "70");
    // Escape refills the text from the stored 293.15 K, shown with one decimal as "68.0".
    QTest::keyClick(fTab.NumberEdit(), Qt::Key_Escape);
    EXPECT_EQ(fTab.NumberEdit()->text(), "68.0");

    // The shown minimum in foot-candles is accepted and stores the minimum itself.
    Select("Threshold");
    // The minimum of 10 lx is about 0.93 fc, shown as "0.9 fc"; the button must store 10 itself,
    // because 0.9 fc would fall below the minimum.
    EXPECT_EQ(fTab.NumberMinimum()->text(), "0.9 fc");
    fTab.UseMinimumButton()->click();
    fTab.Apply();
    EXPECT_EQ(Setting("Threshold").GetValue(), 10);
    EXPECT_EQ(ListTexts()[2], "*Threshold");

    // An untouched field keeps the stored value also where its rounded text is a bound or lies past one (the value
    // may come from a file or an older library), by Apply and by Enter alike.
    fPreferences.UseMetric = true;
    // With metric on and one decimal shown, 1999.96 and 2000.04 both read "2000.0", the maximum,
    // 2000.3 reads past it, and 9.97 reads "10.0", the minimum.
    for (const double stored : {1999.96, 2000.04, 2000.3, 9.97}) {
        for (const bool enter : {false, true}) {
            fDialogs.Shown.clear();
            Setting("Threshold").SetValue(stored);
            fTab.RedrawSelected();
            if (enter) {
                fTab.NumberEdit()->setFocus();
                QTest::keyClick(fTab.NumberEdit(), Qt::Key_Return);
            } else {
                fTab.Apply();
            }
            EXPECT_EQ(Setting("Threshold").GetValue(), stored) << stored << (enter ? " Enter" : " Apply");
            EXPECT_TRUE(fDialogs.Shown.empty()) << stored;
        }
    }
    // Once edited, the entry goes through the range check as typed.
    fTab.NumberEdit()->selectAll();
    // "2000.0" typed is exactly the maximum and is accepted as 2000.
    QTest::keyClicks(fTab.NumberEdit(), "2000.0");
    fTab.Apply();
    EXPECT_EQ(Setting("Threshold").GetValue(), 2000);
    fTab.UseMinimumButton()->click();
    fTab.Apply();
    EXPECT_EQ(Setting("Threshold").GetValue(), 10);
    fPreferences.UseMetric = false;
    fTab.RedrawSelected();

    // Out of range or not a number: the exact dialog, the value stays.
    for (const char* entry : {"0.8", "186", "-"}) {
        fDialogs.Shown.clear();
        fTab.NumberEdit()->selectAll();
        QTest::keyClicks(fTab.NumberEdit(), entry);
        fTab.Apply();
        EXPECT_EQ(fDialogs.Shown,
                  (std::vector<std::string>{"error: Invalid Setting Value / The numeric setting entered is invalid"}))
            << entry;
        EXPECT_EQ(Setting("Threshold").GetValue(), 10) << entry;
    }
}

TEST_F(SettingsTab, BooleanEnumeratedAndGroupMaskPagesStoreWhatTheyShow) {
    Select("Enabled");
    ASSERT_EQ(fTab.CurrentPage(), TSettingPage::spBoolean);
    EXPECT_EQ(fTab.BooleanDefault()->text(), "True");
    EXPECT_TRUE(fTab.TrueButton()->isChecked());
    // Checking False alone writes nothing; Enter on the button applies it and stores 0.
    fTab.FalseButton()->setChecked(true);
    QTest::keyClick(fTab.FalseButton(), Qt::Key_Enter);
    EXPECT_EQ(Setting("Enabled").GetValue(), 0);

    // Key 3 is not supported by this device type: nothing is selected and Apply stores nothing.
    Select("Mode");
    ASSERT_EQ(fTab.CurrentPage(), TSettingPage::spEnumerated);
    // The combo holds only the three mapped keys, and index -1 shows that the stored 3 is not
    // among them; Apply then leaves 3 in place.
    EXPECT_EQ(fTab.EnumCombo()->count(), 3);
    EXPECT_EQ(fTab.EnumCombo()->currentIndex(), -1);
    EXPECT_EQ(fTab.EnumDefault()->text(), "Auto");
    fTab.Apply();
    EXPECT_EQ(Setting("Mode").GetValue(), 3);
    // Key 2 equals the default, so Mode, row 7 of the list, is no longer bold.
    fTab.EnumCombo()->setCurrentIndex(2);
    fTab.Apply();
    EXPECT_EQ(Setting("Mode").GetValue(), 2);
    EXPECT_EQ(ListTexts()[7], "Mode");

    Select("Groups");
    ASSERT_EQ(fTab.CurrentPage(), TSettingPage::spGroupMask);
    QListWidget* mask = fTab.GroupMaskList();
    // One entry per bit; the stored 5 is bits 0 and 2, so entries 0 and 2 start checked.
    ASSERT_EQ(mask->count(), 24);
    EXPECT_EQ(mask->item(23)->text(), "Group 24 Affected");
    EXPECT_EQ(mask->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(mask->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(mask->item(2)->checkState(), Qt::Checked);
    // A click anywhere on an entry toggles it, the box included (once), and so does Space.
    auto clickAt = [&](int row, int x) {
        const QRect rect = mask->visualItemRect(mask->item(row));
        QTest::mouseClick(mask->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + x, rect.center().y()));
    };
    clickAt(1, mask->visualItemRect(mask->item(1)).width() - 10);
    EXPECT_EQ(mask->item(1)->checkState(), Qt::Checked);
    clickAt(1, mask->visualItemRect(mask->item(1)).width() / 2);
    EXPECT_EQ(mask->item(1)->checkState(), Qt::Unchecked);
    clickAt(1, 10);
    EXPECT_EQ(mask->item(1)->checkState(), Qt::Checked);
    mask->setFocus();
    mask->setCurrentRow(3);
    QTest::keyClick(mask, Qt::Key_Space);
    EXPECT_EQ(mask->item(3)->checkState(), Qt::Checked);
    QTest::keyClick(mask, Qt::Key_Space);
    EXPECT_EQ(mask->item(3)->checkState(), Qt::Unchecked);
    clickAt(1, 10);
    EXPECT_EQ(Setting("Groups").GetValue(), 5) << "nothing is stored before Apply";

    // A mask that does not fit 24 bits cannot be edited, and Apply never writes the ticks shown before into it.
    Select("Broken groups");
    // 0x1000000 needs a 25th bit, so no editor page opens and only the description shows; Apply
    // must not write the ticks left over from Groups.
    EXPECT_EQ(fTab.CurrentPage(), TSettingPage::spNone);
    EXPECT_EQ(fTab.DescriptionBox()->toPlainText(), "About Broken groups");
    fTab.Apply();
    EXPECT_EQ(Setting("Broken groups").GetValue(), 0x1000000);

    Select("Groups");
    // Finds the select-all button by its text; Apply then stores all 24 bits, 0xFFFFFF.
    for (auto* button : fTab.findChildren<QPushButton*>())
        if (button->text() == texts::kSelectAll)
            button->click();
    fTab.Apply();
    EXPECT_EQ(Setting("Groups").GetValue(), 0xFFFFFF);
}

// For the light and then the dark palette, paints an enabled, unchecked indicator onto the Base
// colour and samples the indicator's left edge at mid height.
TEST(Theme, CheckBoxesHaveAVisibleEdgeInEitherTheme) {
    UiApplication();
    std::unique_ptr<QStyle> style(NewApplicationStyle());
    for (const bool dark : {false, true}) {
        const QPalette palette = ThemePalette(dark);
        QStyleOptionButton option;
        option.palette = palette;
        option.state = QStyle::State_Enabled | QStyle::State_Off;
        option.rect = QRect(2, 2, style->pixelMetric(QStyle::PM_IndicatorWidth),
                            style->pixelMetric(QStyle::PM_IndicatorHeight));
        QImage image(option.rect.width() + 4, option.rect.height() + 4, QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Base));
        {
            QPainter painter(&image);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
        }
        // The left edge at mid height against the list behind it.
        const int edge = QColor(image.pixel(option.rect.left(), option.rect.center().y())).lightness();
        const int base = palette.color(QPalette::Base).lightness();
        // The edge pixel's lightness must differ from Base by at least 40 on the 0 to 255 scale.
        EXPECT_GE(std::abs(edge - base), 40) << (dark ? "dark" : "light");
    }
}

TEST_F(SettingsTab, ASettingWhoseDeviceIsGoneIsNeverWritten) {
    Select("Enabled");
    fTab.FalseButton()->setChecked(true);
    // Removing the devices leaves the tab holding a setting that no longer exists; Apply must
    // neither write nor report, and Refill must list nothing.
    fDocument.Project().Devices().ClearDevices();
    fStatus.clear();
    fTab.Apply();
    EXPECT_TRUE(fStatus.empty());
    fTab.Refill();
    EXPECT_EQ(fTab.List()->count(), 0);
}

} // namespace
} // namespace brevanti
