/*
 * Drives the project document through a scripted UI, then checks the project's cascading deletes
 * against CheckProjectInvariants. ScriptedUi answers confirmations and file choices from queues
 * the test fills, and records every dialog as a line of text. The Document fixture turns the
 * document's callbacks into event strings and counts state refreshes, so tests compare dialogs,
 * events and file contents. The Cascades fixture builds a synthetic project of two buildings and
 * sixteen devices while a seeded GUID source is installed. Its tests delete or assign items and
 * compare links, counts and tags before and after.
 */
#include "model/json_file.h"
#include "model/project_document.h"
#include "model/project_invariants.h"
#include "model/synthetic_project.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <deque>

namespace brevanti {
namespace {

using test::ReadBytes;

// Dialog answers are queued by the test; every dialog shown is recorded.
class ScriptedUi : public IProjectDocumentUi {
public:
    // An empty queue answers no, so an unplanned question refuses rather than lets the operation
    // go ahead.
    bool Confirm(const std::string& title, const std::string& message) override {
        Shown.push_back("confirm: " + title + " / " + message);
        return Pop(Confirmations, false);
    }
    void ShowError(const std::string& title, const std::string& message) override {
        Shown.push_back("error: " + title + " / " + message);
    }
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) override {
        Shown.push_back("open: " + options.Title + " / " + options.Filter);
        // An empty queue, or a queued nullopt, acts as a cancelled dialog.
        return Pop(Files, std::optional<std::string>());
    }
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) override {
        // The record includes the default extension and whether overwrite prompting was requested,
        // so expected strings check those options too.
        Shown.push_back("save: " + options.Title + " / " + options.Filter + " / " + options.DefaultExt +
                        (options.PromptOverwrite ? " / prompt" : ""));
        return Pop(Files, std::optional<std::string>());
    }

    std::deque<bool> Confirmations;
    std::deque<std::optional<std::string>> Files;
    std::vector<std::string> Shown;

private:
    // Returns the fallback instead of failing when nothing is queued.
    template <typename T> static T Pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

class Document : public ::testing::Test {
protected:
    // fUi is declared before fDocument, so it already exists when the document is built around it.
    Document() : fDocument(fUi) {
        fDocument.OnProjectReplaced = [this] { fEvents.push_back("replaced"); };
        // Only the file name is recorded, so expectations do not depend on the temporary folder's
        // path.
        fDocument.OnFileOpened = [this](const std::string& f) { fEvents.push_back("opened " + Name(f)); };
        fDocument.OnFileSaved = [this](const std::string& f, bool changed) {
            fEvents.push_back("saved " + Name(f) + (changed ? " (new name)" : ""));
        };
        fDocument.OnStatesChanged = [this] { ++fStateRefreshes; };
    }
    std::string Name(const std::string& file) const { return std::filesystem::path(file).filename().string(); }

    // Declared first, so the seeded source is in place before the document is built, and destroyed
    // last.
    test::SeededGuids fGuids;
    test::TempFolder fFolder;
    ScriptedUi fUi;
    TProjectDocument fDocument;
    std::vector<std::string> fEvents;
    int fStateRefreshes = 0;
};

// The abandon question expected before New replaces a project that has a current file.
const std::string kAbandon = std::string("confirm: ") + kAbandonProjectTitle + " / " + kAbandonForNewMessage;

TEST_F(Document, NewAndCloseAskOnlyWhileThereIsACurrentFile) {
    // With no current file, nothing is asked: New, ConfirmClose and SaveProject run without any
    // dialog. SaveProject fails because there is no file name to write to.
    ASSERT_TRUE(fDocument.NewBlankProject());
    const TGuid firstSite = fDocument.Project().Site().GetUID();
    EXPECT_EQ(fDocument.Project().Site().GetSiteName(), "New Project Site");
    EXPECT_FALSE(firstSite.IsEmpty());
    EXPECT_TRUE(fDocument.ConfirmClose());
    EXPECT_FALSE(fDocument.SaveProject()); // disabled without a file name
    EXPECT_TRUE(fUi.Shown.empty());

    fUi.Files.push_back(fFolder.File("a.bpf"));
    ASSERT_TRUE(fDocument.SaveProjectAs());
    EXPECT_TRUE(fDocument.SaveEnabled());
    // The three answers are used in turn. The first refuses the abandon question of New, the
    // second refuses the exit question of ConfirmClose, and the third accepts the abandon question
    // of the next New.
    fUi.Confirmations = {false, false, true};
    EXPECT_FALSE(fDocument.NewBlankProject());
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("a.bpf"));
    EXPECT_FALSE(fDocument.ConfirmClose());
    ASSERT_TRUE(fDocument.NewBlankProject());
    EXPECT_TRUE(fDocument.GetCurrentFileName().empty());
    // Each new project is a site of its own.
    EXPECT_NE(fDocument.Project().Site().GetUID(), firstSite);

