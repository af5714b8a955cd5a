// The counters both stand-in engines keep, the store-lock watch behind one
// of them, and the test-only exports that read them (MemoryTestApi.h):
// each engine's memory.def exports these under their Mem* names.
#include "EngineSharedBlock.h"
#include "MemoryTestApi.h"
#include "MemoryValues.h"
#include "StoreLock.h"

namespace mem {

namespace {
// The watched word is the store lock at offset 0 of its shared block; the
// block's holder table says which field holds this process's holds (none
// in the table: field 0, where such holds count). Only the process id is
// compared, so tests can lay out a table by hand.
bool ThisProcessHolds(const volatile int32_t* word) {
    const auto* block = reinterpret_cast<const EngineSharedBlock*>(const_cast<const int32_t*>(word));
    int own = 0;
    for (int i = 0; i < shared::kLockHolders && !own; ++i) {
        const int64_t identity = __atomic_load_n(&block->lockHolders[i].process, __ATOMIC_SEQ_CST);
        if (identity && static_cast<DWORD>(identity) == GetCurrentProcessId()) own = i + 1;
    }
    const int32_t w = __atomic_load_n(word, __ATOMIC_SEQ_CST);
    if (w & storelock::kWriter) return (w >> 1) == own;
    return storelock::Holds(w, own) > 0;
}
}  // namespace

void CheckLockWatch() {
    if (Count().watchedWord && ThisProcessHolds(Count().watchedWord)) ++Count().watchedCalls;
}

}  // namespace mem

ORVN_EXTERN_C {

int32_t ORVN_CALL MemRenderValue(const UIValue* value, char* buffer, uint32_t capacity) {
    if (!value) return -1;
    return mem::CopyText(mem::Render(value), buffer, capacity);
}

void ORVN_CALL MemLiveCounts(int32_t* elements, int32_t* values, int32_t* images) {
    mem::Guard g;
    if (elements) *elements = mem::Count().elements;
    if (values) *values = mem::Count().payloads;
    if (images) *images = mem::Count().images;
}

// Counts page functions called while this process holds the store lock of
// the shared block that starts with `word`, in either form.
void ORVN_CALL MemWatchWord(const volatile int32_t* word) {
    mem::Guard g;
    mem::Count().watchedWord = word;
    mem::Count().watchedCalls = 0;
}

int32_t ORVN_CALL MemWatchedCalls() {
    mem::Guard g;
    return mem::Count().watchedCalls;
}

int32_t ORVN_CALL MemThreadViolations() {
    mem::Guard g;
    return mem::Count().threadViolations;
}

}  // extern "C"
