// The payload other programs send with WM_COPYDATA to add items to the
// current item playlist: UTF-16 pairs "A*B*" ending with a zero unit. Field A
// (the path) arrives with every unit XORed with kImportScramble; field B (the
// title) is plain. The payload is outside input: it is read no further than
// its byte count, and a malformed one adds nothing at all. The sender's side
// is the stand-in caller's (testbed/ImportSender.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace importpairs {

// Senders scramble field A with the same value. Its images of the separator
// and the terminator, '<' and U+0016, are characters Windows forbids in
// names, so no path scrambles into either (a value like 0x4F2B turned the
// common U+4F01 into the separator and U+4F2B into the terminator).
constexpr uint16_t kImportScramble = 0x0016;
// Each field is shorter than this many units.
constexpr uint32_t kFieldLimit = 260;

struct Pair {
    std::wstring path;   // field A, unscrambled
    std::wstring title;  // field B
};

enum class Error {
    kNone = 0,
    kNoData,        // null data with a non-zero size
    kOddSize,       // a byte count that is no whole number of units
    kFieldTooLong,  // a field of kFieldLimit units or more
    kUnterminated,  // the text ends inside a pair
    kEmptyPath,     // a pair whose field A is empty: no item to make
};

// Parses at most bytes / 2 units, stopping at the first zero unit (or at the
// end of the payload). On any error `out` is left empty.
Error Parse(const void* data, uint32_t bytes, std::vector<Pair>* out);

}  // namespace importpairs
