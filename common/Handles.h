// One owning wrapper per kind of Win32 resource, so logic code never closes
// by hand.
#pragma once

#include <windows.h>

#include <utility>

// Holds one resource value and closes it through a traits type that supplies the empty value, the
// validity test and the close call. Moves go through release and reset, so ownership passes on and
// the source is left empty; copying is deleted because two owners would close the same value
// twice.
template <class Traits>
class UniqueResource {
public:
    using T = typename Traits::Type;
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& o) noexcept : value_(o.release()) {}
    UniqueResource& operator=(UniqueResource&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return Traits::Valid(value_); }
    T release() { return std::exchange(value_, Traits::Empty()); }
    // The value passed in must not be the one already held: it would be closed and yet stay
    // stored.
    void reset(T value = Traits::Empty()) {
        T old = std::exchange(value_, value);
        if (Traits::Valid(old)) Traits::Close(old);
    }

private:
    T value_ = Traits::Empty();
};

struct HandleTraits {  // kernel objects: null and INVALID_HANDLE_VALUE are both empty
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, many other calls with null, so a
    // failed result of either kind is never closed.
    static bool Valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
using UniqueHandle = UniqueResource<HandleTraits>;

struct ViewTraits {  // a mapped view of a file mapping
    using Type = void*;
    static Type Empty() { return nullptr; }
    static bool Valid(Type p) { return p != nullptr; }
    // Takes the base address that MapViewOfFile returned, not a pointer moved into the view.
    static void Close(Type p) { UnmapViewOfFile(p); }
};
using UniqueView = UniqueResource<ViewTraits>;

struct ModuleTraits {
    using Type = HMODULE;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    // Drops one reference, so the handle must come from a call that added one, such as
    // LoadLibraryW.
    static void Close(Type h) { FreeLibrary(h); }
};
using UniqueModule = UniqueResource<ModuleTraits>;

struct FindTraits {  // a FindFirstFileW search
    using Type = HANDLE;
    // This is what FindFirstFileW returns on failure. A search handle needs FindClose, not
    // CloseHandle, hence traits of its own.
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool Valid(Type h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) { FindClose(h); }
};
using UniqueFind = UniqueResource<FindTraits>;

struct RegKeyTraits {  // an open registry key
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { RegCloseKey(h); }
};
using UniqueRegKey = UniqueResource<RegKeyTraits>;
