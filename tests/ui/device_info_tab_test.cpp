#include "appcore/appcore_fixture.h"
#include "appcore/project_commands.h"
#include "appcore/ui_texts.h"
#include "db/dm_brevanti.h"
#include "db/shipped_library.h"
#include "gateway/enocean_serial_interface_client.h"
#include "gateway/message_router.h"
#include "gateway/packet_queue.h"
#include "model/project_document.h"
#include "radio/radio_test_packets.h"
#include "support/manual_clock.h"
#include "support/scripted_dialogs.h"
#include "ui/detect_dialogs.h"
#include "ui/device_info_tab.h"
#include "ui/qt_ui_dispatcher.h"
#include "ui_test_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string kDuplicate = "error: Duplicate Radio ID / The radio ID entered is already assigned to another device";

// The air as the detection dialogs hear it: a router on its own queue, fed on the UI thread the way the gateway's
// receive path feeds it; notifications reach the dialogs through the Qt dispatcher.
struct TAir {
    TAir() : Router(TEnOceanMessageRouter::Create(Inbound, Ui, {})) {}
    ~TAir() { Router->Shutdown(); }

    // Delivers a telegram and waits until the dialog has read its queue.
    void Hear(TDetectDialog& dialog, const char* telegram) {
        Router->ProcessPacketForMessages(*testing::RadioPacket(telegram));
        EXPECT_TRUE(PumpUntil([&] { return dialog.MessageMonitor().GetMessages().Count() == 0; }, 2s)) << telegram;
    }

    bool AppReady = (UiApplication(), true);
    TQtUiDispatcher Ui;
    TPacketQueue Inbound;
    std::shared_ptr<TEnOceanMessageRouter> Router;
};

// A small site: a controller, a wall station (a rocker switch) and an occupancy sensor without radio IDs, and a
// second wall station that already has 01000002.
class DeviceInfo : public ::testing::Test {
protected:
    DeviceInfo() {
        UiApplication();
        TBrevantiProject& project = fDocument.Project();
        BuildSmallSite(project);
        const TPhysicalSpace& space = SpaceAt(project, 0);
        fController = &PlaceDevice(project, space, 0, "Controller");
        fStation = &PlaceDevice(project, space, 1, "Station");
        fSensor = &PlaceDevice(project, space, 2, "Sensor");
        fOther = &PlaceDevice(project, space, 1, "Other station", 0x01000002);
    }

    static std::string Tag(const TDbDevice* device) { return device->GetDeviceUID().ToString(); }
    static std::string Feedback(TDetectDialog& dialog) { return dialog.memoFeedback()->toPlainText().toStdString(); }

    SeededGuids fGuids;
    ScriptedDialogs fDialogs;
    TProjectDocument fDocument{fDialogs};
    TProjectCommands fCommands{fDocument, fDialogs};
    TDbDevice* fController;
    TDbDevice* fStation;
    TDbDevice* fSensor;
    TDbDevice* fOther;
};

