#pragma once

#include <string>
#include <string_view>

namespace brevanti {

// The one comparison of user-given names: locale-aware over the whole strings, ignoring case (accents count).
// Uniqueness among siblings, find-by-name, renames and every sort of names use it, so they can never disagree.
// Returns negative, zero or positive.
int CompareNames(std::string_view left, std::string_view right);
inline bool NamesEqual(std::string_view left, std::string_view right) {
    return CompareNames(left, right) == 0;
}

// A byte string whose plain byte order is the order of CompareNames: for sorting many names quickly.
std::string NameSortKey(std::string_view name);

} // namespace brevanti