    EXPECT_EQ(fUi.Shown, (std::vector<std::string>{
                             "save: Save Brevanti Project File / Brevanti Project File  (*.bpf)|*.bpf / bpf / prompt",
                             kAbandon, std::string("confirm: ") + kExitTitle + " / " + kExitMessage, kAbandon}));
    // The refused New raises no replaced event; only the two New calls that went ahead and the
    // save appear.
    EXPECT_EQ(fEvents, (std::vector<std::string>{"replaced", "saved a.bpf (new name)", "replaced"}));
    EXPECT_EQ(fStateRefreshes, 5);
}

TEST_F(Document, AFailedOpenKeepsTheProjectAndItsFile) {
    const std::string good = fFolder.File("good.bpf"), broken = fFolder.File("broken.bpf");
    BuildSyntheticProject(fDocument.Project(), TSyntheticProjectShape{});
    fUi.Files.push_back(good);
    ASSERT_TRUE(fDocument.SaveProjectAs());
    const json before = fDocument.Project().ToJSON();
    // Keeping only the first 5000 bytes of a valid file gives a truncated file that cannot be
    // read.
    test::WriteBytes(broken, ReadBytes(good).substr(0, 5000));

    // The one answer accepts abandoning the project, so the failure comes from reading the file,
    // not from a refusal.
    fUi.Confirmations = {true};
    fUi.Files.push_back(broken);
    EXPECT_FALSE(fDocument.OpenProject());
    EXPECT_EQ(fUi.Shown.back(), std::string("error: Error Loading Project / Unable to read the file: ") + broken);
    // The failed read must not leave a partly loaded project; the JSON equals the snapshot taken
    // before the open.
    EXPECT_TRUE(fDocument.Project().ToJSON() == before);
    EXPECT_EQ(fDocument.GetCurrentFileName(), good);

    // Saving now writes the intact project to its own file; the unreadable file is left alone.
    const std::string brokenBytes = ReadBytes(broken);
    fDocument.Project().Site().SetSiteName("Renamed");
    // The save goes to good.bpf, which is still the current file, so broken.bpf keeps its bytes.
    ASSERT_TRUE(fDocument.SaveProject());
    EXPECT_EQ(ReadBytes(broken), brokenBytes);
    TBrevantiProject reread;
    ASSERT_TRUE(ReadProjectFromFile(reread, good));
    EXPECT_EQ(reread.Site().GetSiteName(), "Renamed");
    EXPECT_EQ(reread.Devices().Count(), fDocument.Project().Devices().Count());
}

