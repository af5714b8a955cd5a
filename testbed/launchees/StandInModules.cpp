// The modules that the launcher loads, as stand-ins: each entry reports the
// record and argument it got and returns the result the test chose. One
// source, built once per module under the module's own name.
#include "StandInReport.h"
#include "ThumbHelperStandIn.h"

ORVN_EXTERN_C int ORVN_CALL StandInEntry(LaunchRecord* record, wchar_t* argument) {
    const int result = tb::ReportLaunch(ORVN_STANDIN_NAME, record, argument);
    // The thumbnail helper's token names no module: appcore plays its part.
    if (record && record->role == 6) return tb::ServeThumbSlots(record);
    return result;
}
