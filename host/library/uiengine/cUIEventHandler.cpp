/*
 * Turns the engine's C-style callback into virtual calls on the handler passed as the tag, and
 * answers 0 for whatever was not handled.
 */
#include "cUIEventHandler.h"

int32_t ORVN_CALL cUIEventHandler::EventProc(void* tag, UIElement element, uint32_t kind, void* params) {
    // The tag must have been a cUIEventHandler pointer when it became void*; a derived pointer
    // whose base lies at another address would be cast back wrongly.
    auto* self = static_cast<cUIEventHandler*>(tag);
    if (!self) return 0;
    switch (kind) {
    case kUIEventAttached:
        self->OnAttached(element);
        return 1;
    case kUIEventDetached:
        self->OnDetached(element);
        return 1;
    case kUIEventScriptCall: {
        auto* call = static_cast<UIScriptCall*>(params);
        if (!call) return 0;
        return self->OnScriptCall(element, call->name, call->argc, call->argv, &call->result) ? 1 : 0;
    }
    default:
        return 0;
    }
}