TEST_F(Document, OpenRecentReplacesTheProjectObjectsInPlace) {
    const std::string file = fFolder.File("recent.bpf");
    TBrevantiProject saved;
    BuildSyntheticProject(saved, TSyntheticProjectShape{});
    ASSERT_TRUE(WriteProjectToFile(saved, file));
    // The collection's address is kept to show that opening refills the existing objects rather
    // than replacing them, so a pointer taken before the open stays valid.
    const TDbDevices* devicesObject = &fDocument.Project().Devices();
    ASSERT_TRUE(fDocument.OpenRecentProject(file)); // nothing to abandon: no question
    EXPECT_TRUE(fUi.Shown.empty());
    EXPECT_EQ(devicesObject, &fDocument.Project().Devices());
    EXPECT_TRUE(fDocument.Project().ToJSON() == saved.ToJSON());
    EXPECT_EQ(fDocument.GetCurrentFileName(), file);
    // The opened event comes before replaced.
    EXPECT_EQ(fEvents, (std::vector<std::string>{"opened recent.bpf", "replaced"}));

    // A file is now current, so opening another asks first, with the recent-file wording. After
    // the accepted question, the missing file gives a read error and the current file name stays.
    fUi.Confirmations = {true};
    EXPECT_FALSE(fDocument.OpenRecentProject(fFolder.File("gone.bpf")));
    EXPECT_EQ(fUi.Shown, (std::vector<std::string>{
                             std::string("confirm: ") + kAbandonProjectTitle + " / " + kAbandonForRecentMessage,
                             "error: Error Loading Project / Unable to read the file: " + fFolder.File("gone.bpf")}));
    EXPECT_EQ(fDocument.GetCurrentFileName(), file);
}

TEST_F(Document, SaveFailuresAreReportedAndKeepOrClearTheFileName) {
    fUi.Files.push_back(fFolder.File("ok.bpf"));
    ASSERT_TRUE(fDocument.SaveProjectAs());
    // A path below a regular file cannot be created, so this save fails regardless of permissions.
    const std::string unwritable = fFolder.File("ok.bpf") + "/inner.bpf";
    fUi.Files.push_back(unwritable);
    EXPECT_FALSE(fDocument.SaveProjectAs());
    EXPECT_EQ(fUi.Shown.back(), "error: Error Saving File / Unable to save project to file: " + unwritable);
    // A failed Save As keeps the earlier file name.
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("ok.bpf"));
    // The quick-start write forgets the file it could not write.
    EXPECT_FALSE(fDocument.WriteNewProject(unwritable));
    EXPECT_TRUE(fDocument.GetCurrentFileName().empty());
    EXPECT_TRUE(fDocument.WriteNewProject(fFolder.File("wizard.bpf")));
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("wizard.bpf"));
    fUi.Files.push_back(std::nullopt);
    EXPECT_FALSE(fDocument.SaveProjectAs()); // cancelled
    // Cancelling keeps the current file name.
    EXPECT_EQ(fDocument.GetCurrentFileName(), fFolder.File("wizard.bpf"));
}

// ---- the project's cascading deletes ----

class Cascades : public ::testing::Test {
protected:
    // Checking the freshly built project first means a later invariant failure comes from the
    // operation under test, not from the setup.
    void SetUp() override {
        BuildSyntheticProject(fProject, TSyntheticProjectShape{.Buildings = 2, .Devices = 16});
        ASSERT_TRUE(CheckProjectInvariants(fProject).empty());
    }

    std::vector<const TDbDevice*> DevicesIn(const TGuid& space) const {
        std::vector<const TDbDevice*> found;
        for (const auto& device : fProject.Devices())
            if (device->GetSpaceUID() == space)
                found.push_back(device.get());
        return found;
    }
    // Links that survive removing the given channels, in order.
    std::vector<std::pair<TGuid, TGuid>> LinksWithout(const std::unordered_set<TGuid>& channels) const {
        std::vector<std::pair<TGuid, TGuid>> kept;
        // A link is kept only when neither end is among the given channels, in the order
        // ChannelLinks yields them.
        for (const auto& link : fProject.Devices().ChannelLinks())
            if (!channels.contains(link.GetSenderChannelId()) && !channels.contains(link.GetReceiverChannelId()))
                kept.emplace_back(link.GetSenderChannelId(), link.GetReceiverChannelId());
        return kept;
    }
    // An empty set excludes nothing, so this returns every current link.
    std::vector<std::pair<TGuid, TGuid>> Links() const { return LinksWithout({}); }
    void ExpectSound() const {
        const auto problems = CheckProjectInvariants(fProject);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }

