/*
 * Runs device detection over the air, end to end, from the Device Info tab. The simulator repeats
 * a 4BS teach-in from 05000001 every 900 ms, starting at 200 ms, and a rocker telegram from
 * FEF001A1 every 600 ms, starting at 300 ms. A twelve-device synthetic project, with device 5's
 * radio ID cleared, is opened with the simulator as its gateway. The tab's ExecDialog hook waits
 * for the detect dialog to enable OK and then clicks it. Each target gets the ID of its
 * transmitter, and typing a label then renames the device's tree node directly.
 */
#include "appcore/project_tree.h"
#include "model/json_file.h"
#include "model/model_test_util.h"
#include "model/synthetic_project.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "ui/detect_dialogs.h"
#include "ui/device_info_tab.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"
#include "ui/project_tree_widget.h"
#include "ui_test_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The whole road: transmitters of the simulator, the real serial line on a pty, the window's gateway, the dialog's
// own monitor, and "OK" storing the radio ID that the "Device Info" tab then shows.
TEST(DetectionOverTheAir, TeachButtonAndSwitchPressIdentifyDevicesOfAnOpenProjectAndTheLabelNamesTheNode) {
    UiApplication();
    SeededGuids guids;
    TempFolder folder;
    // The transmissions repeat, so each dialog hears one whichever moment it opens.
    TSimProcess sim(json{{"air",
                          {{{"kind", "4bsTeachIn"}, {"id", "05000001"}, {"atMs", 200}, {"everyMs", 900}},
                           {{"kind", "rocker"}, {"id", "FEF001A1"}, {"atMs", 300}, {"everyMs", 600}}}}});
    TMainWindowOptions options;
    options.ProjectFile = folder.File("site.bpf");
    std::string teachTarget, pressTarget;
    {
        TBrevantiProject project;
        TSyntheticProjectShape shape;
        shape.Devices = 12;
        BuildSyntheticProject(project, shape);
        // Two wall stations without a radio ID.
        teachTarget = project.Devices().Items(9).GetDeviceUID().ToString();
        pressTarget = project.Devices().Items(5).GetDeviceUID().ToString();
        project.Devices().Items(5).SetBaseRadioId(kNoRadioId);
        ASSERT_TRUE(WriteProjectToFile(project, options.ProjectFile));
    }
    ScriptedDialogs dialogs;
    options.Dialogs = &dialogs;
    options.PreferencesPath = folder.File("BrevantiPreferences.txt");
    options.LibraryPath = folder.File("NorvaleData.sdb");
    options.ListMachinePorts = false;
    options.Ports = {sim.GetGatewayPort()};
    TfrmBrevantiMain window(std::move(options));
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.Lamp()->IsLit(); }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return !window.Document().GetCurrentFileName().empty(); }, 2s));

    TDeviceInfoTab* tab = window.DeviceInfoTab();
    tab->ExecDialog = [](QDialog& shown) {
        auto& dialog = dynamic_cast<TDetectDialog&>(shown);
        dialog.show();
        // The dialog's title is attached to a time-out failure, so the message shows which
        // detection never enabled OK.
        EXPECT_TRUE(PumpUntil([&] { return dialog.btnOk()->isEnabled(); }, 8s)) << dialog.DialogTitle().toStdString();
        dialog.btnOk()->click();
        return dialog.result();
    };
    // Each tuple pairs a target device with a detection method and the simulator ID that method
    // should pick up.
    for (auto [target, method, id] : {std::tuple{teachTarget, TDeviceInfoTab::rimTeachButton, "05000001"},
                                      std::tuple{pressTarget, TDeviceInfoTab::rimSwitchPress, "FEF001A1"}}) {
        window.Tree()->SelectTreeViewItemByTagString(target);
        // Selecting the node in the project tree is what points the tab at that device.
        ASSERT_EQ(tab->DeviceUid(), target);
        tab->MethodButton(method)->click();
        tab->BeginButton(method)->click();
        EXPECT_EQ(tab->RadioIdLabel()->text().toStdString(), std::string("Radio ID:  ") + id);
    }
    // Storing the detected IDs marks the document modified, which the title shows with a leading
    // "*".
    EXPECT_TRUE(window.Document().IsModified());
    EXPECT_TRUE(window.windowTitle().startsWith("*"));

    // The label typed on the tab names the device's node at once, without a rebuild taking the focus away.
    tab->LabelEdit()->clear();
    QTest::keyClicks(tab->LabelEdit(), "East");
    const TDbDevice* device = window.Document().Project().Devices().DeviceByUID(*UidOfTag(pressTarget));
    ASSERT_NE(window.Tree()->currentItem(), nullptr);
    // The node text becomes the device description followed by the label in parentheses, here "
    // (East)".
    EXPECT_EQ(window.Tree()->currentItem()->text(0).toStdString(), device->GetDeviceDescription() + " (East)");
    EXPECT_EQ(device->GetLabeling(), "East");
    // The modified flag is cleared before closing, so the close meets no unsaved-changes question.
    window.Document().SetModified(false);
    window.close();
}

} // namespace
} // namespace brevanti
