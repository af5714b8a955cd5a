// A small owned wide string shared by both sides of the engine library.
#pragma once

#include <cstdint>

class cWideString {
public:
    // Texts of this many characters or more are not taken.
    static constexpr uint32_t kTooLong = 0x7FFF;

    cWideString() = default;
    explicit cWideString(const wchar_t* text) { Take(text); }
    ~cWideString() { Free(); }
    cWideString(cWideString&& other) noexcept;
    cWideString& operator=(cWideString&& other) noexcept;
    cWideString(const cWideString&) = delete;
    cWideString& operator=(const cWideString&) = delete;

    // Releases the text; back to empty.
    void Free();
    // Replaces the text; `text` may point into this string's own text.
    void Assign(const wchar_t* text);

    const wchar_t* text() const { return text_; }
    uint32_t length() const { return length_; }
    uint32_t capacity() const { return capacity_; }

private:
    void Take(const wchar_t* text);
    bool OwnsBuffer() const { return text_ != inline_; }

    wchar_t* text_ = inline_;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;   // characters allocated; 0 while empty
    wchar_t inline_[2] = {0, 0};
};
