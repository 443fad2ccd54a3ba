/*
 * Implements a project channel and the list that holds a device's channels. A project channel owns
 * one library channel object, either a plain one or the EEP kind, plus its settings, a control
 * point assignment and a tag string, under its own UID. The list sets each channel's fOwner when
 * the channel is added and clears it when the channel is removed. Identity changes therefore
 * travel from the channel to the list's Changed, then to the device's IdentityChanged. The EEP
 * queries look only at channels whose library part is the EEP kind.
 */
#include "model/project_device_channel.h"

#include "model/json_fields.h"
#include "model/json_out.h"
#include "model/project_device.h"

#include <algorithm>

namespace brevanti {

using namespace jsonfields;

// asEep picks the EEP subtype of the library channel or the plain type, and each new channel gets
// a fresh GUID.
TProjectDeviceChannel::TProjectDeviceChannel(bool asEep)
    : fUID(TGuid::NewGuid()),
      fChannel(asEep ? std::unique_ptr<TDbDeviceChannel>(std::make_unique<TDbDeviceChannelEep>())
                     : std::make_unique<TDbDeviceChannel>()) {}

void TProjectDeviceChannel::SetUID(const TGuid& value) {
    fUID = value;
    // Tells the owning list, and through it the device, that an identity changed.
    IdentityChanged();
}

void TProjectDeviceChannel::IdentityChanged() const {
    if (fOwner != nullptr)
        fOwner->Changed();
}

TDbDevice* TProjectDeviceChannel::OwnerDevice() const {
    return fOwner != nullptr ? fOwner->OwnerDevice() : nullptr;
}

void TProjectDeviceChannel::Clear() {
    fUID = TGuid{};
    fControlPointUID = TGuid{};
    fTagString.clear();
    // The library channel object is cleared in place and keeps its kind.
    fChannel->Clear();
    fSettings.Clear();
    IdentityChanged();
}

void TProjectDeviceChannel::Assign(const TProjectDeviceChannel& source) {
    if (&source == this)
        return;
    // The UID is not copied, so a copy keeps its own. The library channel is assigned into the
    // existing object, whose kind is fixed at construction.
    fChannel->Assign(*source.fChannel);
    fSettings.Assign(source.fSettings);
    fControlPointUID = source.fControlPointUID;
    fTagString = source.fTagString;
}

std::unique_ptr<TProjectDeviceChannel> TProjectDeviceChannel::CreateCopy() const {
    // Copies are always built with the EEP kind of library channel, whatever the kind of the
    // source.
    auto copy = std::make_unique<TProjectDeviceChannel>(true);
    copy->Assign(*this);
    return copy;
}

template <typename Out> void TProjectDeviceChannel::WriteMembers(Out& out) const {
    out.Field("UID", fUID);
    out.Field("TagString", fTagString);
    out.Object("Channel", [&](auto& o) { fChannel->WriteMembers(o); });
    out.Array("Settings", [&](auto& o) { fSettings.WriteElements(o); });
    out.Field("ControlPointUID", fControlPointUID);
}
BREVANTI_JSON_WRITERS(TProjectDeviceChannel)

json TProjectDeviceChannel::ToJSON() const {
    return TJsonDomOut::BuildObject([&](auto& out) { WriteMembers(out); });
}

bool TProjectDeviceChannel::FromJSON(const json& source) {
    Clear();
    const bool result = [&] {
        if (!ReadGuid(source, "UID", fUID))
            return false;
        // TagString may be absent and then stays empty. If it is present but cannot be read,
        // reading fails.
        if (Member(source, "TagString") != nullptr && !ReadString(source, "TagString", fTagString))
            return false;
        const json* settings = Member(source, "Settings");
        if (settings == nullptr || !fSettings.FromJSON(*settings))
            return false;
        const json* channel = Member(source, "Channel");
        if (channel == nullptr || !fChannel->FromJSON(*channel))
            return false;
        return ReadGuid(source, "ControlPointUID", fControlPointUID);
    }();
    // The owner is told on success and on failure alike.
    IdentityChanged();
    return result;
}

bool TProjectDeviceChannel::ReceivesEep(const std::string& eepText) const {
    const TDbDeviceChannelEep* eep = fChannel->AsEepChannel();
    return eep != nullptr && std::find(eep->RxEEPs().begin(), eep->RxEEPs().end(), eepText) != eep->RxEEPs().end();
}

bool TProjectDeviceChannel::TransmitsEep(const std::string& eepText) const {
    const TDbDeviceChannelEep* eep = fChannel->AsEepChannel();
    return eep != nullptr && std::find(eep->TxEEPs().begin(), eep->TxEEPs().end(), eepText) != eep->TxEEPs().end();
}

std::string TProjectDeviceChannel::ReceivesSenderViaEEP(const TProjectDeviceChannel& sender) const {
    // The first of the sender's TxEEPs, in the sender's order, that the receiver lists in RxEEPs
    // is returned. Tx [X, Y] and Rx [Y, X] give X. Without a common EEP, or when either channel is
    // not the EEP kind, the result is kNoCommonEep.
    const TDbDeviceChannelEep* receiver = fChannel->AsEepChannel();
    const TDbDeviceChannelEep* transmitter = sender.fChannel->AsEepChannel();
    if (receiver == nullptr || transmitter == nullptr)
        return kNoCommonEep;
    for (const std::string& eep : transmitter->TxEEPs())
        if (std::find(receiver->RxEEPs().begin(), receiver->RxEEPs().end(), eep) != receiver->RxEEPs().end())
            return eep;
    return kNoCommonEep;
}

void TProjectDeviceChannels::Changed() const {
    // Forwards to the owning device, which notifies its own list in turn.
    if (fOwner != nullptr)
        fOwner->IdentityChanged();
}

void TProjectDeviceChannels::DoItemAdded(TProjectDeviceChannel& channel) {
    // Sets the back pointer that IdentityChanged and OwnerDevice follow.
    channel.fOwner = this;
    Changed();
}

void TProjectDeviceChannels::DoItemRemoving(TProjectDeviceChannel& channel) {
    // Cleared before removal, so a channel held elsewhere no longer reports changes to this list.
    channel.fOwner = nullptr;
    Changed();
}

void TProjectDeviceChannels::Assign(const TProjectDeviceChannels& source) {
    if (&source == this)
        return;
    Clear();
    // Each channel is rebuilt through CreateCopy, so the copies get new UIDs.
    for (const auto& channel : source)
        Add(channel->CreateCopy());
}

int TProjectDeviceChannels::IndexOfProjectDeviceChannel(const TGuid& projectChannelUID) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).GetUID() == projectChannelUID)
            return i;
    return -1;
}

