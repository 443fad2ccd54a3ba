#pragma once

#include <cstdint>
#include <functional>

namespace brevanti {

// Where new remote-management and chained-data messages get their random SEQ. A message picks 1 or 2 (3 is never
// chosen), so a receiver that still holds parts of the previous message can tell the two apart. Thread-safe.
using TSequenceNumberSource = std::function<int()>;

// The next SEQ, 1 or 2; a value the installed source returns outside 1 .. 2 is folded into that range.
int NextMessageSequenceNumber();
// Replaces the source (an empty function restores the built-in random one); tests install a fixed sequence.
void SetMessageSequenceNumberSource(TSequenceNumberSource source);
// Reseeds the built-in random source so runs repeat.
void SeedMessageSequenceNumbers(uint32_t seed);

} // namespace brevanti
