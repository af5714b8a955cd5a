// The progress the host shows while the child imports: a twentieth of the
// remaining way toward the child's count on every poll, restarting from the
// child's previous count whenever it reports a new one.
#pragma once

#include <cstdint>

class ImportProgress {
public:
    // The child's count of this poll; the value to show.
    int32_t Poll(int32_t reported) {
        if (reported != last_) {
            shown_ = last_;
            last_ = reported;
        }
        shown_ += (last_ - shown_) * 0.05;
        return static_cast<int32_t>(shown_);
    }

private:
    double last_ = 0;
    double shown_ = 0;
};
