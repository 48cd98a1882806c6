#include "Engine/GameObj/GO3dObjAdvanced.h"

BUPool<GO3dObjAdvanced, 16> GO3dObjAdvanced::sPool;
BUCriticalSection GO3dObjAdvanced::sStaticAdvancedCritical;