int TProjectDeviceChannels::IndexOfDeviceTypeChannel(const TGuid& libraryChannelUID) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Channel().GetUID() == libraryChannelUID)
            return i;
    return -1;
}

TProjectDeviceChannel* TProjectDeviceChannels::ChannelAssignedToControlPoint(const TGuid& controlPointUID) const {
    // Returns the first channel in list order with that control point, or nullptr.
    for (const auto& channel : fItems)
        if (channel->GetControlPointUID() == controlPointUID)
            return channel.get();
    return nullptr;
}

bool TProjectDeviceChannels::HasControlPointAssignableChannel() const {
    return std::any_of(fItems.begin(), fItems.end(), [](const auto& channel) {
        // A channel can take a control point only if it is a lighting controller and has no
        // control point yet.
        return channel->Channel().GetDeviceChannelType().DeviceChannelTypeId == kChannelTypeLightingController &&
               channel->GetControlPointUID().IsEmpty();
    });
}

template <typename Out> void TProjectDeviceChannels::WriteElements(Out& out) const {
    for (const auto& channel : fItems)
        out.ElementObject([&](auto& element) { channel->WriteMembers(element); });
}
template void TProjectDeviceChannels::WriteElements<TJsonDomOut>(TJsonDomOut&) const;
template void TProjectDeviceChannels::WriteElements<TJsonTextOut>(TJsonTextOut&) const;

json TProjectDeviceChannels::ToJSON() const {
    return TJsonDomOut::BuildArray([&](auto& out) { WriteElements(out); });
}

bool TProjectDeviceChannels::FromJSON(const json& source) {
    Clear();
    if (!source.is_array())
        return false;
    bool result = true;
    for (const json& element : source) {
        // A non-object element stops reading at once, keeping the channels added so far.
        if (!element.is_object())
            return false;
        auto channel = std::make_unique<TProjectDeviceChannel>(true);
        if (channel->FromJSON(element))
            Add(std::move(channel));
        else
            result = false;
    }
    return result;
}

} // namespace brevanti
