/*
 * Sets up a query record that by default selects object types 257 to 263, from any source object.
 */
#include "Engine/GameLogic/GetObjParams.h"

GetObjParams::GetObjParams()
    : muiTag(kTag), muiSize(sizeof(GetObjParams)), muiFlags(0x7F), mfPointX(0.0f), mfPointY(0.0f), mfPointZ(0.0f),
      mfRadius(0.0f), muiGroupId(0), muiGroupMask(0), muiExcludeGroupMask(0), mpCursor(nullptr), muiPackageIndex(0),
      muiSourceObject(0xFFFFFFFF), mpCached(nullptr)
{}
