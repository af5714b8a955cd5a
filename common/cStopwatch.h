// A performance-counter stopwatch (plain record).
#pragma once

#include <windows.h>

#include <cstdint>

struct cStopwatch {
    uint8_t stopped = 1;
    int64_t frequency = 0;
    int64_t pendingStart = 0;  // when non-zero, the next Start begins here
    int64_t start = 0;
    int64_t last = 0;

    void Init() {
        stopped = 1;
        pendingStart = start = last = 0;
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        frequency = f.QuadPart;
    }

    void Start() {
        int64_t t = pendingStart;
        if (!t) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            t = now.QuadPart;
        }
        start = last = t;
        pendingStart = 0;
        stopped = 0;
    }

    // Seconds since Start at counter value `now`.
    double ElapsedAt(int64_t now) const {
        return frequency > 0 ? static_cast<double>(now - start) / static_cast<double>(frequency) : 0.0;
    }
};
