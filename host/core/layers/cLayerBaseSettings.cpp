// The engine's re-reading of the playing item's settings into its layer.
#include "cLayerBase.h"

bool cLayerBase::RefreshSettings() {
    if (!IsReady()) return false;
    // The item's settings are not re-read yet: nothing restarts.
    return false;
}