TEST_F(DeviceInfo, TheTabShowsWhatTheDeviceIsAndStoresItsLabelAsItIsTyped) {
    TempFolder folder;
    TdmBrevanti library(folder.File("NorvaleData.sdb"));
    ASSERT_TRUE(PrepareDeviceLibrary(library).NoError);
    TDbDeviceImages images;
    ASSERT_TRUE(library.DeviceImagesRead(images).NoError);
    ASSERT_GT(images.Count(), 0);
    fController->DeviceType().SetDeviceImageUID(images.Items(0).GetUID());

    TDeviceInfoTab tab(fDocument, fCommands, fDialogs, [&] { return &library; });
    std::vector<std::pair<std::string, std::string>> nodeTexts;
    int changes = 0;
    tab.OnLabelChanged = [&](const std::string& uid, const std::string& text) { nodeTexts.emplace_back(uid, text); };
    tab.OnChanged = [&] { ++changes; };
    tab.show();
    tab.ShowDevice(Tag(fController));
    const TDbDeviceType& type = fController->DeviceType();
    EXPECT_EQ(tab.DeviceTypeLabel()->text().toStdString(), "Device Type: " + type.GetDeviceTypeName());
    EXPECT_EQ(tab.FirmwareLabel()->text().toStdString(), "Firmware: " + type.GetFirmwareName());
    EXPECT_EQ(tab.VersionLabel()->text().toStdString(), "Version: " + type.GetVersion());
    EXPECT_EQ(tab.Description()->toPlainText().toStdString(), type.GetDescription());
    EXPECT_EQ(tab.RadioIdLabel()->text(), "Radio ID:  Unknown");
    const QPixmap picture = tab.Image()->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(std::max(picture.width(), picture.height()), 128);

    // A device whose type has no picture shows none, rather than the previous device's.
    tab.ShowDevice(Tag(fOther));
    EXPECT_TRUE(tab.Image()->pixmap().isNull());
    EXPECT_EQ(tab.RadioIdLabel()->text(), "Radio ID:  01000002");
    EXPECT_EQ(tab.RadioIdEdit()->text(), "01000002");
    EXPECT_FALSE(fDocument.IsModified());

    tab.LabelEdit()->clear();
    QTest::keyClicks(tab.LabelEdit(), "N1");
    EXPECT_EQ(fOther->GetLabeling(), "N1");
    ASSERT_EQ(nodeTexts.size(), 2u);
    EXPECT_EQ(nodeTexts.back(), std::make_pair(Tag(fOther), std::string("Other station (N1)")));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(fDocument.IsModified());
    QTest::keyClicks(tab.LabelEdit(), QString(100, 'x'));
    EXPECT_EQ(fOther->GetLabeling().size(), 75u);

    // Showing another device is no edit; a device that goes while shown is never written.
    const size_t edits = nodeTexts.size();
    tab.ShowDevice(Tag(fStation));
    EXPECT_EQ(nodeTexts.size(), edits);
    fDocument.Project().DeleteDevice(fStation->GetDeviceUID());
    QTest::keyClicks(tab.LabelEdit(), "late");
    tab.RadioIdEdit()->setText("0181A2B3");
    tab.ApplyManualRadioId();
    EXPECT_EQ(nodeTexts.size(), edits);
    EXPECT_EQ(fDialogs.Beeps, 1);
    tab.Refill();
    EXPECT_TRUE(tab.DeviceUid().empty());
    EXPECT_FALSE(tab.LabelEdit()->isEnabled());
    EXPECT_FALSE(tab.MethodButton(TDeviceInfoTab::rimManualEntry)->isEnabled());
}

TEST_F(DeviceInfo, TheRadioIdMethodsFollowTheDeviceAndADisabledChoiceFallsBackToManualEntry) {
    TDeviceInfoTab tab(fDocument, fCommands, fDialogs, {});
    tab.show();
    using M = TDeviceInfoTab;
    struct Case {
        const TDbDevice* Device;
        bool Teach, Switch, Discovered;
    } cases[] = {
        {fController, false, false, true},
        {fStation, true, true, false},
        {fSensor, true, false, false},
    };
    for (const Case& c : cases) {
        tab.ShowDevice(Tag(c.Device));
        const std::string name = c.Device->GetDeviceDescription();
        EXPECT_TRUE(tab.MethodButton(M::rimManualEntry)->isEnabled()) << name;
        EXPECT_EQ(tab.MethodButton(M::rimTeachButton)->isEnabled(), c.Teach) << name;
        EXPECT_EQ(tab.MethodButton(M::rimSwitchPress)->isEnabled(), c.Switch) << name;
        EXPECT_EQ(tab.MethodButton(M::rimDiscoveredControllers)->isEnabled(), c.Discovered || c.Device->HasSettings())
            << name;
        // Without the discovered list plugged in there is nothing to begin there.
        EXPECT_FALSE(tab.BeginButton(M::rimDiscoveredControllers)->isEnabled()) << name;
    }
    tab.ShowDevice(Tag(fStation));
    tab.MethodButton(M::rimSwitchPress)->click();
    EXPECT_EQ(tab.MethodPages()->currentIndex(), M::rimSwitchPress);
    tab.ShowDevice(Tag(fSensor));
    EXPECT_EQ(tab.SelectedMethod(), M::rimManualEntry);
    EXPECT_EQ(tab.MethodPages()->currentIndex(), M::rimManualEntry);

    std::string asked;
    tab.SelectFromDiscovered = [&](const std::string& uid) {
        asked = uid;
        return false;
    };
    tab.ShowDevice(Tag(fController));
    tab.MethodButton(M::rimDiscoveredControllers)->click();
    tab.BeginButton(M::rimDiscoveredControllers)->click();
    EXPECT_EQ(asked, Tag(fController));
}

