// Decisions every deliverable and every stand-in shares.
//
// - Every exported entry and every function-table entry is extern "C" and
//   __cdecl (ORVN_CALL). Export names come from .def files only: a
//   __declspec(dllexport) beside them would export "name@8" as well.
// - Every block that crosses a process or the caller is a packed struct,
//   defined once, with a static_assert on each offset and on its size
//   (ORVN_FIELD_AT, ORVN_SIZE_IS).
// - Wide formats spell %ls and %hs: mingw's printf family reads a bare %s
//   differently from the Microsoft runtime.
#pragma once

#include <cstddef>
#include <cstdint>

#define ORVN_CALL __cdecl
#define ORVN_EXTERN_C extern "C"

#define ORVN_FIELD_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " must sit at " #offset)
#define ORVN_SIZE_IS(type, size) \
    static_assert(sizeof(type) == (size), #type " must be " #size " bytes")

// The blocks' layouts assume 4-byte pointers and handles.
static_assert(sizeof(void*) == 4, "orvn is built for 32-bit x86 only");
