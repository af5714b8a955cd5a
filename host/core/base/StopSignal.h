// What long work (folder scans, expansions, the list import, stoppable lock
// waits) looks at to end early: up to two stop bytes, either of which ends
// it when non-zero (an instance's stop request, and the stop word of the
// object the work runs for). A single byte converts to it.
#pragma once

#include <cstdint>

struct StopSignal {
    const volatile uint8_t* first = nullptr;
    const volatile uint8_t* second = nullptr;

    StopSignal(const volatile uint8_t* one = nullptr, const volatile uint8_t* other = nullptr)  // NOLINT: a byte is a signal
        : first(one), second(other) {}

    bool Raised() const {
        return (first && __atomic_load_n(first, __ATOMIC_SEQ_CST) != 0) ||
               (second && __atomic_load_n(second, __ATOMIC_SEQ_CST) != 0);
    }
};