// Only a teach-in that fits the device type and does not come from another project device is offered; the lines
// stand newest first, each paragraph with an empty line under it; after the first offer the dialog stops listening.
TEST_F(DeviceInfo, TheTeachInDialogOffersTheFirstFittingTeachInAndOkStoresIt) {
    TAir air;
    TfrmBrevantiTeachDetectDialog dialog(nullptr);
    dialog.SetBrevantiProject(&fDocument.Project());
    dialog.SetTargetDevice(fSensor);
    dialog.SetDialogs(&fDialogs);
    dialog.MessageMonitor().SetMessageRouter(air.Router);
    dialog.show();
    EXPECT_EQ(dialog.DialogTitle(), "Identify Device");
    EXPECT_TRUE(dialog.MessageMonitor().GetListening());
    EXPECT_FALSE(dialog.btnOk()->isEnabled());

    air.Hear(dialog, "F6 30 05 00 00 01 30");          // a rocker press: no teach-in
    air.Hear(dialog, "A5 00 00 00 00 00 00 00 00 00"); // sender 00000000
    air.Hear(dialog, "A5 08 28 46 80 05 00 00 01 00"); // A5-02-05: the sensor does not send it
    air.Hear(dialog, "A5 00 00 00 00 01 00 00 02 00"); // another device's radio ID
    EXPECT_EQ(Feedback(dialog), "Received teach-in message from 01000002 but it is already assigned to another "
                                "project device\n\nReceived teach-in message from 05000001 but it is not compatible "
                                "with the target device type.");
    EXPECT_FALSE(dialog.btnOk()->isEnabled());
    air.Hear(dialog, "A5 1C 08 46 80 05 00 00 01 00"); // A5-07-01 from 05000001
    EXPECT_TRUE(dialog.btnOk()->isEnabled());
    EXPECT_FALSE(dialog.MessageMonitor().GetListening());
    EXPECT_EQ(RadioIdToString(dialog.DiscoveredRadioId()), "05000001");
    EXPECT_TRUE(Feedback(dialog).starts_with("Received valid teach-in message from 05000001\n\nReceived teach-in"));
    air.Hear(dialog, "A5 00 00 00 00 05 00 00 09 00");
    EXPECT_EQ(RadioIdToString(dialog.DiscoveredRadioId()), "05000001");

    // Said once, with the project's own message, beside the feedback line.
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(fDialogs.Shown, std::vector<std::string>{kDuplicate});

    // The ID is checked again where it is set: had another device taken it meanwhile, nothing is stored.
    fController->SetBaseRadioId(Uint32ToRadioId(0x05000001));
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fSensor->GetBaseRadioId(), kNoRadioId);
    EXPECT_EQ(fDialogs.Shown.size(), 2u);
    fController->SetBaseRadioId(kNoRadioId);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(RadioIdToString(fSensor->GetBaseRadioId()), "05000001");
}

