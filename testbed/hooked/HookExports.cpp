// The one export the test bed's host.dll has beyond host.dll's (HostHooks.h):
// the picker's dialogs come from a maker of the calling process.
#include <memory>

#include "HostHooks.h"

namespace {

tb::PickerDialogMaker gMake = nullptr;

std::unique_ptr<picker::iPickerDialog> MakeDialog() {
    return std::unique_ptr<picker::iPickerDialog>(gMake ? gMake() : nullptr);
}

}  // namespace

ORVN_EXTERN_C void ORVN_CALL TestbedUsePickerDialogs(tb::PickerDialogMaker make) {
    gMake = make;
    picker::SetDialogFactory(make ? &MakeDialog : nullptr);
}
