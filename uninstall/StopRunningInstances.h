// Stops every running instance of the product before its files go: asks
// each instance's window to close, waits on its mutex, ends its job, then
// ends the product's processes by image name.
#pragma once

#include "ProductNames.h"

namespace uninstall {

constexpr unsigned long kInstanceWaitMs = 10000;
constexpr unsigned long kAfterJobMs = 1000;
constexpr unsigned kJobExitCode = 1365;
constexpr unsigned kImageExitCode = 51;

// Always true: every step is best effort.
bool StopRunningInstances(const install::InstanceNames& names);

}  // namespace uninstall
