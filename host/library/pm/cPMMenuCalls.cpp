// Script calls of the page's menus: their arguments read, the handlers run
// (cPMMenuGet.cpp, cPMMenuCommit.cpp), and the two page functions the
// choices call. Building a menu makes the UI engine's values, and the close
// of a changed list a set of ids, either of which may run out of memory:
// that ends here as a logged result with an undefined answer, never past
// the page's call.
#include <new>

#include "EventRecorder.h"
#include "PageNames.h"
#include "PmScriptCall.h"
#include "UIValues.h"
#include "cPM.h"
#include "cUIScript.h"

using pm::Log;

namespace {

// An integer argument of a menu call: only an integer value is one (a
// string asks for menu 1, whatever it spells); 1 otherwise.
int32_t IntOr1(const UIValue& v) {
    int32_t n = 0;
    if (!pmcall::IntOf(v, &n)) n = 1;
    return n;
}

}  // namespace

bool cPM::MenuScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::Menu_Get:
    case Call::Menu_OnList:
    case Call::Menu_OnCheckbox:
    case Call::Menu_OnButton:
    case Call::Menu_OnRotFlip:
    case Call::MenuClose:
        break;
    default:
        return false;
    }
    try {
        switch (c.call) {
        case Call::Menu_Get:
            c.answer = OnMenuGet(c.args[0].value);
            break;
        case Call::Menu_OnList:
            OnMenuList(IntOr1(c.args[0].value), IntOr1(c.args[1].value), IntOr1(c.args[2].value),
                       uivalue::ReadText(c.args[3].value));
            break;
        case Call::Menu_OnCheckbox:
            OnMenuCheckbox(IntOr1(c.args[0].value), IntOr1(c.args[1].value));
            break;
        case Call::Menu_OnButton:
            OnMenuButton(c.args[0].integer);
            break;
        case Call::Menu_OnRotFlip:
            OnMenuRotFlip(c.args[0].integer);
            break;
        default:
            OnMenuClose();
            break;
        }
    } catch (const std::bad_alloc&) {
        // The several-item close and reset may be cut short under the write
        // lock: what they changed so far stays, the lock goes.
        library_.ReleaseExclusiveHeldHere();
        uivalue::Clear(c.answer);
        LogEventFormat(ActiveEventLog, pm::kLogSource, pm::kEvNote, "menu!mem:%d", static_cast<int>(c.call));
    }
    return true;
}

void cPM::SetMenuRowText(int32_t rowId, const wchar_t* text) {
    if (!script_) return;
    UIValue r = script_->Call2(page::kMenuRowText, uivalue::Int(rowId), uivalue::Text(text ? text : L""));
    uivalue::Clear(r);
}

void cPM::SetMenuRowState(int32_t rowId, int32_t flag) {
    if (!script_) return;
    UIValue r = script_->Call2(page::kMenuRowState, uivalue::Int(rowId), uivalue::Int(flag));
    uivalue::Clear(r);
}
