/*
 * Builds a complete archive in one byte vector. PackArchive first checks the names and sizes the
 * fixed front part (header, table, names), then goes through the entries once, filling in each
 * record and name there and appending the scrambled data at the end. Nothing partial is returned:
 * a failure gives an empty vector.
 */
#include "ResourceArchivePack.h"

#include <zlib.h>

#include <cstring>

#include "ResourceArchiveFormat.h"

namespace {

// Key bytes come from the name, so the same inputs always give the same
// archive (reproducible builds).
uint32_t NameHash(const std::string& name, uint32_t index) {
    // The index enters the start value and each step is reversible, so two entries with the same
    // name still get different hashes.
    uint32_t h = 2166136261u ^ index;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    // compressBound is the worst case, so the output cannot run out of room; len then becomes the
    // real size.
    uLongf len = compressBound(static_cast<uLong>(in.size()));
    out->resize(len);
    if (compress2(out->data(), &len, in.data(), static_cast<uLong>(in.size()), 9) != Z_OK) return false;
    out->resize(len);
    return true;
}

}  // namespace

std::vector<uint8_t> PackArchive(const std::vector<ArchivePackEntry>& entries, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<uint8_t>();
    };
    if (entries.size() > 0xFFFF) return fail("too many entries");

    size_t nameBytes = 0;
    for (const auto& e : entries) {
        if (e.name.empty() || e.name.size() > 255) return fail("entry name must be 1 to 255 bytes: " + e.name);
        nameBytes += e.name.size();
    }
    // Two entries with 5-byte names give 4 + 2 * 12 + 10 = 38.
    const size_t dataOffset = sizeof(ArchiveHeader) + entries.size() * sizeof(ArchiveEntry) + nameBytes;
    // The header holds this offset in 16 bits.
    if (dataOffset > 0xFFFF) return fail("entry table and names exceed 65,535 bytes");

    std::vector<uint8_t> out(dataOffset);
    ArchiveHeader header{static_cast<uint16_t>(entries.size()), static_cast<uint16_t>(dataOffset)};
    std::memcpy(out.data(), &header, sizeof header);

    size_t nameCursor = sizeof(ArchiveHeader) + entries.size() * sizeof(ArchiveEntry);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchivePackEntry& src = entries[i];
        std::vector<uint8_t> stored = src.data;
        bool compressed = false;
        std::vector<uint8_t> packed;
        if (src.compress && !src.data.empty() && Deflate(src.data, &packed) && packed.size() < src.data.size()) {
            stored.swap(packed);
            compressed = true;
        }
        if (stored.size() > archive::kMaxStoredLength) return fail("entry too large: " + src.name);

        const uint32_t h = NameHash(src.name, static_cast<uint32_t>(i));
        ArchiveEntry e{};
        e.nameKey = static_cast<uint8_t>(h);
        e.seedByte = static_cast<uint8_t>(h >> 8);
        e.nameLength = static_cast<uint8_t>(src.name.size());
        e.nameStep = e.nameLength;
        // 300 compressed bytes give 300 << 8 | 1 = 0x12C01.
        e.storedWord = static_cast<uint32_t>(stored.size()) << 8 | (compressed ? archive::kCompressedBit : 0);
        e.plainLength = compressed ? static_cast<uint32_t>(src.data.size()) : 0;
        std::memcpy(out.data() + sizeof(ArchiveHeader) + i * sizeof(ArchiveEntry), &e, sizeof e);

        for (size_t j = 0; j < src.name.size(); ++j)
            out[nameCursor + j] = archive::ScrambleNameByte(static_cast<uint8_t>(src.name[j]),
                                                            static_cast<uint32_t>(j), e.nameKey);
        nameCursor += e.nameStep;

        // Five stored bytes take 2 words; the three zero bytes of padding are scrambled along with
        // them.
        const uint32_t words = archive::StoredWords(e);
        const size_t at = out.size();
        out.resize(at + words * 4u, 0);
        if (!stored.empty()) std::memcpy(out.data() + at, stored.data(), stored.size());
        // The seed is made of the record's first four bytes, so key, seed byte, name length and
        // step must be final by now.
        archive::ScrambleWords(out.data() + at, words, archive::DataSeed(e));
    }
    return out;
}
