// The modules that the launcher loads, as stand-ins: each entry reports the
// record and argument it got and returns the result the test chose. One
// source, built once per module under the module's own name.
#include "StandInReport.h"

ORVN_EXTERN_C int ORVN_CALL StandInEntry(LaunchRecord* record, wchar_t* argument) {
    return tb::ReportLaunch(ORVN_STANDIN_NAME, record, argument);
}
