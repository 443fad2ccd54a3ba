#include "appcore/ui_texts.h"
#include "model/json_file.h"
#include "model/model_test_util.h"
#include "model/synthetic_project.h"
#include "support/scripted_dialogs.h"
#include "ui/channel_tree_tab.h"
#include "ui/main_window.h"
#include "ui_test_app.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace brevanti {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int kLinksTabIndex = 3;
constexpr int kControlPointsTabIndex = 5;

// The window on a synthetic site of one floor with two spaces and eight devices: controllers 0 and 4 and the
// occupancy sensors 2 and 6 in the first space, wall stations 1 and 5 and photosensors 3 and 7 in the second;
// every sender linked to its group's controller, controller 0 to controller 4 by MSC, controller 0's outputs 1 and
// 2 serving the first space's control points "a" and "b".
class ChannelTabs : public ::testing::Test {
protected:
    ChannelTabs() {
        UiApplication();
        const std::string file = fFolder.File("site.bpf");
        {
            TBrevantiProject project;
            BuildSyntheticProject(project, TSyntheticProjectShape{1, 1, 2, 1, 2, 8});
            EXPECT_TRUE(WriteProjectToFile(project, file));
        }
        TMainWindowOptions options;
        options.ProjectFile = file;
        options.Dialogs = &fDialogs;
        options.PreferencesPath = fFolder.File("BrevantiPreferences.txt");
        options.LibraryPath = fFolder.File("NorvaleData.sdb");
        options.StartGateway = false;
        options.ListMachinePorts = false;
        fWindow = std::make_unique<TfrmBrevantiMain>(std::move(options));
        fWindow->show();
        EXPECT_TRUE(PumpUntil([&] { return fWindow->Document().GetCurrentFileName() == file; }, 2s));
    }
    ~ChannelTabs() override {
        fWindow->Document().SetModified(false);
        fWindow->close();
    }

    TBrevantiProject& Project() { return fWindow->Document().Project(); }
    TDbDevice& Device(int index) { return Project().Devices().Items(index); }
    std::string Channel(int device, int position) {
        return Device(device).Channels().Items(position).GetUID().ToString();
    }
    TLightingConnection& Point(int space, int index) {
        return Project()
            .Site()
            .Buildings()
            .Items(0)
            .Floors()
            .Items(0)
            .PhysicalSpaces()
            .Items(space)
            .LightingZones()
            .Items(0)
            .LightingConnections()
            .Items(index);
    }
    std::string Selected() const {
        const QTreeWidgetItem* item = fWindow->Tree()->currentItem();
        return item ? item->data(0, kTagRole).toString().toStdString() : std::string();
    }
    static QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& tag) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, kTagRole).toString().toStdString() == tag)
                return *it;
        return nullptr;
    }
    static bool MenuEntryEnabled(TChannelTreeTab* tab, const std::string& tag) {
        QMenu* menu = tab->ContextMenuFor(tab->Tree()->SelectTreeViewItemByTagString(tag));
        return menu != nullptr && menu->actions().first()->isEnabled();
    }
    // What a node carries when it is dragged: "kind\nUID", or nothing for a node that cannot be dragged.
    static std::string DragData(QTreeWidget* tree, const std::string& tag) {
        QTreeWidgetItem* item = Find(tree, tag);
        if (item == nullptr)
            return "absent";
        tree->setCurrentItem(item);
        std::unique_ptr<QMimeData> data(tree->model()->mimeData({tree->currentIndex()}));
        return data ? QString::fromUtf8(data->data(kDragMimeType)).toStdString() : std::string();
    }
    bool Linked(const std::string& sender, const std::string& receiver) {
        return Project().Devices().ChannelLinks().HasLink(*TGuid::TryParse(sender), *TGuid::TryParse(receiver));
    }

    SeededGuids fGuids;
    TempFolder fFolder;
    ScriptedDialogs fDialogs;
    std::unique_ptr<TfrmBrevantiMain> fWindow;
};

