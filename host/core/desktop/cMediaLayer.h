// The layer that shows one item (or, empty, none). cLayerBase holds the
// protocol with the engine and the players; this class adds nothing yet but
// is the one the engine creates.
#pragma once

#include "cLayerBase.h"

class cMediaLayer : public cLayerBase {};
