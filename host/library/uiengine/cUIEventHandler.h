// Base of an object that handles the UI engine's notifications for the
// elements it is attached to. Only the script-call notification is used by
// host; the attach and detach notifications keep their defaults.
#pragma once

#include "UIEngineApi.h"

class cUIEventHandler {
public:
    virtual ~cUIEventHandler() = default;

    // True when the call was answered; the answer goes into `result`.
    virtual bool OnScriptCall(UIElement element, const char* name, uint32_t argc, const UIValue* argv,
                              UIValue* result) {
        return false;
    }
    virtual void OnAttached(UIElement element) {}
    virtual void OnDetached(UIElement element) {}

    // The procedure to attach with this object as its tag.
    static int32_t ORVN_CALL EventProc(void* tag, UIElement element, uint32_t kind, void* params);
};
