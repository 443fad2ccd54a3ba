#pragma once

#include "model/guid.h"
#include "model/owning_list.h"
#include "radio/enocean_ids.h"

#include <string>

namespace brevanti {

// A picture of a device type. The core keeps the encoded picture as the library stores it; decoding and resizing
// belong to the windows.
class TDbDeviceImage {
public:
    TDbDeviceImage() : fUID(TGuid::NewGuid()) {}
    TDbDeviceImage(const TDbDeviceImage&) = delete;
    TDbDeviceImage& operator=(const TDbDeviceImage&) = delete;

    void Clear() {
        fUID = TGuid{};
        fDeviceImageName.clear();
        fDescription.clear();
        fImage.clear();
    }
    void Assign(const TDbDeviceImage& source) {
        fUID = source.fUID;
        fDeviceImageName = source.fDeviceImageName;
        fDescription = source.fDescription;
        fImage = source.fImage;
    }

    const TGuid& GetUID() const { return fUID; }
    void SetUID(const TGuid& value) { fUID = value; }
    const std::string& GetDeviceImageName() const { return fDeviceImageName; }
    void SetDeviceImageName(const std::string& value) { fDeviceImageName = value; }
    const std::string& GetDescription() const { return fDescription; }
    void SetDescription(const std::string& value) { fDescription = value; }
    // The encoded picture (for example PNG bytes); empty when none.
    const TDynamicByteArray& GetImage() const { return fImage; }
    void SetImage(TDynamicByteArray value) { fImage = std::move(value); }

private:
    TGuid fUID;
    std::string fDeviceImageName;
    std::string fDescription;
    TDynamicByteArray fImage;
};

class TDbDeviceImages : public TOwningList<TDbDeviceImage> {
public:
    TDbDeviceImage* DeviceImageByUID(const TGuid& uid) const {
        for (const auto& image : fItems)
            if (image->GetUID() == uid)
                return image.get();
        return nullptr;
    }
};

} // namespace brevanti