TEST_F(ChannelTabs, DeviceLinksOpensOnTheLinksLinksByDropBothWaysAndRemovesLinksInBothDirections) {
    TDeviceLinksTab* tab = fWindow->LinksTab();
    QTreeWidget* links = tab->Tree();
    const std::string msc0 = Channel(0, 7), msc4 = Channel(4, 7), wallMsc1 = Channel(1, 7), wallMsc5 = Channel(5, 7);

    // Controller 4's MSC channel hears controller 0 and wall station 5: those branches are open, wall station 1 not.
    fWindow->Tree()->SelectTreeViewItemByTagString(msc4);
    EXPECT_EQ(fWindow->WorkTabs()->currentIndex(), kLinksTabIndex);
    EXPECT_EQ(tab->ChannelTag(), msc4);
    EXPECT_TRUE(tab->Caption()->text().startsWith("MSC 7"));
    ASSERT_NE(Find(links, Device(0).GetDeviceUID().ToString()), nullptr);
    EXPECT_TRUE(Find(links, Device(0).GetDeviceUID().ToString())->isExpanded());
    EXPECT_TRUE(Find(links, Device(5).GetDeviceUID().ToString())->isExpanded());
    EXPECT_FALSE(Find(links, Device(1).GetDeviceUID().ToString())->isExpanded());
    EXPECT_EQ(Find(links, Device(4).GetDeviceUID().ToString()), nullptr) << "never its own device";
    EXPECT_TRUE(MenuEntryEnabled(tab, msc0));
    EXPECT_FALSE(MenuEntryEnabled(tab, wallMsc1));

    // Drags carry what the drop handlers take: project channels and linkable channels, never the tree's devices.
    EXPECT_EQ(DragData(links, msc0), "5\n" + msc0);
    EXPECT_EQ(DragData(links, Device(0).GetDeviceUID().ToString()), "");
    EXPECT_EQ(DragData(fWindow->Tree(), msc4), "3\n" + msc4);
    EXPECT_EQ(DragData(fWindow->Tree(), Device(4).GetDeviceUID().ToString()),
              "2\n" + Device(4).GetDeviceUID().ToString());
    fWindow->Tree()->SelectTreeViewItemByTagString(msc4);

    // The project tree's channel dropped on controller 0: the missing direction is added; the channel stays selected.
    ASSERT_TRUE(Linked(msc0, msc4));
    ASSERT_FALSE(Linked(msc4, msc0));
    tab->HandleDrop(TDropSource::dsChannelNode, msc4, msc0);
    EXPECT_TRUE(Linked(msc4, msc0));
    EXPECT_EQ(Selected(), msc4);
    EXPECT_TRUE(fWindow->windowTitle().startsWith('*'));

    // "Remove Link" takes both directions; the unlinked node offers nothing to remove.
    tab->ContextMenuFor(tab->Tree()->SelectTreeViewItemByTagString(msc0))->actions().first()->trigger();
    EXPECT_FALSE(Linked(msc0, msc4));
    EXPECT_FALSE(Linked(msc4, msc0));
    EXPECT_EQ(Selected(), msc4);
    EXPECT_TRUE(Linked(wallMsc5, msc4)) << "other links stay";
    EXPECT_FALSE(Find(links, Device(0).GetDeviceUID().ToString())->isExpanded());

    // Without a mouse: Enter on a channel links it as a drop would (here into the room just freed); the menu entry
    // removes it again.
    tab->Tree()->SelectTreeViewItemByTagString(wallMsc1);
    QTest::keyClick(tab->Tree(), Qt::Key_Return);
    EXPECT_TRUE(Linked(wallMsc1, msc4));
    EXPECT_EQ(Selected(), msc4);
    tab->ContextMenuFor(tab->Tree()->SelectTreeViewItemByTagString(wallMsc1))->actions().first()->trigger();
    EXPECT_FALSE(Linked(wallMsc1, msc4));

    // A channel of the linkable tree dropped on a project-tree channel links the same way.
    fWindow->HandleDrop(TDropSource::dsLinkableChannel, msc0, {7, msc4, Device(4).GetDeviceUID().ToString()});
    EXPECT_TRUE(Linked(msc0, msc4));
    EXPECT_TRUE(Linked(msc4, msc0));
    // ... but only on a channel node.
    const int count = Project().Devices().ChannelLinks().Count();
    fWindow->HandleDrop(TDropSource::dsLinkableChannel, wallMsc1,
                        {6, Device(4).GetDeviceUID().ToString(), Device(4).GetSpaceUID().ToString() + " Devices"});
    EXPECT_EQ(Project().Devices().ChannelLinks().Count(), count);
    EXPECT_TRUE(fDialogs.Shown.empty());
}

