// The layer that shows one item (or, empty, none). First form: everything
// the engine decides on lives in cLayerBase; the layer work adds the
// children, overlays and fades here.
#pragma once

#include "cLayerBase.h"

class cMediaLayer : public cLayerBase {
public:
    // Destroys and deletes a layer (null is fine).
    static void Free(cMediaLayer* layer) {
        if (!layer) return;
        layer->Destroy();
        delete layer;
    }
};
