#pragma once

#include "model/guid.h"

#include <optional>
#include <string>
#include <vector>

namespace brevanti {

class TBrevantiProject;
class TDbDevice;
class TDbDevices;

enum class TDuplicationNodeKind { dnkSite, dnkBuilding, dnkFloor, dnkSpace, dnkDevice };

// A node of the tree of devices the settings can be copied to.
struct TDuplicationNode {
    TDuplicationNodeKind Kind = TDuplicationNodeKind::dnkSite;
    std::string Text;
    // The UID text of the site item or device.
    std::string Tag;
    bool Expanded = false;
    std::vector<TDuplicationNode> Children;
};

// The site > buildings > floors > spaces > devices of the source's type (never the source itself), sorted by text
// under each space; a building, floor or space without such a device is left out. None when the source is not a
// project device.
std::optional<TDuplicationNode> BuildDuplicationTree(const TBrevantiProject& project, const TGuid& sourceUid);
// Description, with " (" labeling ")" when labeled.
std::string DuplicationDeviceText(const TDbDevice& device);
// "Source Device:  ..." and "Location:  building, floor, space" (empty when the place is not found).
std::string DuplicationSourceText(const TDbDevice& source);
std::string DuplicationLocationText(const TBrevantiProject& project, const TDbDevice& source);

// Copies all settings of the source to each target, one device at a time, so that one that cannot take them (gone,
// of another type, or not matching the source's channels) leaves the others copied. Returns the targets that were
// not copied, in the order given (all of them when the source is gone).
std::vector<TGuid> DuplicateSettings(TDbDevices& devices, const TGuid& sourceUid, const std::vector<TGuid>& targets);

} // namespace brevanti
