#pragma once

#include "model/brevanti_project.h"
#include "model/model_test_util.h"
#include "model/synthetic_project.h"

#include <string>

namespace brevanti::test {

// A site of one building, one floor and two spaces ("Raum 0.0", "Raum 0.1"), each with one zone of two control
// points, no devices yet; the default devices are the synthetic palette (a controller first).
inline void BuildSmallSite(TBrevantiProject& project) {
    TSyntheticProjectShape shape;
    shape.Buildings = 1;
    shape.FloorsPerBuilding = 1;
    shape.SpacesPerFloor = 2;
    shape.ZonesPerSpace = 1;
    shape.ControlPointsPerZone = 2;
    shape.Devices = 0;
    BuildSyntheticProject(project, shape);
}

inline TPhysicalSpace& SpaceAt(TBrevantiProject& project, int index) {
    return project.Site().Buildings().Items(0).Floors().Items(0).PhysicalSpaces().Items(index);
}

// A copy of default device `kind` (0 controller, 1 wall station, ...) placed in the space.
inline TDbDevice& PlaceDevice(TBrevantiProject& project, const TPhysicalSpace& space, int kind,
                              const std::string& description, uint32_t radioId = 0) {
    auto device = project.DefaultDevices().Items(kind).CreateCopy();
    device->SetDeviceUID(TGuid::NewGuid());
    device->SetSpaceUID(space.GetUID());
    device->SetDeviceDescription(description);
    device->SetBaseRadioId(Uint32ToRadioId(radioId));
    return *project.Devices().Add(std::move(device));
}

} // namespace brevanti::test
