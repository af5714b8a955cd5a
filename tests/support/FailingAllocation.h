// Out of memory on demand, for tests of work that must survive it: while
// armed, one operator new of the armed thread throws std::bad_alloc, the
// n-th that asks for at least `minBytes`. Only executables that link
// FailingAllocation.cpp have this operator new (it replaces the default for
// the whole program); elsewhere nothing is armed.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ts {

class FailingAllocation {
public:
    FailingAllocation(DWORD thread, long nth, size_t minBytes = 0);
    ~FailingAllocation();  // disarms
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // The failure was thrown (the n-th allocation came).
    bool hit() const;
};

}  // namespace ts
