/*
 * Logs event 30 on destruction unless destroyRecorded_ was set beforehand.
 */
#include "cSrcUIBase.h"

#include "EventRecorder.h"

cSrcUIBase::~cSrcUIBase() {
    if (!destroyRecorded_) LogEventFormat(ActiveEventLog, logSource, 30, "ix:%d", instanceIndex);
}
