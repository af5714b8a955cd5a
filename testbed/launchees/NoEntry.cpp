// A module that loads but has no entry `_`.
#include "Abi.h"

ORVN_EXTERN_C int ORVN_CALL NotTheEntry() { return 99; }
