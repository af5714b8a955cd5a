// Owning wrappers for COM: an interface pointer released once, a BSTR freed
// once, and the calling thread's COM initialisation undone exactly when it
// was done.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

template <class T>
class UniqueCom {
public:
    UniqueCom() = default;
    explicit UniqueCom(T* p) : p_(p) {}
    ~UniqueCom() { reset(); }
    UniqueCom(UniqueCom&& o) noexcept : p_(o.release()) {}
    UniqueCom& operator=(UniqueCom&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    UniqueCom(const UniqueCom&) = delete;
    UniqueCom& operator=(const UniqueCom&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For the out-parameter of a call: releases what was held first.
    T** put() {
        reset();
        return &p_;
    }
    T* release() { return std::exchange(p_, nullptr); }
    void reset(T* p = nullptr) {
        T* old = std::exchange(p_, p);
        if (old) old->Release();
    }

private:
    T* p_ = nullptr;
};

class UniqueBstr {
public:
    UniqueBstr() = default;
    explicit UniqueBstr(const wchar_t* text) : s_(SysAllocString(text)) {}
    ~UniqueBstr() { SysFreeString(s_); }
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    BSTR get() const { return s_; }
    BSTR* put() {
        SysFreeString(s_);
        s_ = nullptr;
        return &s_;
    }

private:
    BSTR s_ = nullptr;
};

// CoInitializeEx on construction; CoUninitialize on destruction only when
// that call succeeded (S_OK or S_FALSE), never for a thread already in
// another apartment.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED) : result_(CoInitializeEx(nullptr, model)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};
