/*
 * Builds what the duplicate-settings dialog shows and carries out the copy it asks for. It
 * produces the texts naming the source device and its place, and the tree of devices that can take
 * the source's settings. The tree is rebuilt from the project's site and device list on each call.
 * DuplicateSettings then takes the UIDs chosen from it and copies the settings device by device.
 */
#include "appcore/settings_duplication.h"

#include "appcore/wizard_texts.h"
#include "model/brevanti_project.h"
#include "model/name_compare.h"

#include <algorithm>

namespace brevanti {

std::string DuplicationDeviceText(const TDbDevice& device) {
    // An unlabeled device shows its description alone, with no empty parentheses.
    if (device.GetLabeling().empty())
        return device.GetDeviceDescription();
    return device.GetDeviceDescription() + " (" + device.GetLabeling() + ")";
}

std::string DuplicationSourceText(const TDbDevice& source) {
    return texts::kSourceDevicePrefix + DuplicationDeviceText(source);
}

std::string DuplicationLocationText(const TBrevantiProject& project, const TDbDevice& source) {
    const TSite& site = project.Site();
    // Each lookup starts from the result of the one before, and a missing space, floor or building
    // ends the chain with null. A non-null building therefore means floor and space were found
    // too, so both are non-null when used below.
    const TPhysicalSpace* space = site.PhysicalSpaceByUID(source.GetSpaceUID());
    const TFloor* floor = space ? site.FloorByUID(space->GetFloorUID()) : nullptr;
    const TBuilding* building = floor ? site.BuildingByUID(floor->GetBuildingUID()) : nullptr;
    if (building == nullptr)
        return {};
    return texts::kLocationPrefix + building->GetBuildingName() + ", " + floor->GetFloorName() + ", " +
           space->GetSpaceName();
}

std::optional<TDuplicationNode> BuildDuplicationTree(const TBrevantiProject& project, const TGuid& sourceUid) {
    const TDbDevices& devices = project.Devices();
    const TDbDevice* source = devices.DeviceByUID(sourceUid);
    if (source == nullptr)
        return std::nullopt;
    // Only devices of the source's type are offered, compared by the device type's UID.
    const TGuid& typeUid = source->DeviceType().GetUID();
    const TSite& site = project.Site();
    // Site and building nodes start expanded, floor and space nodes collapsed. The root is
    // returned even when no device qualifies, and then has no children.
    TDuplicationNode root{TDuplicationNodeKind::dnkSite, site.GetSiteName(), site.GetUID().ToString(), true, {}};
    for (const auto& building : site.Buildings()) {
        TDuplicationNode b{
            TDuplicationNodeKind::dnkBuilding, building->GetBuildingName(), building->GetUID().ToString(), true, {}};
        for (const auto& floor : building->Floors()) {
            TDuplicationNode f{
                TDuplicationNodeKind::dnkFloor, floor->GetFloorName(), floor->GetUID().ToString(), false, {}};
            for (const auto& space : floor->PhysicalSpaces()) {
                TDuplicationNode s{
                    TDuplicationNodeKind::dnkSpace, space->GetSpaceName(), space->GetUID().ToString(), false, {}};
                std::vector<std::pair<std::string, TDuplicationNode>> keyed;
                for (const TDbDevice* device : devices.DevicesInSpace(space->GetUID())) {
                    if (device == source || device->DeviceType().GetUID() != typeUid)
                        continue;
                    std::string text = DuplicationDeviceText(*device);
                    // Devices are ordered by the name sort key rather than the raw text; the
                    // stable sort keeps the DevicesInSpace order for equal keys.
                    std::string key = NameSortKey(text);
                    keyed.emplace_back(std::move(key), TDuplicationNode{TDuplicationNodeKind::dnkDevice,
                                                                        std::move(text),
                                                                        device->GetDeviceUID().ToString(),
                                                                        false,
                                                                        {}});
                }
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [](const auto& a, const auto& c) { return a.first < c.first; });
                for (auto& entry : keyed)
                    s.Children.push_back(std::move(entry.second));
                // Pruning runs bottom up: a space without devices drops out, which can leave its
                // floor, and then its building, empty so that they drop out too.
                if (!s.Children.empty())
                    f.Children.push_back(std::move(s));
            }
            if (!f.Children.empty())
                b.Children.push_back(std::move(f));
        }
        if (!b.Children.empty())
            root.Children.push_back(std::move(b));
    }
    return root;
}

std::vector<TGuid> DuplicateSettings(TDbDevices& devices, const TGuid& sourceUid, const std::vector<TGuid>& targets) {
    std::vector<TGuid> failed;
    const TDbDevice* source = devices.DeviceByUID(sourceUid);
    for (const TGuid& uid : targets) {
        TDbDevice* target = devices.DeviceByUID(uid);
        // When the source is missing, every target fails, in the order given.
        if (source == nullptr || target == nullptr) {
            failed.push_back(uid);
            continue;
        }
        // The source listed as its own target is skipped and not reported as failed.
        if (target == source)
            continue;
        // A copy that throws std::exception reports only that target, and the loop goes on with
        // the rest.
        try {
            target->SettingsCopyFrom(*source);
        } catch (const std::exception&) {
            failed.push_back(uid);
        }
    }
    return failed;
}

} // namespace brevanti