TEST_F(ChannelTabs, LongNamesShowWholeInEveryTreeAndTheTreesScrollSideways) {
    const std::string longName = "Controller above the north stairwell between the second and third landing " +
                                 std::string(60, 'x') + " END";
    Device(0).SetDeviceDescription(longName);
    const std::string msc4 = Channel(4, 7);
    fWindow->RebuildTree({}, msc4);
    fWindow->Tree()->SelectTreeViewItemByTagString(msc4);
    for (QTreeWidget* tree : std::initializer_list<QTreeWidget*>{fWindow->Tree(), fWindow->LinksTab()->Tree()}) {
        QTreeWidgetItem* item = Find(tree, Device(0).GetDeviceUID().ToString());
        ASSERT_NE(item, nullptr) << tree->accessibleName().toStdString();
        tree->scrollToItem(item);
        QTest::qWait(1);
        const QString text = item->text(0);
        ASSERT_TRUE(text.endsWith("END"));
        const int needed = tree->visualItemRect(item).left() + tree->horizontalScrollBar()->value() +
                           tree->iconSize().width() + tree->fontMetrics().horizontalAdvance(text);
        EXPECT_GE(tree->columnWidth(0), needed) << tree->accessibleName().toStdString();
        EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0) << tree->accessibleName().toStdString();
        EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    }
}

