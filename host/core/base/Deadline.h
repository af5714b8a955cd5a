// A time budget for bounded waits that wake up in slices (to re-post a
// message or to look whether a thread is still alive).
#pragma once

#include <windows.h>

class Deadline {
public:
    explicit Deadline(DWORD timeoutMs) : start_(GetTickCount()), timeout_(timeoutMs) {}

    bool Expired() const { return timeout_ != INFINITE && GetTickCount() - start_ >= timeout_; }

    // `slice`, cut to what is left of the budget (0 once it ran out); an
    // unbounded budget leaves the slice as it is.
    DWORD Slice(DWORD slice) const {
        if (timeout_ == INFINITE) return slice;
        const DWORD spent = GetTickCount() - start_;
        if (spent >= timeout_) return 0;
        return timeout_ - spent < slice ? timeout_ - spent : slice;
    }

    bool Unbounded() const { return timeout_ == INFINITE; }

    // What is left of the budget (INFINITE for an unbounded one).
    DWORD Remaining() const { return Unbounded() ? INFINITE : Slice(timeout_); }

private:
    DWORD start_;
    DWORD timeout_;
};
