/*
 * Replaces operator new and, on the thread set by the constructor, makes one chosen request throw;
 * the settings are globals, so a second object replaces those of the first.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

volatile LONG armedThread = 0;
volatile LONG countdown = 0;
volatile LONG minimum = 0;
volatile LONG thrown = 0;

void* Allocate(size_t bytes) {
    // Small requests and other threads leave the count alone: with nth 2 and a minimum of 100,
    // requests of 40, 100 and 200 bytes throw at the 200.
    if (armedThread != 0 && GetCurrentThreadId() == static_cast<DWORD>(armedThread) &&
        bytes >= static_cast<size_t>(minimum) && InterlockedDecrement(&countdown) == 0) {
        InterlockedExchange(&armedThread, 0);
        InterlockedExchange(&thrown, 1);
        throw std::bad_alloc();
    }
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// The default operator delete frees with std::free, which matches.
void* operator new(size_t bytes) { return Allocate(bytes); }
void* operator new[](size_t bytes) { return Allocate(bytes); }

namespace ts {

FailingAllocation::FailingAllocation(DWORD thread, long nth, size_t minBytes) {
    InterlockedExchange(&thrown, 0);
    InterlockedExchange(&minimum, static_cast<LONG>(minBytes));
    InterlockedExchange(&countdown, nth);
    // Set last, since counting starts with it.
    InterlockedExchange(&armedThread, static_cast<LONG>(thread));
}

FailingAllocation::~FailingAllocation() { InterlockedExchange(&armedThread, 0); }

bool FailingAllocation::hit() const { return InterlockedCompareExchange(&thrown, 0, 0) != 0; }

}  // namespace ts
