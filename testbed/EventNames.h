// The event log in words: who wrote a record (by source tag) and what its
// code means, for people reading a run's log.
#pragma once

#include <string>

#include "CallerLog.h"

namespace tb {
// "engine", "layer", ... or "tag N".
std::string SourceName(int tag);
// A short meaning of `code` for records of `tag`; empty when unknown.
std::string EventMeaning(int tag, int code);
// One line: source, code, meaning, elapsed seconds and text.
std::string DescribeRecord(const LogRecord& r);
}  // namespace tb
