/*
 * Compresses a payload in memory when asked and hands the bytes to EncodePayload. PackPayload
 * sizes the buffer with DeflateBound so that one deflate call can finish. An empty result from
 * DeflateRaw travels on as an empty text, which the report's sender takes as a failure.
 */
#include "PackPayload.h"

#include <zlib.h>

#include "ReportCodec.h"

namespace report {

// For 20,000 bytes: 20,000 + 1 + 0 + 4 + 13 = 20,018.
size_t DeflateBound(size_t n) { return n + n / 16384 + n / 33554432 + n / 4096 + 13; }

std::vector<uint8_t> DeflateRaw(const uint8_t* data, size_t n, size_t capacity) {
    std::vector<uint8_t> out(capacity);
    z_stream stream = {};
    // Negative window bits ask zlib for a raw stream, here with a 32 KB window.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const size_t produced = out.size() - stream.avail_out;
    deflateEnd(&stream);
    // A stream that did not end is a cut payload the receiver cannot inflate.
    if (result != Z_STREAM_END || produced == 0) return {};
    out.resize(produced);
    return out;
}

std::string PackPayload(const uint8_t* data, size_t n, bool compress) {
    if (!compress) return EncodePayload(data, n, false);
    const std::vector<uint8_t> packed = DeflateRaw(data, n, DeflateBound(n));
    if (packed.empty()) return {};
    return EncodePayload(packed.data(), packed.size(), true);
}

}  // namespace report
