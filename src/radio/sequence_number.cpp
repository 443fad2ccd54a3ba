/*
 * Hands out SEQ values under one mutex from a function-local static state built on first use: the
 * installed source when one is set, otherwise a Mersenne Twister seeded once from
 * std::random_device.
 */
#include "radio/sequence_number.h"

#include <mutex>
#include <random>

namespace brevanti {

namespace {

struct TSequenceState {
    std::mutex Lock;
    std::mt19937 Engine{std::random_device{}()};
    TSequenceNumberSource Source;
};

TSequenceState& State() {
    static TSequenceState state;
    return state;
}

} // namespace

int NextMessageSequenceNumber() {
    auto& state = State();
    std::lock_guard lock(state.Lock);
    const int value = state.Source ? state.Source() : static_cast<int>(state.Engine() % 2) + 1;
    // Out-of-range values fold by parity: 3 gives 2, and 4 gives 1.
    return value == 1 || value == 2 ? value : (value & 1) + 1;
}

void SetMessageSequenceNumberSource(TSequenceNumberSource source) {
    auto& state = State();
    std::lock_guard lock(state.Lock);
    state.Source = std::move(source);
}

void SeedMessageSequenceNumbers(uint32_t seed) {
    auto& state = State();
    std::lock_guard lock(state.Lock);
    state.Engine.seed(seed);
}

} // namespace brevanti
