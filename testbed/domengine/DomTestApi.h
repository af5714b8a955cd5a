// Test-only exports of the DOM stand-in UI engine (its memory.dll), beside
// the API table. Those named Mem* mean what the in-memory stand-in's do
// (MemoryTestApi.h); the Dom* ones drive the page in node.
#pragma once

#include <windows.h>

#include <cstdint>

#include "MemoryTestApi.h"

ORVN_EXTERN_C {
// One request to the page, as JSON text with "op" and its fields (see
// testbed/domengine/node/dom-test-ops.js: dispatch, read, probe, faults,
// serialize; "w" the page window, "frame" a selector of a frame in it).
// `reply` gets {"v": answer} or {"err": text}; the result is the reply's
// length. With no request, the last reply again (for a larger buffer: a
// request runs once).
typedef int32_t(ORVN_CALL* DomTestCallFn)(const char* requestJson, char* reply, uint32_t capacity);
// Ends the node process (bounded, then killed) and the link.
typedef void(ORVN_CALL* DomShutdownFn)();
// Where the node process logs; its length.
typedef int32_t(ORVN_CALL* DomLogPathFn)(wchar_t* buffer, uint32_t capacity);
}
