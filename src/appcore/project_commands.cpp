/*
 * Carries out the project-tree commands. Each command looks its target up again from the node tag
 * and asks the engineer through IMainWindowDialogs where needed. It then changes the project and
 * returns a TCommandOutcome naming the nodes to expand or select and whether the tree is rebuilt.
 * Renaming a space, zone or control point reruns the automatic channel tags of the spaces
 * involved. The copied space is held as a UID between CopySpace and PasteSpace.
 */
#include "appcore/project_commands.h"

#include "appcore/space_paste.h"
#include "appcore/ui_texts.h"
#include "model/brevanti_project.h"
#include "model/device_library.h"
#include "model/project_document.h"

#include <unordered_set>

namespace brevanti {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    // A suffix longer than the text gives false before compare could receive an out-of-range
    // position.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TProjectCommands::TProjectCommands(TProjectDocument& document, IMainWindowDialogs& dialogs)
    : fDocument(document), fDialogs(dialogs) {}

std::optional<std::string> TProjectCommands::AskName(const char* title, const std::string& text) {
    // Every name dialog is capped at texts::kNameMaxLength characters.
    return fDialogs.AskText(title, text, texts::kNameMaxLength);
}

// Called only after an edit has succeeded. A cancelled or refused command returns an outcome with
// every flag still false, and the document stays unmodified.
void TProjectCommands::Changed(TCommandOutcome& outcome) {
    outcome.ModelChanged = true;
    outcome.Rebuild = true;
    fDocument.SetModified();
}

void TProjectCommands::AutosetTagsAround(const TGuid& spaceUID) {
    TBrevantiProject& project = fDocument.Project();
    const TPhysicalSpace* space = project.Site().PhysicalSpaceByUID(spaceUID);
    // The set starts with the space itself, so that space is retagged even when the look-up finds
    // nothing. It also retags each space only once when several control points use controllers of
    // one space.
    std::unordered_set<TGuid> spaces{spaceUID};
    // A controller of another space may be assigned to a control point here: its tags name this space too.
    if (space != nullptr)
        for (const auto& zone : space->LightingZones())
            for (const auto& point : zone->LightingConnections())
                if (!point->GetChannelUID().IsEmpty())
                    if (const TDbDevice* device = project.Devices().DeviceByChannelUID(point->GetChannelUID()))
                        spaces.insert(device->GetSpaceUID());
    for (const TGuid& uid : spaces)
        project.AutosetDeviceChannelTagsForSpace(uid);
}

TCommandOutcome TProjectCommands::RenameSite(const std::string& tag) {
    TCommandOutcome outcome;
    (void)tag;
    TSite& site = fDocument.Project().Site();
    const auto name = AskName(texts::kSiteNameTitle, site.GetSiteName());
    // Unlike buildings and below, an empty or unchanged site name is dropped silently, with no
    // error dialog.
    if (name && !name->empty() && *name != site.GetSiteName()) {
        site.SetSiteName(*name);
        Changed(outcome);
    }
    return outcome;
}

TCommandOutcome TProjectCommands::AddBuilding(const std::string& siteTag) {
    TCommandOutcome outcome;
    // Cancel returns quietly. An empty name is reported like a failed creation.
    const auto name = AskName(texts::kAddBuildingTitle, "");
    if (!name)
        return outcome;
    TSite& site = fDocument.Project().Site();
    TBuilding* building = name->empty() ? nullptr : site.AddBuildingAndDefaultChildren(*name);
    if (building == nullptr) {
        fDialogs.ShowError(texts::kCreateBuildingFailTitle, texts::kCreateBuildingFailMessage);
        return outcome;
    }
    Changed(outcome);
    // Items(0) relies on AddBuildingAndDefaultChildren having created a floor, a space and a zone.
    // The expand list opens the path down to that zone, through the zones group whose tag is the
    // space UID plus kZonesGroupSuffix.
    const TFloor& floor = building->Floors().Items(0);
    const TPhysicalSpace& space = floor.PhysicalSpaces().Items(0);
    outcome.Expand = {siteTag,
                      building->GetUID().ToString(),
                      floor.GetUID().ToString(),
                      space.GetUID().ToString(),
                      space.GetUID().ToString() + kZonesGroupSuffix,
                      space.LightingZones().Items(0).GetUID().ToString()};
    return outcome;
}

TCommandOutcome TProjectCommands::RenameBuilding(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TSite& site = fDocument.Project().Site();
    TBuilding* building = uid ? site.BuildingByUID(*uid) : nullptr;
    if (building == nullptr)
        return outcome;
    // The old name is copied before the dialog, because the site renames buildings by their
    // current name.
    const std::string old = building->GetBuildingName();
    const auto name = AskName(texts::kBuildingNameTitle, old);
    if (!name)
        return outcome;
    if (name->empty() || !site.RenameBuilding(old, *name)) {
        fDialogs.ShowError(texts::kRenameBuildingFailTitle, texts::kRenameBuildingFailMessage);
        return outcome;
    }
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteBuilding(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Site().BuildingByUID(*uid) == nullptr)
        return outcome;
    // Only buildings and floors ask for confirmation. Spaces, zones, control points and devices
    // are deleted without asking.
    if (!fDialogs.Confirm(texts::kDeleteBuildingConfirmTitle, texts::kDeleteBuildingConfirmMessage))
        return outcome;
    fDocument.Project().DeleteBuilding(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::AddFloor(const std::string& buildingTag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(buildingTag);
    TBuilding* building = uid ? fDocument.Project().Site().BuildingByUID(*uid) : nullptr;
    if (building == nullptr)
        return outcome;
    const auto name = AskName(texts::kAddFloorTitle, "");
    if (!name)
        return outcome;
    TFloor* floor = name->empty() ? nullptr : building->AddFloorAndDefaultChildren(*name);
    if (floor == nullptr) {
        fDialogs.ShowError(texts::kCreateFloorFailTitle, texts::kCreateFloorFailMessage);
        return outcome;
    }
    Changed(outcome);
    const TPhysicalSpace& space = floor->PhysicalSpaces().Items(0);
    // The expand path starts at the building tag passed in and reaches the new floor's default
    // space and zone.
    outcome.Expand = {buildingTag, floor->GetUID().ToString(), space.GetUID().ToString(),
                      space.GetUID().ToString() + kZonesGroupSuffix,
                      space.LightingZones().Items(0).GetUID().ToString()};
    return outcome;
}

TCommandOutcome TProjectCommands::RenameFloor(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TSite& site = fDocument.Project().Site();
    TFloor* floor = uid ? site.FloorByUID(*uid) : nullptr;
    // Floors are renamed by name within their building, so a floor whose building cannot be found
    // is left alone.
    TBuilding* building = floor ? site.BuildingByUID(floor->GetBuildingUID()) : nullptr;
    if (building == nullptr)
        return outcome;
    const std::string old = floor->GetFloorName();
    const auto name = AskName(texts::kFloorNameTitle, old);
    if (!name)
        return outcome;
    if (name->empty() || !building->RenameFloor(old, *name)) {
        fDialogs.ShowError(texts::kRenameFloorFailTitle, texts::kRenameFloorFailMessage);
        return outcome;
    }
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteFloor(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Site().FloorByUID(*uid) == nullptr)
        return outcome;
    if (!fDialogs.Confirm(texts::kDeleteFloorConfirmTitle, texts::kDeleteFloorConfirmMessage))
        return outcome;
    fDocument.Project().DeleteFloor(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::AddSpace(const std::string& floorTag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(floorTag);
    TFloor* floor = uid ? fDocument.Project().Site().FloorByUID(*uid) : nullptr;
    if (floor == nullptr)
        return outcome;
    const auto name = AskName(texts::kAddSpaceTitle, "");
    if (!name)
        return outcome;
    TPhysicalSpace* space = name->empty() ? nullptr : floor->AddPhysicalSpaceAndDefaultChildren(*name);
    if (space == nullptr) {
        fDialogs.ShowError(texts::kCreateSpaceFailTitle, texts::kCreateSpaceFailMessage);
        return outcome;
    }
    Changed(outcome);
    outcome.Expand = {floorTag, space->GetUID().ToString(), space->GetUID().ToString() + kZonesGroupSuffix,
                      space->LightingZones().Items(0).GetUID().ToString()};
    return outcome;
}

TCommandOutcome TProjectCommands::PasteSpace(const std::string& floorTag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(floorTag);
    // Nothing has been copied, or the copy was cleared when its space was deleted.
    if (!uid || fCopiedSpace.IsEmpty())
        return outcome;
    bool failed = false;
    std::vector<TLinksLeftOut> leftOut;
    TPhysicalSpace* clone = brevanti::PasteSpace(fDocument.Project(), *uid, fCopiedSpace, failed, leftOut);
    // The failure flag and the returned clone are independent. The error can be shown while a
    // clone is still placed and reported as a change.
    if (failed)
        fDialogs.ShowError(texts::kPasteSpaceFailTitle, texts::kPasteSpaceFailMessage);
    if (clone == nullptr)
        return outcome;
    Changed(outcome);
    // Each device whose links did not fit gets one line: its tree text, or its UID when it is no
    // longer found. The line gives the link count, with "link" only for exactly 1, and the
    // capacity. For example, 3 links against a capacity of 2 read "3 links", then the holds text,
    // then 2.
    if (!leftOut.empty()) {
        std::string message = texts::kPasteLinksLeftOutStart;
        for (const TLinksLeftOut& item : leftOut) {
            const TDbDevice* device = fDocument.Project().Devices().DeviceByUID(item.DeviceUID);
            message += "\n" + (device ? DeviceNodeText(*device) : item.DeviceUID.ToString()) + ": " +
                       std::to_string(item.Links) + (item.Links == 1 ? " link" : " links") +
                       texts::kPasteLinksLeftOutHolds + std::to_string(item.Capacity) + texts::kPasteLinksLeftOutEnd;
        }
        fDialogs.ShowError(texts::kLinkTableFullTitle, message);
    }
    // Only the floor and the new space are opened, not the clone's groups or zones.
    outcome.Expand = {floorTag, clone->GetUID().ToString()};
    return outcome;
}

TCommandOutcome TProjectCommands::CopySpace(const std::string& tag) {
    const auto uid = UidOfTag(tag);
    // Only an existing space is remembered. The outcome stays empty because copying changes
    // nothing.
    if (uid && fDocument.Project().Site().PhysicalSpaceByUID(*uid))
        fCopiedSpace = *uid;
    return {};
}

bool TProjectCommands::PasteSpaceEnabled() const {
    // DeleteSpace clears fCopiedSpace, but deleting the space's building or floor does not. So
    // existence is checked again here.
    return !fCopiedSpace.IsEmpty() && fDocument.Project().Site().PhysicalSpaceByUID(fCopiedSpace) != nullptr;
}

TCommandOutcome TProjectCommands::RenameSpace(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TSite& site = fDocument.Project().Site();
    TPhysicalSpace* space = uid ? site.PhysicalSpaceByUID(*uid) : nullptr;
    TFloor* floor = space ? site.FloorByUID(space->GetFloorUID()) : nullptr;
    if (floor == nullptr)
        return outcome;
    const std::string old = space->GetSpaceName();
    const auto name = AskName(texts::kSpaceNameTitle, old);
    if (!name)
        return outcome;
    if (name->empty() || !floor->RenamePhysicalSpace(old, *name)) {
        fDialogs.ShowError(texts::kRenameSpaceFailTitle, texts::kRenameSpaceFailMessage);
        return outcome;
    }
    // The tags are retagged after the rename succeeds, because they carry the space's name.
    AutosetTagsAround(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteSpace(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Site().PhysicalSpaceByUID(*uid) == nullptr)
        return outcome;
    fDocument.Project().DeletePhysicalSpace(*uid);
    // Forgetting the deleted space stops PasteSpace from being offered a UID that no longer
    // resolves.
    if (fCopiedSpace == *uid)
        fCopiedSpace = TGuid{};
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::AddZone(const std::string& spaceTag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(spaceTag);
    TPhysicalSpace* space = uid ? fDocument.Project().Site().PhysicalSpaceByUID(*uid) : nullptr;
    if (space == nullptr)
        return outcome;
    const auto name = AskName(texts::kAddZoneTitle, "");
    if (!name)
        return outcome;
    TLightingZone* zone = name->empty() ? nullptr : space->AddLightingZoneAndDefaultChildren(*name);
    if (zone == nullptr) {
        fDialogs.ShowError(texts::kCreateZoneFailTitle, texts::kCreateZoneFailMessage);
        return outcome;
    }
    Changed(outcome);
    // The path opens the space, its zones group and the new zone.
    outcome.Expand = {spaceTag, space->GetUID().ToString() + kZonesGroupSuffix, zone->GetUID().ToString()};
    return outcome;
}

TCommandOutcome TProjectCommands::RenameZone(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TSite& site = fDocument.Project().Site();
    TLightingZone* zone = uid ? site.LightingZoneByUID(*uid) : nullptr;
    TPhysicalSpace* space = zone ? site.PhysicalSpaceByUID(zone->GetPhysicalSpaceUID()) : nullptr;
    if (space == nullptr)
        return outcome;
    const std::string old = zone->GetZoneName();
    const auto name = AskName(texts::kZoneNameTitle, old);
    if (!name)
        return outcome;
    if (name->empty() || !space->RenameLightingZone(old, *name)) {
        fDialogs.ShowError(texts::kRenameZoneFailTitle, texts::kRenameZoneFailMessage);
        return outcome;
    }
    AutosetTagsAround(space->GetUID());
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteZone(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Site().LightingZoneByUID(*uid) == nullptr)
        return outcome;
    fDocument.Project().DeleteLightingZone(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::AddControlPoint(const std::string& zoneTag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(zoneTag);
    TLightingZone* zone = uid ? fDocument.Project().Site().LightingZoneByUID(*uid) : nullptr;
    if (zone == nullptr)
        return outcome;
    const auto name = AskName(texts::kAddControlPointTitle, "");
    if (!name)
        return outcome;
    // A zone refusing the connection is reported the same way as an empty name.
    if (name->empty() || zone->AddLightingConnection(*name) == nullptr) {
        fDialogs.ShowError(texts::kCreateControlPointFailTitle, texts::kCreateControlPointFailMessage);
        return outcome;
    }
    Changed(outcome);
    // Only the zone is opened, so the new control point shows under it.
    outcome.Expand = {zoneTag};
    return outcome;
}

TCommandOutcome TProjectCommands::RenameControlPoint(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TSite& site = fDocument.Project().Site();
    TLightingConnection* point = uid ? site.LightingConnectionByUID(*uid) : nullptr;
    // The zone is found from the connection's UID, because the rename happens by name inside that
    // zone.
    TLightingZone* zone = point ? site.LightingZoneForConnection(*uid) : nullptr;
    if (zone == nullptr)
        return outcome;
    const std::string old = point->GetConnectionName();
    const auto name = AskName(texts::kControlPointNameTitle, old);
    if (!name)
        return outcome;
    if (name->empty() || !zone->RenameLightingConnection(old, *name)) {
        fDialogs.ShowError(texts::kRenameControlPointFailTitle, texts::kRenameControlPointFailMessage);
        return outcome;
    }
    // The retag covers the zone's space and, through AutosetTagsAround, the spaces of controllers
    // assigned there.
    AutosetTagsAround(zone->GetPhysicalSpaceUID());
    Changed(outcome);
    return outcome;
}

bool TProjectCommands::RemoveAssociationEnabled(const std::string& controlPointTag) const {
    const auto uid = UidOfTag(controlPointTag);
    const TLightingConnection* point = uid ? fDocument.Project().Site().LightingConnectionByUID(*uid) : nullptr;
    // Only the control point's side is checked. A stale claim also enables the command, and
    // RemoveAssociationToChannel clears such a claim.
    return point != nullptr && !point->GetChannelUID().IsEmpty();
}

TCommandOutcome TProjectCommands::RemoveAssociationToChannel(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TBrevantiProject& project = fDocument.Project();
    TLightingConnection* point = uid ? project.Site().LightingConnectionByUID(*uid) : nullptr;
    if (point == nullptr || point->GetChannelUID().IsEmpty())
        return outcome;
    const TGuid channel = point->GetChannelUID();
    const TProjectDeviceChannel* assigned = project.Devices().ChannelByUID(channel);
    if (assigned == nullptr || assigned->GetControlPointUID() != *uid) {
        // A file from before deletes released their control points may name a channel that is gone, or one that
        // serves another control point by now: this claim is stale, and without clearing it the control point
        // could never be assigned again. The channel keeps its own assignment.
        point->SetChannelUID(TGuid{});
    } else if (!project.ReleaseChannelFromControlPoint(channel, *uid)) {
        return outcome;
    }
    Changed(outcome);
    // The control point stays in front, so its "Control Points" tab offers the freed channels at once.
    outcome.Select = uid->ToString();
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteControlPoint(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Site().LightingConnectionByUID(*uid) == nullptr)
        return outcome;
    fDocument.Project().DeleteLightingConnection(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::DeleteDevice(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    if (!uid || fDocument.Project().Devices().DeviceByUID(*uid) == nullptr)
        return outcome;
    fDocument.Project().DeleteDevice(*uid);
    Changed(outcome);
    return outcome;
}

TCommandOutcome TProjectCommands::SetDeviceRadioId(const std::string& tag, const TEnOceanRadioId& radioId) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TDbDevices& devices = fDocument.Project().Devices();
    TDbDevice* device = uid ? devices.DeviceByUID(*uid) : nullptr;
    // Setting the same ID again is a no-op, so the document is not marked modified.
    if (device == nullptr || device->GetBaseRadioId() == radioId)
        return outcome;
    // kNoRadioId may be shared by any number of devices, so only real IDs are checked for
    // duplicates.
    if (radioId != kNoRadioId) {
        for (int i = 0; i < devices.Count(); ++i) {
            // The address comparison skips the device being edited.
            if (&devices.Items(i) != device && devices.Items(i).GetBaseRadioId() == radioId) {
                fDialogs.ShowError(texts::kDuplicateRadioIdTitle, texts::kDuplicateRadioIdMessage);
                return outcome;
            }
        }
    }
    device->SetBaseRadioId(radioId);
    Changed(outcome);
    outcome.Select = uid->ToString();
    return outcome;
}

TCommandOutcome TProjectCommands::RemoveAllLinksToDevice(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TDbDevices& devices = fDocument.Project().Devices();
    // An unlinked device returns without marking the document modified.
    if (!uid || devices.DeviceByUID(*uid) == nullptr || !devices.DeviceIsLinked(*uid))
        return outcome;
    devices.RemoveDeviceChannelLinks(*uid);
    Changed(outcome);
    outcome.Select = uid->ToString();
    return outcome;
}

TCommandOutcome TProjectCommands::RestoreDefaultSettings(const std::string& tag) {
    TCommandOutcome outcome;
    const auto uid = UidOfTag(tag);
    TDbDevice* device = uid ? fDocument.Project().Devices().DeviceByUID(*uid) : nullptr;
    // The confirmation is asked only for a device that has settings.
    if (device == nullptr || !device->HasSettings() ||
        !fDialogs.Confirm(texts::kResetSettingsConfirmTitle, texts::kResetSettingsConfirmMessage))
        return outcome;
    device->SettingsReturnAllToDefaults();
    // Unlike Changed, Rebuild stays false here, because only settings change.
    outcome.ModelChanged = true;
    fDocument.SetModified();
    return outcome;
}

TCommandOutcome TProjectCommands::FindDevice() {
    TCommandOutcome outcome;
    // The dialog opens with kNoRadioId. Cancel returns an empty outcome.
    const auto radioId = fDialogs.AskRadioId(texts::kFindDeviceTitle, kNoRadioId);
    if (!radioId)
        return outcome;
    if (const TDbDevice* device = fDocument.Project().Devices().DeviceByBaseRadioId(*radioId))
        outcome.Select = device->GetDeviceUID().ToString();
    else
        outcome.Status = texts::kFindDeviceNotFound + RadioIdToString(*radioId);
    return outcome;
}

TCommandOutcome TProjectCommands::HandleDrop(TDropSource source, const std::string& sourceUid,
                                             const TTreeNodeRef& target, TDbDevices* discovered,
                                             IDeviceLibrary* library) {
    TCommandOutcome outcome;
    TBrevantiProject& project = fDocument.Project();
    TSite& site = project.Site();
    // The space the drop lands in, and whether the target kind accepts this source.
    const auto targetUid = UidOfTag(target.Tag);
    if (!targetUid)
        return outcome;
    TPhysicalSpace* space = nullptr;
    bool onZoneSide = false;
    // Depth 4 is a space node. Depth 5 is one of its devices or zones groups, whose tags end with
    // their suffix. Depth 6 under a zones group is a zone, which is resolved to its space. Any
    // other depth leaves space null, and the drop is ignored.
    if (target.Depth == 4) {
        space = site.PhysicalSpaceByUID(*targetUid);
    } else if (target.Depth == 5 && EndsWith(target.Tag, kDevicesGroupSuffix)) {
        space = site.PhysicalSpaceByUID(*targetUid);
    } else if (target.Depth == 5 && EndsWith(target.Tag, kZonesGroupSuffix)) {
        space = site.PhysicalSpaceByUID(*targetUid);
        onZoneSide = true;
    } else if (target.Depth == 6 && EndsWith(target.ParentTag, kZonesGroupSuffix)) {
        if (const TLightingZone* zone = site.LightingZoneByUID(*targetUid))
            space = site.PhysicalSpaceByUID(zone->GetPhysicalSpaceUID());
        onZoneSide = true;
    }
    const auto sourceGuid = TGuid::TryParse(sourceUid);
    // Drops on the zone side accept only default devices, and even those are placed in the space
    // itself.
    if (space == nullptr || !sourceGuid || (onZoneSide && source != TDropSource::dsDefaultDevice))
        return outcome;

    // Each placed copy gets a fresh UID and the target space. Its radio ID is cleared unless kept.
    // An empty description takes the type name.
    auto placeCopy = [&](const TDbDevice& original, bool keepRadioId) {
        auto copy = original.CreateCopy();
        copy->SetDeviceUID(TGuid::NewGuid());
        copy->SetSpaceUID(space->GetUID());
        if (!keepRadioId)
            copy->SetBaseRadioId(kNoRadioId);
        if (copy->GetDeviceDescription().empty())
            copy->SetDeviceDescription(copy->DeviceType().GetDeviceTypeName());
        project.Devices().Add(std::move(copy));
    };

    switch (source) {
    case TDropSource::dsDefaultDevice: {
        const TDbDevice* original = project.DefaultDevices().DeviceByUID(*sourceGuid);
        if (original == nullptr)
            return outcome;
        // A default device may be dropped any number of times, so its copy starts without a radio
        // ID.
        placeCopy(*original, false);
        break;
    }
    case TDropSource::dsDiscoveredController: {
        const TDbDevice* original = discovered ? discovered->DeviceByUID(*sourceGuid) : nullptr;
        if (original == nullptr)
            return outcome;
        // Two devices with one radio ID would break every look-up by radio ID.
        if (project.Devices().DeviceByBaseRadioId(original->GetBaseRadioId()) != nullptr) {
            fDialogs.ShowError(texts::kDuplicateRadioIdTitle, texts::kDuplicateRadioIdMessage);
            // The duplicate is dropped from the discovered list. Rebuild refreshes the display,
            // but ModelChanged stays false and the document is not marked modified.
            discovered->RemoveDevice(*sourceGuid);
            outcome.Rebuild = true;
            return outcome;
        }
        placeCopy(*original, true);
        const TGuid typeUID = original->DeviceType().GetUID();
        // When the palette lacks a default device of this type and a library is given, one is read
        // as default. A failed read is skipped silently.
        if (project.DefaultDevices().IndexOfDeviceType(typeUID) < 0 && library != nullptr) {
            auto defaultDevice = std::make_unique<TDbDevice>();
            if (library->SqliteProjectDeviceReadAsDefault(typeUID, *defaultDevice).NoError)
                project.DefaultDevices().Add(std::move(defaultDevice));
        }
        // Removal comes last because original points into the discovered list. placeCopy and the
        // type UID have to read it first.
        discovered->RemoveDevice(*sourceGuid);
        break;
    }
    case TDropSource::dsDeviceNode: {
        TDbDevice* device = project.Devices().DeviceByUID(*sourceGuid);
        // Dropping a device on its own space is a no-op.
        if (device == nullptr || device->GetSpaceUID() == space->GetUID())
            return outcome;
        device->SetSpaceUID(space->GetUID());
        break;
    }
    case TDropSource::dsChannelNode:
    case TDropSource::dsControlPointNode:
    case TDropSource::dsLinkableChannel:
    case TDropSource::dsAssignableChannel:
        // Channels and control points are linked and assigned in their own tabs; they never land in a space.
        return outcome;
    }
    Changed(outcome);
    // The target space and its devices group are opened, so the placed or moved device is visible.
    outcome.Expand = {space->GetUID().ToString(), space->GetUID().ToString() + kDevicesGroupSuffix};
    return outcome;
}

} // namespace brevanti
