// The receiving side of the report, written for the tests from the rules the
// report service reads: reverses the text, the scrambling and the check, and
// inflates a compressed payload.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rt {

struct Decoded {
    bool ok = false;  // the check register matched the header
    bool compressed = false;
    std::vector<uint8_t> bytes;  // after inflation when compressed
};

Decoded DecodePayload(const std::string& text, const char* alphabet);

// Raw inflate; false when the stream is not whole.
bool InflateRaw(const std::vector<uint8_t>& in, std::vector<uint8_t>* out);

// "a=...&b=..." of a request target into its parameters.
std::map<std::string, std::string> QueryParameters(const std::string& target);

}  // namespace rt
