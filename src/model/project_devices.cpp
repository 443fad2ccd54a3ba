/*
 * Holds a project's devices and the channel links between their channels, and answers lookups
 * through three hash indexes: device by UID, channel by UID together with its device, and devices
 * by space. While fIndexValid is set, the add and remove hooks keep those indexes up to date one
 * device at a time; operations that drop or reorder many devices clear the flag, and EnsureIndexes
 * rebuilds everything on the next indexed query. Removing devices also removes every link to their
 * channels. Each device's fOwner back pointer is set on add, cleared on remove, clear and bulk
 * removal, and moved to the other list on swap.
 */
#include "model/project_devices.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/name_compare.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

namespace {

// Returned by reference for a space with no devices, so DevicesInSpace can return a reference in
// every case.
const std::vector<TDbDevice*> kNoDevices;

} // namespace

TDbDevices::~TDbDevices() = default;

// The methods are const because only lookup state changes; with duplicate UIDs a later lookup
// returns the first device, and each space list keeps list order.
void TDbDevices::IndexDevice(TDbDevice& device) const {
    // try_emplace keeps the earlier entry: the first device in list order wins, as a scan would find it.
    if (!fDeviceByUID.try_emplace(device.GetDeviceUID(), &device).second)
        fHasDuplicates = true;
    for (const auto& channel : device.Channels())
        if (!fChannelByUID.try_emplace(channel->GetUID(), ChannelEntry{&device, channel.get()}).second)
            fHasDuplicates = true;
    fDevicesBySpace[device.GetSpaceUID()].push_back(&device);
}

void TDbDevices::UnindexDevice(TDbDevice& device) const {
    // With duplicate UIDs a later device would have to take the removed one's place; rebuild instead.
    if (fHasDuplicates) {
        fIndexValid = false;
        return;
    }
    // With no duplicates known, each entry erased by UID belongs to this device.
    fDeviceByUID.erase(device.GetDeviceUID());
    for (const auto& channel : device.Channels())
        fChannelByUID.erase(channel->GetUID());
    const auto space = fDevicesBySpace.find(device.GetSpaceUID());
    if (space != fDevicesBySpace.end()) {
        auto& list = space->second;
        list.erase(std::find(list.begin(), list.end(), &device));
        if (list.empty())
            fDevicesBySpace.erase(space);
    }
}

// Channels are counted first so the channel map reserves once; indexing in list order makes the
// first device win any duplicate UID.
void TDbDevices::EnsureIndexes() const {
    if (fIndexValid)
        return;
    fDeviceByUID.clear();
    fChannelByUID.clear();
    fDevicesBySpace.clear();
    fHasDuplicates = false;
    fDeviceByUID.reserve(fItems.size());
    size_t channels = 0;
    for (const auto& device : fItems)
        channels += size_t(device->Channels().Count());
    fChannelByUID.reserve(channels);
    for (const auto& device : fItems)
        IndexDevice(*device);
    fIndexValid = true;
}

// While the indexes are invalid the new device is left to the next rebuild.
void TDbDevices::DoItemAdded(TDbDevice& device) {
    device.fOwner = this;
    if (fIndexValid)
        IndexDevice(device);
}

// Runs before the device leaves the list, while its channels can still be enumerated for
// unindexing.
void TDbDevices::DoItemRemoving(TDbDevice& device) {
    device.fOwner = nullptr;
    if (fIndexValid)
        UnindexDevice(device);
}

// Empty indexes describe an empty list exactly, so they are marked valid and no rebuild follows.
void TDbDevices::DoClearing() {
    for (const auto& device : fItems)
        device->fOwner = nullptr;
    fDeviceByUID.clear();
    fChannelByUID.clear();
    fDevicesBySpace.clear();
    fHasDuplicates = false;
    fIndexValid = true;
}

// Unlike Clear alone, this also drops every channel link.
void TDbDevices::ClearDevices() {
    Clear();
    fChannelLinks.Clear();
}

// Each device's back pointer is moved to the list that now holds it; the indexes and both flags
// travel with the items because they describe them.
void TDbDevices::Swap(TDbDevices& other) noexcept {
    if (&other == this)
        return;
    fItems.swap(other.fItems);
    for (const auto& device : fItems)
        device->fOwner = this;
    for (const auto& device : other.fItems)
        device->fOwner = &other;
    fChannelLinks.Swap(other.fChannelLinks);
    std::swap(fIndexValid, other.fIndexValid);
    std::swap(fHasDuplicates, other.fHasDuplicates);
    fDeviceByUID.swap(other.fDeviceByUID);
    fChannelByUID.swap(other.fChannelByUID);
    fDevicesBySpace.swap(other.fDevicesBySpace);
}

template <typename Out> void TDbDevices::WriteMembers(Out& out) const {
    out.Array("ChannelLinks", [&](auto& o) { fChannelLinks.WriteElements(o); });
    out.Array("Devices", [&](auto& devices) {
        for (const auto& device : fItems)
            devices.ElementObject([&](auto& element) { device->WriteMembers(element); });
    });
}
BREVANTI_JSON_WRITERS(TDbDevices)