    test::SeededGuids fGuids;
    TBrevantiProject fProject;
};

TEST_F(Cascades, DeletingASpaceRemovesItsDevicesAndTheirLinksOnly) {
    // The second space of the first floor of the first building. The asserts below make sure its
    // devices take part in some links but not all.
    TPhysicalSpace& space = fProject.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(1);
    const TGuid spaceUID = space.GetUID();
    std::unordered_set<TGuid> removedChannels;
    for (const TDbDevice* device : DevicesIn(spaceUID))
        for (const auto& channel : device->Channels())
            removedChannels.insert(channel->GetUID());
    ASSERT_FALSE(removedChannels.empty());
    const auto expectedLinks = LinksWithout(removedChannels);
    // The expected links must be a strict, non-empty subset, so the check catches both too few and
    // too many removals.
    ASSERT_LT(expectedLinks.size(), Links().size());
    ASSERT_FALSE(expectedLinks.empty());
    const int devicesBefore = fProject.Devices().Count(), defaultsBefore = fProject.DefaultDevices().Count();
    const int removed = static_cast<int>(DevicesIn(spaceUID).size());

    fProject.DeletePhysicalSpace(spaceUID);
    EXPECT_EQ(fProject.Site().PhysicalSpaceByUID(spaceUID), nullptr);
    EXPECT_EQ(fProject.Devices().Count(), devicesBefore - removed);
    // Default devices are kept apart from project devices and must not change.
    EXPECT_EQ(fProject.DefaultDevices().Count(), defaultsBefore);
    EXPECT_EQ(Links(), expectedLinks);
    ExpectSound();
    fProject.DeletePhysicalSpace(spaceUID); // gone: nothing happens
    ExpectSound();
}

TEST_F(Cascades, StructureDeletesReleaseEveryAssignmentOnBothSides) {
    TSite& site = fProject.Site();
    TBuilding& building = site.Buildings().Items(0);
    TPhysicalSpace& space = building.Floors().Items(0).PhysicalSpaces().Items(0);
    TLightingZone& zone = space.LightingZones().Items(0);
    // The point comes from the second zone, apart from the first zone deleted later.
    TLightingConnection& point = space.LightingZones().Items(1).LightingConnections().Items(0);
    const TGuid pointUID = point.GetUID(), channelOfPoint = point.GetChannelUID();
    std::vector<TGuid> zoneChannels;
    // The channel ids are copied now, because the zone and its points no longer exist after the
    // delete.
    for (const auto& p : zone.LightingConnections())
        zoneChannels.push_back(p->GetChannelUID());
    ASSERT_FALSE(channelOfPoint.IsEmpty());

    // The deletes go from small to large: one point, a whole zone, the second floor, then a
    // building. The invariants are checked after each step, so any one-sided assignment left
    // behind is caught.
    fProject.DeleteLightingConnection(pointUID);
    EXPECT_TRUE(fProject.Devices().ChannelByUID(channelOfPoint)->GetControlPointUID().IsEmpty());
    ExpectSound();
    fProject.DeleteLightingZone(zone.GetUID());
    for (const TGuid& channel : zoneChannels)
        EXPECT_TRUE(fProject.Devices().ChannelByUID(channel)->GetControlPointUID().IsEmpty());
    ExpectSound();
    fProject.DeleteFloor(building.Floors().Items(1).GetUID());
    ExpectSound();
    const int devicesBefore = fProject.Devices().Count();
    fProject.DeleteBuilding(building.GetUID());
    EXPECT_EQ(site.Buildings().Count(), 1);
    EXPECT_LT(fProject.Devices().Count(), devicesBefore);
    ExpectSound();
}

