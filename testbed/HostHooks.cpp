/*
 * Finds the hook export by name and passes it the maker; a null module gives false.
 */
#include "HostHooks.h"

namespace tb {

bool UsePickerDialogs(HMODULE host, PickerDialogMaker make) {
    auto use = reinterpret_cast<UsePickerDialogsFn>(
        reinterpret_cast<void*>(host ? GetProcAddress(host, kUsePickerDialogs) : nullptr));
    if (!use) return false;
    use(make);
    return true;
}

}  // namespace tb