json TDbDevices::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

// A missing or unreadable ChannelLinks member only makes the result false and loading goes on; a
// missing Devices array returns false at once.
bool TDbDevices::FromJSON(const json& source) {
    ClearDevices();
    bool result = true;
    const json* links = Member(source, "ChannelLinks");
    if (links == nullptr || !fChannelLinks.FromJSON(*links))
        result = false;
    const json* devices = Member(source, "Devices");
    if (devices == nullptr || !devices->is_array())
        return false;
    for (const json& element : *devices) {
        auto device = std::make_unique<TDbDevice>();
        // A device that fails to read is dropped, the rest still load, and the result becomes
        // false.
        if (device->FromJSON(element))
            Add(std::move(device));
        else
            result = false;
    }
    return result;
}

TDbDevice* TDbDevices::DeviceByUID(const TGuid& deviceUID) const {
    EnsureIndexes();
    const auto it = fDeviceByUID.find(deviceUID);
    return it == fDeviceByUID.end() ? nullptr : it->second;
}

// Not indexed: a linear scan returning the first device in list order with that base radio id.
TDbDevice* TDbDevices::DeviceByBaseRadioId(const TEnOceanRadioId& radioId) const {
    for (const auto& device : fItems)
        if (device->GetBaseRadioId() == radioId)
            return device.get();
    return nullptr;
}

TDbDevice* TDbDevices::DeviceByChannelUID(const TGuid& projectChannelUID) const {
    EnsureIndexes();
    const auto it = fChannelByUID.find(projectChannelUID);
    return it == fChannelByUID.end() ? nullptr : it->second.Device;
}

TProjectDeviceChannel* TDbDevices::ChannelByUID(const TGuid& projectChannelUID) const {
    EnsureIndexes();
    const auto it = fChannelByUID.find(projectChannelUID);
    return it == fChannelByUID.end() ? nullptr : it->second.Channel;
}

// No index covers settings, so every channel's settings of every device are searched.
TProjectDeviceSetting* TDbDevices::SettingByUID(const TGuid& settingUID) const {
    for (const auto& device : fItems)
        for (const auto& channel : device->Channels())
            for (const auto& setting : channel->Settings())
                if (setting->GetUID() == settingUID)
                    return setting.get();
    return nullptr;
}

// The device comes from the index and its position from a pointer scan, so duplicates resolve to
// the same first device.
int TDbDevices::IndexOfDevice(const TGuid& deviceUID) const {
    const TDbDevice* device = DeviceByUID(deviceUID);
    if (device == nullptr)
        return -1;
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == device)
            return static_cast<int>(i);
    return -1;
}

int TDbDevices::IndexOfDevice(const TEnOceanRadioId& baseRadioId) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->GetBaseRadioId() == baseRadioId)
            return static_cast<int>(i);
    return -1;
}

int TDbDevices::IndexOfDeviceType(const TGuid& deviceTypeUID) const {
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->DeviceType().GetUID() == deviceTypeUID)
            return static_cast<int>(i);
    return -1;
}

// The reference points into the index, so adding or removing devices of that space, or a rebuild,
// can change or invalidate it.
const std::vector<TDbDevice*>& TDbDevices::DevicesInSpace(const TGuid& spaceUID) const {
    EnsureIndexes();
    const auto it = fDevicesBySpace.find(spaceUID);
    return it == fDevicesBySpace.end() ? kNoDevices : it->second;
}

// The first device in list order with a matching channel wins; on false the output parameter is
// left untouched.
bool TDbDevices::ChannelAssignedToControlPoint(const TGuid& controlPointUID, TProjectDeviceChannel*& channel) const {
    for (const auto& device : fItems) {
        if (TProjectDeviceChannel* found = device->Channels().ChannelAssignedToControlPoint(controlPointUID)) {
            channel = found;
            return true;
        }
    }
    return false;
}

void TDbDevices::RemoveDevice(int index) {
    TDbDevice& device = Items(index);
    // The channel UIDs are collected and their links removed before Delete, while the device still
    // exists.
    std::unordered_set<TGuid> channels;
    for (const auto& channel : device.Channels())
        channels.insert(channel->GetUID());
    fChannelLinks.RemoveAllLinksToAny(channels);
    Delete(index);
}

void TDbDevices::RemoveDevice(const TGuid& deviceUID) {
    const int index = IndexOfDevice(deviceUID);
    if (index >= 0)
        RemoveDevice(index);
}

void TDbDevices::RemoveDevice(const TEnOceanRadioId& baseRadioId) {
    const int index = IndexOfDevice(baseRadioId);
    if (index >= 0)
        RemoveDevice(index);
}

