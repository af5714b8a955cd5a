#include "cWideString.h"

#include <cwchar>
#include <new>
#include <utility>

void cWideString::Take(const wchar_t* text) {
    if (!text) return;
    const size_t length = wcsnlen(text, kTooLong);
    if (length >= kTooLong) return;
    const uint32_t capacity = (static_cast<uint32_t>(length) + 2) & ~1u;  // length + 1, made even
    wchar_t* buffer = new (std::nothrow) wchar_t[capacity];
    if (!buffer) return;
    wmemcpy(buffer, text, length);
    // Zero only what lies past the text: for an odd length the
    // second-to-last unit is the text's own last character.
    for (uint32_t i = static_cast<uint32_t>(length); i < capacity; ++i) buffer[i] = 0;
    text_ = buffer;
    length_ = static_cast<uint32_t>(length);
    capacity_ = capacity;
}

void cWideString::Free() {
    if (OwnsBuffer()) delete[] text_;
    text_ = inline_;
    length_ = 0;
    capacity_ = 0;
}

void cWideString::Assign(const wchar_t* text) {
    // Copy before freeing: `text` may be this string's own buffer.
    cWideString copy(text);
    *this = std::move(copy);
}

cWideString::cWideString(cWideString&& other) noexcept { *this = std::move(other); }

cWideString& cWideString::operator=(cWideString&& other) noexcept {
    if (this == &other) return *this;
    Free();
    if (other.OwnsBuffer()) {
        text_ = std::exchange(other.text_, other.inline_);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}
