// The only concrete layer: made with new by the engine thread and destroyed
// by it.
#pragma once

#include "cLayerBase.h"

class cMediaLayer : public cLayerBase {
public:
    LRESULT SecondOperation() override { return 0; }

    // Destroys and deletes a layer (null is fine).
    static void Free(cMediaLayer* layer) {
        if (!layer) return;
        layer->Destroy();
        delete layer;
    }
};
