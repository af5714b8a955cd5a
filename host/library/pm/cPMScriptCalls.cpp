// The playlist manager's script-call dispatcher: the row of the name and
// count, the arguments read by the row's kinds, the handler of the row's
// concern, and the answer the row gives. The handlers live by concern:
// the playlist list, the current playlist's items, the folder tree, the
// menus and playback.
#include <exception>

#include "PmCallKinds.h"
#include "PmScriptCall.h"
#include "UIEngineBinding.h"
#include "UIValues.h"
#include "cPM.h"

namespace {

void Convert(pmcalls::Arg kind, const UIValue& in, PmArgument* out) {
    switch (kind) {
    case pmcalls::Arg::kValue:
        GetUIEngineApi()->ValueCopy(&out->value, &in);
        break;
    case pmcalls::Arg::kInt:
        if (!uivalue::ReadInt(in, &out->integer)) out->integer = 1;
        break;
    case pmcalls::Arg::kFlag: {
        int32_t v = 0;
        out->flag = !uivalue::ReadInt(in, &v) || v != 0;
        break;
    }
    case pmcalls::Arg::kNumber: {
        double d = 0;
        out->number = uivalue::ReadFloat(in, &d) ? static_cast<float>(d) : 1.0f;
        break;
    }
    case pmcalls::Arg::kText:
        out->text = uivalue::ReadText(in);
        break;
    case pmcalls::Arg::kNone:
        break;
    }
}

void Answer(pmcalls::Answer kind, const PmScriptCall& c, UIValue* result) {
    const UIEngineApi* api = GetUIEngineApi();
    switch (kind) {
    case pmcalls::Answer::kHandlerValue:
        api->ValueCopy(result, &c.answer);
        break;
    case pmcalls::Answer::kEmpty: {
        UIValue fresh = uivalue::Empty();
        api->ValueCopy(result, &fresh);
        break;
    }
    case pmcalls::Answer::kFalse: {
        UIValue f = uivalue::Bool(false);
        api->ValueCopy(result, &f);
        uivalue::Clear(f);
        break;
    }
    case pmcalls::Answer::kInteger: {
        UIValue v = uivalue::Int(c.integer);
        api->ValueCopy(result, &v);
        uivalue::Clear(v);
        break;
    }
    }
}

}  // namespace

// A call of the UI engine: no exception leaves it. One that runs out of
// memory answers nothing, logged, and never keeps the store lock.
bool cPM::OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv, UIValue* result) {
    (void)element;
    // Outside the handler below: the manager may be deleted as the mark goes.
    Entry entry(this);
    const pmcalls::Kinds* row = pmcalls::Find(name, argc);
    if (!row) return false;
    try {
        PmScriptCall c;
        c.call = row->call;
        c.argc = argc;
        c.argv = argv;
        for (uint32_t i = 0; i < argc && i < 4; ++i) Convert(row->args[i], argv[i], &c.args[i]);
        // Each concern answers its own rows (every row has its concern).
        (void)(ListScriptCall(c) || ItemScriptCall(c) || TreeScriptCall(c) || MenuScriptCall(c) ||
               PlaybackScriptCall(c));
        for (uint32_t i = 0; i < argc && i < 4; ++i) uivalue::Clear(c.args[i].value);
        Answer(row->answer, c, result);
        uivalue::Clear(c.answer);
    } catch (const std::exception& e) {
        EndCaught(e);
    }
    return true;
}
