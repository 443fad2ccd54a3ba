#pragma once

#include "commissioning/device_configuration.h"

#include <optional>
#include <vector>

namespace brevanti {

// How many entries a receiver's link table needs, merged exactly as an upload merges them, against what it holds.
struct TLinkTableFill {
    int Entries = 0;
    // What the device's table holds; 0 for a device without a link table.
    int Capacity = 0;
    bool Overflows() const { return Capacity > 0 && Entries > Capacity; }
};

// The receiver's project links plus `extra` (links into its channels that are not made yet). A sender still
// without a radio ID counts as a sender of its own, so the answer does not change once the IDs are assigned;
// links the table cannot express at all are not counted (the upload names them).
TLinkTableFill LinkTableFillFor(const TDbDevice& receiver, const TDbDevices& devices,
                                const std::vector<TProjectLinkRef>& extra = {});

// A receiver whose table the new links would take past its capacity.
struct TLinkTableOverflow {
    const TDbDevice* Receiver = nullptr;
    TLinkTableFill Fill;
};
// The first receiver (in the order of `links`) that the links would overflow; none when every table still fits.
// A table that is already over its capacity refuses only links that need a further entry.
std::optional<TLinkTableOverflow> LinkTableOverflowFor(const TDbDevices& devices,
                                                       const std::vector<TProjectLinkRef>& links);

} // namespace brevanti
