// The only concrete layer: made with new by the engine thread and destroyed
// by it.
#pragma once

#include "cLayerBase.h"

class cMediaLayer : public cLayerBase {
public:
    LRESULT SecondOperation() override { return 0; }

    // Destroys and deletes a layer (null is fine); false, and the layer
    // kept, when its thread did not end within its bound.
    static bool Free(cMediaLayer* layer) { return Free(layer, layer ? layer->destroyWaitMs : 0); }
    static bool Free(cMediaLayer* layer, DWORD waitMs) {
        if (!layer) return true;
        if (!layer->Destroy(waitMs)) return false;
        delete layer;
        return true;
    }
};