TEST_F(ChannelTabs, AChannelWithoutLinksOpensItsOwnSpaceAndAFullTableRefusesTheLink) {
    TDeviceLinksTab* tab = fWindow->LinksTab();
    // Occupancy sensor 2's last channel is not linked: its own space opens in full.
    const std::string lonely = Channel(2, 7);
    fWindow->Tree()->SelectTreeViewItemByTagString(lonely);
    ASSERT_NE(tab->Tree()->currentItem(), nullptr);
    EXPECT_EQ(tab->Tree()->currentItem()->data(0, kTagRole).toString().toStdString(),
              Device(2).GetSpaceUID().ToString());
    EXPECT_TRUE(tab->Tree()->currentItem()->isExpanded());
    ASSERT_EQ(tab->Tree()->currentItem()->childCount(), 2) << "the two controllers of the sensor's space";
    EXPECT_TRUE(tab->Tree()->currentItem()->child(0)->isExpanded());

    // Controller 4's table is full (18 sensor and rocker entries, two MSC): the engineer is told, nothing changes.
    const std::string output = Channel(4, 1);
    tab->HandleDrop(TDropSource::dsChannelNode, lonely, output);
    ASSERT_EQ(fDialogs.Shown.size(), 1u);
    EXPECT_EQ(fDialogs.Shown[0], std::string("error: Link Table Full / The link table of Contrôleur 5 (L-5) holds 20 "
                                             "entries, and this link would need one more. Remove a link to the device "
                                             "before adding this one."));
    EXPECT_FALSE(Linked(lonely, output));
    EXPECT_FALSE(fWindow->windowTitle().startsWith('*'));
    // Controller 0 has room for it.
    tab->HandleDrop(TDropSource::dsChannelNode, lonely, Channel(0, 1));
    EXPECT_TRUE(Linked(lonely, Channel(0, 1)));

    // Once its device is deleted the tab forgets the channel and acts on nothing.
    fWindow->Tree()->SelectTreeViewItemByTagString(lonely);
    fWindow->Tree()->SelectTreeViewItemByTagString(Device(2).GetDeviceUID().ToString());
    fWindow->RunTreeCommand(texts::kDeleteDevice);
    EXPECT_EQ(tab->Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(tab->Caption()->text().isEmpty());
    EXPECT_FALSE(fWindow->WorkTabs()->isTabVisible(kLinksTabIndex));
}

TEST_F(ChannelTabs, ControlPointsShowTheAssignedChannelOrEveryFreeOneAndAssignByDropFromEitherSide) {
    TControlPointsTab* tab = fWindow->ControlPointsTab();
    QTreeWidget* channels = tab->Tree();
    const std::string a = Point(0, 0).GetUID().ToString(), farA = Point(1, 0).GetUID().ToString();
    ASSERT_EQ(Point(0, 0).GetChannelUID().ToString(), Channel(0, 1));

    fWindow->Tree()->SelectTreeViewItemByTagString(a);
    EXPECT_EQ(fWindow->WorkTabs()->currentIndex(), kControlPointsTabIndex);
    ASSERT_NE(channels->currentItem(), nullptr);
    EXPECT_EQ(channels->currentItem()->data(0, kTagRole).toString().toStdString(), Channel(0, 1));
    EXPECT_EQ(channels->currentItem()->text(0), "Ausgang 1");
    EXPECT_EQ(channels->currentItem()->parent()->childCount(), 1) << "only the assigned channel";
    EXPECT_EQ(Find(channels, Device(4).GetDeviceUID().ToString()), nullptr);

    // Released from the tab's menu: the control point stays selected and every free output of the site is offered.
    tab->ContextMenuFor(channels->currentItem())->actions().first()->trigger();
    EXPECT_TRUE(Point(0, 0).GetChannelUID().IsEmpty());
    EXPECT_EQ(Selected(), a);
    ASSERT_NE(channels->currentItem(), nullptr);
    EXPECT_EQ(channels->currentItem()->data(0, kTagRole).toString().toStdString(), Device(0).GetSpaceUID().ToString());
    QTreeWidgetItem* controller = Find(channels, Device(0).GetDeviceUID().ToString());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->childCount(), 5) << "outputs 1 and 3 to 6; output 2 serves b";
    EXPECT_EQ(Find(channels, Device(4).GetDeviceUID().ToString())->childCount(), 6);
    EXPECT_FALSE(MenuEntryEnabled(tab, Channel(4, 3)));

    // The control point dropped on controller 4's output 3 (Enter on the output does the same).
    channels->setCurrentItem(Find(channels, Channel(4, 3)));
    QTest::keyClick(channels, Qt::Key_Return);
    EXPECT_EQ(Point(0, 0).GetChannelUID().ToString(), Channel(4, 3));
    EXPECT_EQ(Device(4).Channels().Items(3).GetTagString(), "Raum 0.0\u22C5Zone 1\u22C5a");
    EXPECT_EQ(Selected(), a);
    EXPECT_EQ(channels->currentItem()->data(0, kTagRole).toString().toStdString(), Channel(4, 3));

    // An assignable channel dropped on a control point of the other space; the zone node is no target.
    const std::string zone = Project().Site().LightingZoneForConnection(Point(1, 0).GetUID())->GetUID().ToString();
    fWindow->HandleDrop(TDropSource::dsAssignableChannel, Channel(0, 5), {6, zone, ""});
    EXPECT_TRUE(Point(1, 0).GetChannelUID().IsEmpty());
    fWindow->HandleDrop(TDropSource::dsAssignableChannel, Channel(0, 5), {7, farA, zone});
    EXPECT_EQ(Point(1, 0).GetChannelUID().ToString(), Channel(0, 5));
    EXPECT_EQ(Device(0).Channels().Items(5).GetTagString(), "Raum 0.1\u22C5Zone 1\u22C5a");

    // Taken on either side: refused without a word.
    fWindow->HandleDrop(TDropSource::dsAssignableChannel, Channel(0, 6), {7, farA, zone});
    tab->HandleDrop(TDropSource::dsControlPointNode, Point(1, 1).GetUID().ToString(), Channel(0, 5));
    EXPECT_EQ(Point(1, 0).GetChannelUID().ToString(), Channel(0, 5));
    EXPECT_TRUE(Point(1, 1).GetChannelUID().IsEmpty());
    EXPECT_TRUE(fDialogs.Shown.empty());

    // The project tree's own "Remove Association to Channel" keeps the control point in front with its free channels.
    fWindow->Tree()->SelectTreeViewItemByTagString(farA);
    fWindow->RunTreeCommand(texts::kRemoveAssociation);
    EXPECT_EQ(Selected(), farA);
    EXPECT_EQ(fWindow->WorkTabs()->currentIndex(), kControlPointsTabIndex);
    // Its space has no controller: nothing is selected, and the other space is open on its controllers.
    EXPECT_EQ(channels->currentItem(), nullptr);
    const QTreeWidgetItem* offered = Find(channels, Device(0).GetDeviceUID().ToString());
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->parent()->isExpanded());
    EXPECT_FALSE(offered->isExpanded());
}

} // namespace
} // namespace brevanti
