/*
 * Holds the storage of the pool that shadow infos come from.
 */
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"

BUPool<GR3dObjShadowCasterInfos, 32> GR3dObjShadowCasterInfos::sPool;
