// The few atomic operations the shared blocks' flags need, in one place:
// whole-word exchanges and loads with full ordering, as both sides expect.
#pragma once

#include <cstdint>

namespace atomics {

inline int32_t Exchange(volatile int32_t* word, int32_t value) {
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

inline int32_t Load(const volatile int32_t* word) { return __atomic_load_n(word, __ATOMIC_SEQ_CST); }

}  // namespace atomics
