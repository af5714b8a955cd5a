// Work that grows with outside input (a folder walk, a zip listing, an
// import) can run out of the process's memory, which in a 32-bit process is
// soon; such work is entered through here, so an exception ends the work
// with a logged result (event 103) instead of ending the process, which may
// hold the store lock. Callers keep the store consistent at every step, so
// what was done before the throw stays usable.
#pragma once

#include <exception>
#include <new>

#include "EventRecorder.h"
#include "Result.h"

namespace guarded {

constexpr int kEventWorkFailed = 103;

// The body's result; kOutOfMemory after std::bad_alloc, kFail after any
// other exception.
template <class Body>
Result Run(int logSource, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        LogEvent(logSource, kEventWorkFailed, "memory");
        return res::kOutOfMemory;
    } catch (const std::exception&) {
        LogEvent(logSource, kEventWorkFailed, "exception");
        return res::kFail;
    }
}

}  // namespace guarded