// The predicate sees each device of the unchanged list before anything is removed; returns the
// removed devices' channel UIDs, empty when none matched.
std::unordered_set<TGuid> TDbDevices::RemoveDevicesWhere(const std::function<bool(const TDbDevice&)>& predicate) {
    std::unordered_set<TGuid> channels;
    std::vector<bool> selected(fItems.size());
    bool any = false;
    for (size_t i = 0; i < fItems.size(); ++i) {
        if (!predicate(*fItems[i]))
            continue;
        selected[i] = any = true;
        for (const auto& channel : fItems[i]->Channels())
            channels.insert(channel->GetUID());
    }
    if (!any)
        return channels;
    fChannelLinks.RemoveAllLinksToAny(channels);
    // Compacts in place: with devices A, B, C and only B selected, A stays at 0, C moves into slot
    // 1 and destroys B, and the resize drops the emptied last slot.
    size_t kept = 0;
    for (size_t i = 0; i < fItems.size(); ++i) {
        if (selected[i])
            fItems[i]->fOwner = nullptr;
        else
            fItems[kept++] = std::move(fItems[i]);
    }
    fItems.resize(kept);
    // One rebuild on the next query costs less than unindexing many devices one by one.
    fIndexValid = false;
    return channels;
}

// Only the links go; the device and its channels stay in the list.
void TDbDevices::RemoveDeviceChannelLinks(const TGuid& deviceUID) {
    const TDbDevice* device = DeviceByUID(deviceUID);
    if (device == nullptr)
        return;
    std::unordered_set<TGuid> channels;
    for (const auto& channel : device->Channels())
        channels.insert(channel->GetUID());
    fChannelLinks.RemoveAllLinksToAny(channels);
}

void TDbDevices::RemoveControlPoint(const TGuid& controlPointUID) {
    RemoveControlPoints({controlPointUID});
}

// Every channel assigned to any of these control points is unassigned by setting an empty GUID.
void TDbDevices::RemoveControlPoints(const std::unordered_set<TGuid>& controlPointUIDs) {
    if (controlPointUIDs.empty())
        return;
    for (const auto& device : fItems)
        for (const auto& channel : device->Channels())
            if (controlPointUIDs.contains(channel->GetControlPointUID()))
                channel->SetControlPointUID(TGuid{});
}

// True when any channel of the device appears in a link; false for an unknown device.
bool TDbDevices::DeviceIsLinked(const TGuid& deviceUID) const {
    const TDbDevice* device = DeviceByUID(deviceUID);
    if (device == nullptr)
        return false;
    return std::any_of(device->Channels().begin(), device->Channels().end(),
                       [this](const auto& channel) { return fChannelLinks.ChannelIsLinked(channel->GetUID()); });
}

bool TDbDevices::SendersToDeviceHaveRadioIds(const TGuid& deviceUID) const {
    const TDbDevice* device = DeviceByUID(deviceUID);
    if (device == nullptr)
        return false;
    // DeviceByUID has already rebuilt the indexes, so the channel map is read directly; a device
    // with no senders gives true.
    for (const auto& channel : device->Channels()) {
        for (const TGuid& sender : fChannelLinks.SendersToChannelRef(channel->GetUID())) {
            const auto it = fChannelByUID.find(sender);
            if (it == fChannelByUID.end())
                continue; // a link end that names no channel of this list
            if (it->second.Device->GetBaseRadioId() == kNoRadioId)
                return false;
        }
    }
    return true;
}

// Each key is built once per device and the stable sort keeps list order for equal keys; the index
// is invalidated so each space list is rebuilt in the new order.
void TDbDevices::SortByDescriptionAndLabeling() {
    std::vector<std::pair<std::string, std::unique_ptr<TDbDevice>>> keyed;
    keyed.reserve(fItems.size());
    for (auto& device : fItems)
        keyed.emplace_back(NameSortKey(device->GetDeviceDescription() + " (" + device->GetLabeling() + ")"),
                           std::move(device));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        fItems[i] = std::move(keyed[i].second);
    fIndexValid = false;
}

// Linkable either through EEPs, when both channels are EEP channels, the receiver processes the
// sender's channel type and some transmitted EEP is in its received list, or through MSC
// functions.
bool TDbDevices::ChannelsCanLink(const TGuid& senderChannelId, const TGuid& receiverChannelId) const {
    const TProjectDeviceChannel* sender = ChannelByUID(senderChannelId);
    const TProjectDeviceChannel* receiver = ChannelByUID(receiverChannelId);
    if (sender == nullptr || receiver == nullptr)
        return false;
    const TDbDeviceChannel& from = sender->Channel();
    const TDbDeviceChannel& to = receiver->Channel();
    const TDbDeviceChannelEep* fromEep = from.AsEepChannel();
    const TDbDeviceChannelEep* toEep = to.AsEepChannel();
    if (fromEep != nullptr && toEep != nullptr &&
        to.ProcessesRxChannelType(from.GetDeviceChannelType().DeviceChannelTypeId)) {
        for (const std::string& eep : fromEep->TxEEPs())
            if (std::find(toEep->RxEEPs().begin(), toEep->RxEEPs().end(), eep) != toEep->RxEEPs().end())
                return true;
    }
    // Any shared bit suffices: a transmit mask 0b0110 and a receive mask 0b0100 share bit 2, so
    // the channels can link.
    return (from.GetMSCFunctionsTxMask() & to.GetMSCFunctionsRxMask()) != 0;
}

} // namespace brevanti
