#include "Engine/GameObj/GO3dObj.h"

BUPool<GO3dObj, 32> GO3dObj::sPool;
