#include "Engine/GameObj/GO3dObjAdvanced.h"

#include "Engine/Graphics/GR3dObjShadowCasterInfosStandIn.h"

BUPool<GO3dObjAdvanced, 16> GO3dObjAdvanced::sPool;
BUCriticalSection GO3dObjAdvanced::sStaticAdvancedCritical;

GO3dObjAdvanced::~GO3dObjAdvanced()
{
    delete casterInfos;
}