// Three presses of one switch within five seconds, counted by a steady clock; releases never count; a switch that
// is already another device's is reported on its third press and again on the next one within the window.
TEST_F(DeviceInfo, TheRockerDialogIdentifiesThreeQuickPressesButNeverAnotherDevicesSwitch) {
    TAir air;
    auto clock = std::make_shared<TManualClock>();
    TfrmBrevantiRockerDetectDialog dialog(nullptr, clock);
    dialog.SetBrevantiProject(&fDocument.Project());
    dialog.SetTargetDevice(fStation);
    dialog.SetDialogs(&fDialogs);
    dialog.MessageMonitor().SetMessageRouter(air.Router);
    dialog.show();
    EXPECT_EQ(dialog.DialogTitle(), "Identify Switch Station");

    for (int i = 0; i < 4; ++i) {
        air.Hear(dialog, "F6 00 FE F0 01 A1 20"); // releases (NU 0)
        air.Hear(dialog, "F6 30 01 00 00 02 30"); // presses of the other station's switch
        clock->Advance(1s);
    }
    const std::string assigned = "Switch address 01000002 but is already assigned to another project device";
    EXPECT_EQ(Feedback(dialog), assigned + "\n\n" + assigned);
    EXPECT_FALSE(dialog.btnOk()->isEnabled());
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(fDialogs.Shown, std::vector<std::string>{kDuplicate});

    // Presses 3 s apart never make three within the window; the next quick one does.
    for (auto gap : {3s, 3s, 3s, 1s}) {
        air.Hear(dialog, "F6 30 FE F0 01 A1 30");
        EXPECT_FALSE(dialog.btnOk()->isEnabled());
        clock->Advance(gap);
    }
    air.Hear(dialog, "F6 30 FE F0 01 A1 30");
    ASSERT_TRUE(dialog.btnOk()->isEnabled());
    EXPECT_EQ(Feedback(dialog), "Switch with address FEF001A1 identified\n" + assigned + "\n\n" + assigned);
    EXPECT_FALSE(dialog.MessageMonitor().GetListening());
    dialog.btnOk()->click();
    EXPECT_EQ(RadioIdToString(fStation->GetBaseRadioId()), "FEF001A1");
}

TEST_F(DeviceInfo, WithoutATargetNothingIsHeardCancelChangesNothingAndAGoneDialogIsNeverCalled) {
    TAir air;
    {
        TfrmBrevantiTeachDetectDialog dialog(nullptr);
        dialog.SetBrevantiProject(&fDocument.Project());
        dialog.MessageMonitor().SetMessageRouter(air.Router);
        dialog.show();
        EXPECT_FALSE(dialog.MessageMonitor().GetListening());
        air.Router->ProcessPacketForMessages(*testing::RadioPacket("A5 00 00 00 00 05 00 00 01 00"));
        PumpUntil([] { return false; }, 50ms);
        EXPECT_TRUE(Feedback(dialog).empty());
        EXPECT_FALSE(dialog.btnOk()->isEnabled());
    }
    {
        TfrmBrevantiTeachDetectDialog dialog(nullptr);
        dialog.SetBrevantiProject(&fDocument.Project());
        dialog.SetTargetDevice(fSensor);
        dialog.MessageMonitor().SetMessageRouter(air.Router);
        dialog.show();
        air.Hear(dialog, "A5 00 00 00 00 05 00 00 01 00");
        ASSERT_TRUE(dialog.btnOk()->isEnabled());
        dialog.btnCancel()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(fSensor->GetBaseRadioId(), kNoRadioId);
    }
    {
        // Telegrams heard, the dialog gone before their notifications ran.
        auto dialog = std::make_unique<TfrmBrevantiRockerDetectDialog>(nullptr);
        dialog->SetBrevantiProject(&fDocument.Project());
        dialog->SetTargetDevice(fStation);
        dialog->MessageMonitor().SetMessageRouter(air.Router);
        dialog->show();
        for (int i = 0; i < 3; ++i)
            air.Router->ProcessPacketForMessages(*testing::RadioPacket("F6 30 FE F0 01 A1 30"));
        dialog.reset();
        PumpUntil([] { return false; }, 50ms);
        EXPECT_EQ(fStation->GetBaseRadioId(), kNoRadioId);
    }
}

