// Script calls of the page's menus: their rows, the changes made in them
// and their closing.
#include "PmScriptCall.h"
#include "cPM.h"

bool cPM::MenuScriptCall(PmScriptCall& c) {
    (void)c;  // no menu row is answered yet
    return false;
}
