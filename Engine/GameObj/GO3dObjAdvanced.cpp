/*
 * Holds the pool and creation lock of the advanced records, and frees the three on-demand helpers
 * that each record owns.
 */
#include "Engine/GameObj/GO3dObjAdvanced.h"

#include "Engine/GameObj/GO3dObjScreenUVTransform.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRProjShadowCache.h"

BUPool<GO3dObjAdvanced, 16> GO3dObjAdvanced::sPool;
BUCriticalSection GO3dObjAdvanced::sStaticAdvancedCritical;

GO3dObjAdvanced::~GO3dObjAdvanced()
{
    delete casterInfos;
    delete shadowCache;
    delete screenUVTransform;
}
