#pragma once

#include "model/guid.h"

#include <vector>

namespace brevanti {

class TBrevantiProject;
class TPhysicalSpace;

// Links of the copy that a receiver's link table could not hold, and so were not made.
struct TLinksLeftOut {
    TGuid DeviceUID;
    int Links = 0;
    int Capacity = 0;
};

// Pastes a copy of the space onto the floor: the cloned structure, a copy of every device placed in the space
// (new UIDs, no radio ID, assigned to the clone's control points of the same zone and control point names), the
// links among the copies as among the originals, and every link to the outside duplicated for the copy. The clone,
// or none when the floor or the space is gone or no free name is left (nothing changes then). A link that would take
// its receiver's table past its capacity is left out and counted in `leftOut` (per receiver, in the order met), so an
// upload never meets a table the project has over-filled.
TPhysicalSpace* PasteSpace(TBrevantiProject& project, const TGuid& floorUID, const TGuid& copiedSpaceUID, bool& failed,
                           std::vector<TLinksLeftOut>& leftOut);

} // namespace brevanti
