#pragma once

#include "model/guid.h"

namespace brevanti {

class TBrevantiProject;
class TPhysicalSpace;

// Pastes a copy of the space onto the floor: the cloned structure, a copy of every device placed in the space
// (new UIDs, no radio ID, assigned to the clone's control points of the same zone and control point names), the
// links among the copies as among the originals, and every link to the outside duplicated for the copy. The clone,
// or none when the floor or the space is gone or no free name is left (nothing changes then).
TPhysicalSpace* PasteSpace(TBrevantiProject& project, const TGuid& floorUID, const TGuid& copiedSpaceUID, bool& failed);

} // namespace brevanti