// A controller placed in one space may serve a control point of another; removing the controller must not leave
// that control point naming a channel that no longer exists.
TEST_F(Cascades, RemovingADeviceReleasesControlPointsElsewhere) {
    TSite& site = fProject.Site();
    TPhysicalSpace& home = site.Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0);
    TPhysicalSpace& elsewhere = site.Buildings().Items(1).Floors().Items(0).PhysicalSpaces().Items(0);
    TLightingConnection* remote = elsewhere.LightingZones().Items(0).AddLightingConnection("remote");
    TDbDevice* controller = nullptr;
    for (TDbDevice* device : fProject.Devices().DevicesInSpace(home.GetUID()))
        if (device->IsLightingController())
            controller = device;
    ASSERT_NE(controller, nullptr);
    // The second-to-last channel is expected to be free in the synthetic layout; the assert checks
    // this before it is used.
    TProjectDeviceChannel& free = controller->Channels().Items(controller->Channels().Count() - 2);
    ASSERT_TRUE(free.GetControlPointUID().IsEmpty());
    ASSERT_TRUE(fProject.AssignChannelToControlPoint(free.GetUID(), remote->GetUID()));
    // The tag joins the space, zone and point names with the U+22C5 dot operator.
    EXPECT_EQ(free.GetTagString(), "Raum 0.0\u22C5Zone 1\u22C5remote");
    EXPECT_FALSE(fProject.AssignChannelToControlPoint(free.GetUID(), remote->GetUID())); // both sides taken
    ExpectSound();

    // With the device gone, the remote point must no longer name its removed channel.
    fProject.DeleteDevice(controller->GetDeviceUID());
    EXPECT_TRUE(remote->GetChannelUID().IsEmpty());
    ExpectSound();

    // The same through a space delete.
    TDbDevice* other = nullptr;
    // Picks a controller outside the remote point's space, so that deleting its space must release
    // the point too.
    for (const auto& device : fProject.Devices())
        if (device->IsLightingController() && device->GetSpaceUID() != elsewhere.GetUID())
            other = device.get();
    ASSERT_NE(other, nullptr);
    TProjectDeviceChannel& channel = other->Channels().Items(other->Channels().Count() - 2);
    ASSERT_TRUE(fProject.AssignChannelToControlPoint(channel.GetUID(), remote->GetUID()));
    fProject.DeletePhysicalSpace(other->GetSpaceUID());
    EXPECT_TRUE(remote->GetChannelUID().IsEmpty());
    ExpectSound();
}

TEST_F(Cascades, ChannelTagsFollowRenames) {
    TPhysicalSpace& space = fProject.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(0);
    TDbDevice* controller = fProject.Devices().DevicesInSpace(space.GetUID()).front();
    ASSERT_TRUE(controller->IsLightingController());
    // This hand-set tag on channel 0 must survive the autoset, as the expectation below shows.
    controller->Channels().Items(0).SetTagString("device-wide");
    TProjectDeviceChannel& unassigned = controller->Channels().Items(controller->Channels().Count() - 1);
    // The last channel has no control point, so the autoset clears its stale tag.
    unassigned.SetTagString("stale");
    ASSERT_TRUE(space.RenameLightingZone("Zone 1", "Nordseite"));
    ASSERT_TRUE(space.LightingZones().Items(0).RenameLightingConnection("a", "Tür"));
    // Tags are rebuilt from the current names. The two points in the renamed zone take the new
    // zone name and, for the renamed one, the new point name, while the point in Zone 2 keeps its
    // old text.
    fProject.AutosetDeviceChannelTagsForSpace(space.GetUID());
    EXPECT_EQ(controller->Channels().Items(1).GetTagString(), "Raum 0.0\u22C5Nordseite\u22C5Tür");
    EXPECT_EQ(controller->Channels().Items(2).GetTagString(), "Raum 0.0\u22C5Nordseite\u22C5b");
    EXPECT_EQ(controller->Channels().Items(3).GetTagString(), "Raum 0.0\u22C5Zone 2\u22C5a");
    EXPECT_EQ(controller->Channels().Items(0).GetTagString(), "device-wide");
    EXPECT_EQ(unassigned.GetTagString(), "");
}

