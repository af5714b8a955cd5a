/*
 * Finds entries by walking the table from the start, because a record holds no offsets: the
 * positions of a name and its data follow from the records before it. Open locates the resource
 * and hands it to OpenMemory, which checks the header and sets up pointers into the caller's
 * bytes. ReadEntry then copies, unscrambles and, if needed, inflates the matching entry, leaving
 * the archive itself unchanged.
 */
#include "cResourceArchive.h"

#include <malloc.h>
#include <zlib.h>

#include <cstring>

namespace {

// Never a null buffer for an empty entry: absent and empty differ.
void* AllocAligned(uint32_t bytes) { return _aligned_malloc(bytes ? bytes : 16, 16); }

bool NameMatches(const uint8_t* stored, const ArchiveEntry& e, const char* name, size_t length) {
    // The lengths are compared first, so a name that is only a prefix of the other does not match.
    if (e.nameLength != length) return false;
    for (size_t j = 0; j < length; ++j)
        if (archive::ScrambleNameByte(stored[j], static_cast<uint32_t>(j), e.nameKey) !=
            static_cast<uint8_t>(name[j]))
            return false;
    return true;
}

}  // namespace

void FreeArchiveBuffer(void* buffer) { _aligned_free(buffer); }

void cResourceArchive::Clear() { *this = cResourceArchive(); }

void cResourceArchive::Open(int id, HMODULE module) {
    // Clearing first means that each early return below leaves an empty reader, not the previous
    // archive.
    Clear();
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!info) return;
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return;
    const void* bytes = LockResource(loaded);
    const DWORD size = SizeofResource(module, info);
    if (!bytes || size == 0) return;
    // The reader keeps pointers into the module's resource, so the module must stay loaded while
    // it is used.
    OpenMemory(bytes, size);
}

void cResourceArchive::OpenMemory(const void* data, uint32_t size) {
    Clear();
    if (!data || size < sizeof(ArchiveHeader)) return;
    ArchiveHeader header;
    std::memcpy(&header, data, sizeof header);
    // Cannot overflow: 65,535 entries give 4 + 65,535 * 12 = 786,424.
    const uint32_t tableEnd = sizeof(ArchiveHeader) + header.entryCount * uint32_t(sizeof(ArchiveEntry));
    // The table must end before the data area, and the data area inside the resource.
    if (header.entryCount == 0 || tableEnd > header.dataOffset || header.dataOffset > size) return;
    data_ = static_cast<const uint8_t*>(data);
    size_ = size;
    entryCount_ = header.entryCount;
    entries_ = reinterpret_cast<const ArchiveEntry*>(data_ + sizeof(ArchiveHeader));
    names_ = data_ + tableEnd;
    payload_ = data_ + header.dataOffset;
}

void* cResourceArchive::ReadEntry(const char* name, uint32_t* size) const {
    if (size) *size = 0;
    if (!name || !*name || entryCount_ == 0) return nullptr;
    const size_t length = std::strlen(name);
    const uint32_t namesEnd = static_cast<uint32_t>(payload_ - data_);

    uint32_t nameAt = static_cast<uint32_t>(names_ - data_);
    uint32_t dataAt = namesEnd;
    for (uint32_t i = 0; i < entryCount_; ++i) {
        ArchiveEntry e;
        std::memcpy(&e, &entries_[i], sizeof e);
        // Every later cursor depends on this entry's fields: past the first
        // one that leaves its area, nothing further can be trusted.
        if (nameAt + e.nameLength > namesEnd) return nullptr;
        const uint32_t words = archive::StoredWords(e);
        // dataAt starts at or below size_ and moves only by amounts that passed this test, so the
        // subtraction cannot wrap.
        if (words > (size_ - dataAt) / 4) return nullptr;

        if (NameMatches(data_ + nameAt, e, name, length)) {
            const uint32_t stored = archive::StoredLength(e);
            auto* plain = static_cast<uint8_t*>(AllocAligned(words * 4));
            if (!plain) return nullptr;
            std::memcpy(plain, data_ + dataAt, words * 4u);
            archive::ScrambleWords(plain, words, archive::DataSeed(e));
            if (!archive::IsCompressed(e)) {
                // The exact length, without padding: 5 stored bytes were copied as 8, but 5 is
                // reported.
                if (size) *size = stored;
                return plain;
            }
            if (!archive::PlainLengthPlausible(e)) {
                FreeArchiveBuffer(plain);
                return nullptr;
            }
            auto* inflated = static_cast<uint8_t*>(AllocAligned(e.plainLength));
            uLongf outLength = e.plainLength;
            uLong inLength = stored;
            // A failed allocation takes the same path as a zlib error, so `plain` is released in
            // both cases.
            const int rc = inflated ? uncompress2(inflated, &outLength, plain, &inLength) : Z_MEM_ERROR;
            FreeArchiveBuffer(plain);
            // A short or damaged stream would hand out a partial entry as whole.
            if (rc != Z_OK) {
                FreeArchiveBuffer(inflated);
                return nullptr;
            }
            if (size) *size = static_cast<uint32_t>(outLength);
            return inflated;
        }
        // A step beyond the name area is caught by the check at the top of the next round.
        nameAt += e.nameStep;
        dataAt += words * 4;
    }
    return nullptr;
}
