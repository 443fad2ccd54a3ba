#pragma once

#include <string>
#include <vector>

namespace brevanti {

class TBrevantiProject;

// What must hold in a sound project: every parent UID names the item that holds the child; UIDs are unique;
// sibling names are unique under CompareNames; every link end is a channel of the same device list; every
// control-point assignment is named on both sides; every project device sits in an existing space. Returns one
// line per violation, empty when the project is sound.
std::vector<std::string> CheckProjectInvariants(const TBrevantiProject& project);

} // namespace brevanti
