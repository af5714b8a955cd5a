// Script calls of the page's menus: their rows, the changes made in them
// and their closing.
#include "PmScriptCall.h"
#include "cPM.h"

bool cPM::MenuScriptCall(PmScriptCall& c) {
    using pmcalls::Call;
    switch (c.call) {
    case Call::Menu_Get:
    case Call::Menu_OnList:
    case Call::Menu_OnCheckbox:
    case Call::Menu_OnButton:
    case Call::Menu_OnRotFlip:
    case Call::MenuClose:
        // The menu records and their commit: an empty value until built.
        return true;
    default:
        return false;
    }
}
