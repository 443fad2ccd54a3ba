#pragma once

// Small projects built in code, shared by the commissioning tests and the commissioning benchmark.

#include "model/project_devices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brevanti::test {

struct ChannelRecipe {
    int Index;
    int TypeId;
    std::vector<std::string> Rx;
    std::vector<std::string> Tx;
    TDbRadioIdType RadioIdType = TDbRadioIdType::ritBase;
    bool Msc = false;
    uint32_t RxMask = 0;
    uint32_t TxMask = 0;
};

struct SettingRecipe {
    int ChannelPosition; // 0: the device's own channel
    std::string Name;
    std::string Address;
    int Bytes;
    double Value;
    std::string PreCommissionAddress = "";
    TDbParamTypeOptions Type = TDbParamTypeOptions::ptoGeneralNumber;
    double Max = 65535;
};

// Small projects built in code: devices whose channel 0 is the device itself, then the recipes' channels.
class ProjectBuilder {
public:
    TDbDevices Devices;

    TDbDevice& Add(const std::string& name, TLinkTableType type, uint32_t radioId,
                   const std::vector<ChannelRecipe>& channels, const std::vector<SettingRecipe>& settings = {},
                   int blockTx = 128, int blockRx = 128) {
        auto device = std::make_unique<TDbDevice>();
        device->DeviceType().SetUID(TGuid::NewGuid());
        device->DeviceType().SetDeviceTypeName(name + " type");
        device->DeviceType().SetLinkTableType(type);
        device->DeviceType().SetMaxBlockSizeTx(blockTx);
        device->DeviceType().SetMaxBlockSizeRx(blockRx);
        device->SetDeviceDescription(name);
        device->SetBaseRadioId(Uint32ToRadioId(radioId));
        std::vector<ChannelRecipe> all{{0, 0, {}, {}}};
        all.insert(all.end(), channels.begin(), channels.end());
        for (const ChannelRecipe& recipe : all) {
            auto channel = std::make_unique<TProjectDeviceChannel>(true);
            TDbDeviceChannelEep& library = *channel->Channel().AsEepChannel();
            library.SetUID(TGuid::NewGuid());
            library.SetDeviceChannelName("ch" + std::to_string(recipe.Index));
            library.SetDeviceChannelIndex(recipe.Index);
            library.SetDeviceChannelType({recipe.TypeId, "type " + std::to_string(recipe.TypeId), recipe.Msc});
            library.SetDeviceTypeUID(device->DeviceType().GetUID());
            library.SetRadioIdType(recipe.RadioIdType);
            library.SetMSCFunctionsRxMask(recipe.RxMask);
            library.SetMSCFunctionsTxMask(recipe.TxMask);
            library.RxEEPs() = recipe.Rx;
            library.TxEEPs() = recipe.Tx;
            device->Channels().Add(std::move(channel));
        }
        for (const SettingRecipe& recipe : settings)
            AddSetting(device->Channels().Items(recipe.ChannelPosition), recipe);
        return *Devices.Add(std::move(device));
    }

    static void AddSetting(TProjectDeviceChannel& channel, const SettingRecipe& recipe) {
        auto setting = std::make_unique<TProjectDeviceSetting>();
        TDbParameterInstance& instance = setting->ParameterInstance();
        instance.SetUID(TGuid::NewGuid());
        instance.SetStorageByteCount(recipe.Bytes);
        instance.SetBigEndian(true);
        instance.SetStartAddrOperating(recipe.Address);
        instance.SetStartAddrPreCommission(recipe.PreCommissionAddress);
        instance.SetParameterMax(recipe.Max);
        instance.SetEngineeringMax(recipe.Max);
        if (recipe.Type == TDbParamTypeOptions::ptoEnumeration)
            instance.EnumerationMapFromString("0:0;1:7");
        setting->ParameterDefn().SetParameterName(recipe.Name);
        setting->ParameterDefn().SetParameterTypeId(static_cast<int32_t>(recipe.Type));
        setting->SetValue(recipe.Value);
        channel.Settings().Add(std::move(setting));
    }

    void Link(const TDbDevice& sender, int senderPosition, const TDbDevice& receiver, int receiverPosition) {
        Devices.ChannelLinks().AddLink(sender.Channels().Items(senderPosition).GetUID(),
                                       receiver.Channels().Items(receiverPosition).GetUID());
    }
};

// Receivers: lighting outputs 1..n that take every sender used in the tests.
inline std::vector<ChannelRecipe> Outputs(int count) {
    std::vector<ChannelRecipe> channels;
    for (int i = 1; i <= count; ++i)
        channels.push_back({i,
                            kChannelTypeLightingController,
                            {"F6-02-01", "F6-02-02", "A5-07-02", "A5-06-01", "A5-30-02"},
                            {},
                            TDbRadioIdType::ritBase,
                            false,
                            0x3,
                            0});
    return channels;
}
// A rocker with paddle A (index 1), paddle B (index 2) and a both-paddles channel (index 5).
inline std::vector<ChannelRecipe> Rocker(const char* eep = "F6-02-01") {
    return {{1, kChannelTypeHmi, {}, {eep}}, {2, kChannelTypeHmi, {}, {eep}}, {5, kChannelTypeHmi, {}, {eep}}};
}
// One sender ID, one profile, two channel types: occupancy (subtype 1) and light level (subtype 8).
inline std::vector<ChannelRecipe> MultiSensor() {
    return {{1, kChannelTypeOccupancySensor, {}, {"A5-07-02"}}, {2, kChannelTypePhotosensor, {}, {"A5-07-02"}}};
}
// A contact input whose second channel type makes legacy receivers expect A5-30-82.
inline std::vector<ChannelRecipe> Contact() {
    return {{1, 10, {}, {"A5-30-02"}}};
}
// MSC channels share the radio ID FFFF8000 + index among all devices of a type.
inline std::vector<ChannelRecipe> MscSender() {
    return {{1, kChannelTypeMscBit0, {}, {}, TDbRadioIdType::ritMPM, true, 0, 0x1}};
}

} // namespace brevanti::test
