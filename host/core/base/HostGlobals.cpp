/*
 * Defines the process-wide values, starting in wallpaper mode with one-second fades.
 */
#include "HostGlobals.h"

int32_t HostMode = 0;
double ExitFadeSeconds = 1.0;