// Both windows say plainly that nothing can be heard without a gateway, and follow it as it comes and goes.
TEST_F(DeviceInfo, TheDetectionWindowsSayWhenNoGatewayIsThereAndFollowItsComingAndGoing) {
    struct TCase {
        TDeviceInfoTab::TMethod Method;
        TDbDevice* Target;
        const char* Telegram;
        const char* Id;
    };
    for (const TCase& c : {TCase{TDeviceInfoTab::rimTeachButton, fSensor, "A5 00 00 00 00 05 00 00 01 00", "05000001"},
                           TCase{TDeviceInfoTab::rimSwitchPress, fStation, "F6 30 FE F0 01 A1 30", "FEF001A1"}}) {
        TAir air;
        TDeviceInfoTab tab(fDocument, fCommands, fDialogs, {});
        bool connected = false;
        tab.GatewayConnected = [&] { return connected; };
        std::vector<std::string> feedback;
        tab.ExecDialog = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<TDetectDialog&>(shown);
            dialog.MessageMonitor().SetMessageRouter(air.Router);
            dialog.show();
            feedback.push_back(Feedback(dialog));
            EXPECT_FALSE(dialog.MessageMonitor().GetListening());
            air.Router->ProcessPacketForMessages(*testing::RadioPacket(c.Telegram));
            PumpUntil([] { return false; }, 20ms);
            tab.GatewayConnectionChanged(true);
            EXPECT_TRUE(dialog.MessageMonitor().GetListening());
            tab.GatewayConnectionChanged(true); // no news: no line
            tab.GatewayConnectionChanged(false);
            EXPECT_FALSE(dialog.MessageMonitor().GetListening());
            tab.GatewayConnectionChanged(true);
            feedback.push_back(Feedback(dialog));
            for (int i = 0; i < 3; ++i)
                air.Hear(dialog, c.Telegram);
            EXPECT_TRUE(dialog.btnOk()->isEnabled());
            // Once identified, the gateway's going says nothing more and the ID stays offered.
            tab.GatewayConnectionChanged(false);
            EXPECT_FALSE(Feedback(dialog).starts_with("Gateway"));
            dialog.btnOk()->click();
            return dialog.result();
        };
        tab.show();
        tab.ShowDevice(Tag(c.Target));
        tab.MethodButton(c.Method)->click();
        tab.BeginButton(c.Method)->click();
        EXPECT_EQ(feedback, (std::vector<std::string>{
                                "No gateway connected: nothing can be heard.",
                                "Gateway connected: listening.\nGateway connection lost: nothing can be heard until "
                                "it is back.\nGateway connected: listening.\nNo gateway connected: nothing can be "
                                "heard."}))
            << c.Id;
        EXPECT_EQ(RadioIdToString(c.Target->GetBaseRadioId()), c.Id);
        // Closed, the window is no longer told anything.
        tab.GatewayConnectionChanged(true);
    }
}

// "Begin" opens the dialog for the shown device; after OK the tab shows the new radio ID and the project is changed.
TEST_F(DeviceInfo, BeginOpensTheDetectionForTheShownDeviceAndOkRefillsTheTab) {
    TAir air;
    TDeviceInfoTab tab(fDocument, fCommands, fDialogs, {});
    int changes = 0;
    tab.OnChanged = [&] { ++changes; };
    std::string title;
    tab.ExecDialog = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<TDetectDialog&>(shown);
        title = dialog.DialogTitle().toStdString();
        dialog.MessageMonitor().SetMessageRouter(air.Router);
        dialog.show();
        air.Hear(dialog, "A5 00 00 00 00 05 00 00 01 00");
        dialog.btnOk()->click();
        return dialog.result();
    };
    tab.show();
    tab.ShowDevice(Tag(fSensor));
    tab.MethodButton(TDeviceInfoTab::rimTeachButton)->click();
    tab.BeginButton(TDeviceInfoTab::rimTeachButton)->click();
    EXPECT_EQ(title, "Identify Device");
    EXPECT_EQ(tab.RadioIdLabel()->text(), "Radio ID:  05000001");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(fDocument.IsModified());
}

} // namespace
} // namespace brevanti
