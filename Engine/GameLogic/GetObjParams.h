// The query record that goes with a game-object handle in every engine API
// call on objects: which objects a query handle walks (types, groups,
// package, distance to a point, source object) and the cursor of the walk.
#pragma once

#include <cstdint>

class GOGameObj;

struct GetObjParams {
    static constexpr uint32_t kTag = 0x33A60000;

    // Object types: bit n selects type 257 + n; none of 0x01..0x40 set
    // selects types 257 to 263.
    static constexpr uint32_t kFlagTypeMask = 0xFF;
    static constexpr uint32_t kFlagGroupId = 0x100;
    static constexpr uint32_t kFlagGroupMask = 0x200;
    static constexpr uint32_t kFlagGroupEither = 0x400;
    static constexpr uint32_t kFlagGroupExclude = 0x800;
    static constexpr uint32_t kFlagCloser = 0x1000;
    static constexpr uint32_t kFlagNotCloser = 0x2000;
    static constexpr uint32_t kFlagPackage = 0x4000;
    static constexpr uint32_t kFlagSourceObject = 0x8000;
    static constexpr uint32_t kFlagNearest = 0x20000;
    static constexpr uint32_t kFlagFarthest = 0x40000;
    static constexpr uint32_t kFlagActiveOnly = 0x200000;
    static constexpr uint32_t kFlagIterate = 0x1000000;

    GetObjParams();

    uint32_t muiTag;
    uint32_t muiSize;
    uint32_t muiFlags;
    float mfPointX;
    float mfPointY;
    float mfPointZ;
    float mfRadius;
    uint32_t muiGroupId;
    uint32_t muiGroupMask;
    uint32_t muiExcludeGroupMask;
    uint32_t muiUnused;  // not written by the constructor
    GOGameObj* mpCursor; // the object returned last
    uint32_t muiPackageIndex;
    uint32_t muiSourceObject; // -1: any
    GOGameObj* mpCached;      // first result of an iterating walk; the object of 0x80000006
};
