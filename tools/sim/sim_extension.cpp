/*
 * Holds the extension registry; a function-local static keeps it usable from other files' static
 * registrations.
 */
#include "sim_extension.h"

namespace brevanti::sim {

std::vector<TSimExtensionEntry>& SimExtensions() {
    static std::vector<TSimExtensionEntry> extensions;
    return extensions;
}

} // namespace brevanti::sim
