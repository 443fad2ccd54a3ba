#pragma once

#include <cstdint>

namespace brevanti {

class TBrevantiProject;

// The size of a generated site.
struct TSyntheticProjectShape {
    int Buildings = 2;
    int FloorsPerBuilding = 2;
    int SpacesPerFloor = 2;
    int ZonesPerSpace = 2;
    int ControlPointsPerZone = 2;
    // Devices come in groups of four placed in consecutive spaces: one lighting controller and three senders
    // (a wall station, an occupancy sensor, a photosensor), each with eight channels.
    int Devices = 8;
};

// Fills the project with a complete, sound site: non-ASCII names, every kind of setting (linear unsigned and signed,
// two-byte big-endian, enumeration, group mask), EEP and MSC channels, links from every sender to its group's
// controller and between neighbouring controllers, controller channels assigned to control points of their space,
// radio IDs on most devices, and one default device per device type. The same shape and GUID source give the same
// project.
void BuildSyntheticProject(TBrevantiProject& project, const TSyntheticProjectShape& shape);

} // namespace brevanti