TEST_F(Cascades, TheCheckerNamesEachKindOfDamage) {
    // Each case loads a fresh copy of this JSON, applies one kind of damage, and expects the first
    // reported problem to contain the given phrase.
    const json sound = fProject.ToJSON();
    struct Case {
        const char* name;
        std::function<void(TBrevantiProject&)> damage;
        const char* expected; // a piece of the first report line
    };
    const Case cases[] = {
        {"parent UID", [](TBrevantiProject& p) { p.Site().Buildings().Items(0).Floors().Items(0).SetBuildingUID({}); },
         "parent UID"},
        {"sibling names", [](TBrevantiProject& p) { p.Site().Buildings().Items(1).SetBuildingName("GEBÄUDE 1"); },
         "used twice"},
        {"dangling link", [](TBrevantiProject& p) { p.Devices().ChannelLinks().AddLink(TGuid::NewGuid(), {}); },
         "names no channel"},
        {"control point to a missing channel",
         [](TBrevantiProject& p) {
             p.Site()
                 .Buildings()
                 .Items(1)
                 .Floors()
                 .Items(1)
                 .PhysicalSpaces()
                 .Items(1)
                 .LightingZones()
                 .Items(0)
                 .LightingConnections()
                 .Items(0)
                 .SetChannelUID(TGuid::NewGuid());
         },
         "names no project channel"},
        {"one-sided assignment",
         [](TBrevantiProject& p) { p.Devices().Items(0).Channels().Items(1).SetControlPointUID({}); },
         "not assigned back"},
        {"device outside the site", [](TBrevantiProject& p) { p.Devices().Items(2).SetSpaceUID(TGuid::NewGuid()); },
         "names no space"},
        {"duplicate device", [](TBrevantiProject& p) { p.Devices().Add(p.Devices().Items(0).CreateCopy()); },
         "used twice"},
        {"duplicate channel",
         [](TBrevantiProject& p) {
             auto copy = p.Devices().Items(0).CreateCopy();
             // A new device UID means only the channel UID is shared, so the duplicate-channel
             // report is not masked by a duplicate-device one.
             copy->SetDeviceUID(TGuid::NewGuid());
             copy->Channels().Items(1).SetUID(p.Devices().Items(0).Channels().Items(1).GetUID());
             p.Devices().Add(std::move(copy));
         },
         "has a UID used twice"},
        {"self-link",
         [](TBrevantiProject& p) {
             const TGuid channel = p.Devices().Items(0).Channels().Items(1).GetUID();
             p.Devices().ChannelLinks().AddLink(channel, channel);
         },
         "links a channel to itself"},
        {"null device UID", [](TBrevantiProject& p) { p.Devices().Items(0).SetDeviceUID({}); }, "UID is null"},
        {"channel with a zone's UID",
         [](TBrevantiProject& p) {
             const TGuid zone = p.Site()
                                    .Buildings()
                                    .Items(0)
                                    .Floors()
                                    .Items(0)
                                    .PhysicalSpaces()
                                    .Items(0)
                                    .LightingZones()
                                    .Items(0)
                                    .GetUID();
             // A channel may not reuse the UID of any item in the site tree, such as this zone.
             p.Devices().Items(0).Channels().Items(0).SetUID(zone);
         },
         "has the UID of an item of the site"},
    };
    for (const Case& c : cases) {
        TBrevantiProject project;
        ASSERT_TRUE(project.FromJSON(sound));
        c.damage(project);
        const auto problems = CheckProjectInvariants(project);
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << c.name << ": " << problems.front();
        // Each problem line is also checked, so damage to project devices is never reported
        // against default devices.
        for (const std::string& problem : problems) // damage to project devices is not blamed on default devices
            EXPECT_EQ(problem.find("default device"), std::string::npos) << c.name << ": " << problem;
    }
}

} // namespace
} // namespace brevanti
