// One script call of the page as the playlist manager's dispatcher read it:
// the row's id, the arguments as the page gave them and as the row's kinds
// read them, and the two answers a handler may give. The handlers of each
// concern (playlist list, current items, tree, menus, playback) take it.
#pragma once

#include <cstdint>
#include <string>

#include "PmCallKinds.h"
#include "UIEngineApi.h"
#include "UIValues.h"

// An argument as the row's kind reads it.
struct PmArgument {
    UIValue value = uivalue::Empty();
    int32_t integer = 0;
    bool flag = false;
    float number = 0;
    std::wstring text;
};

struct PmScriptCall {
    pmcalls::Call call;
    uint32_t argc = 0;
    const UIValue* argv = nullptr;
    PmArgument args[4];
    UIValue answer = uivalue::Empty();  // for rows that answer the handler's value
    int32_t integer = 0;                // for rows that answer an integer
};

namespace pmcall {
// An integer argument of a "value" row; false when it is none.
inline bool IntOf(const UIValue& v, int32_t* out) { return uivalue::TypeOf(v) == kUIInt && uivalue::ReadInt(v, out); }
// The integer a "value" argument reads as; `fallback` when it reads as none.
inline int32_t IntOr(const UIValue& value, int32_t fallback) {
    int32_t v = fallback;
    return uivalue::ReadInt(value, &v) ? v : fallback;
}
}  // namespace pmcall
