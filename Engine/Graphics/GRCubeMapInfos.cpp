/*
 * Provides the storage of the class pool that cube-map entries share.
 */
#include "Engine/Graphics/GRCubeMapInfos.h"

BUPool<GRCubeMapInfos, 16> GRCubeMapInfos::sPool;
