// A ray query as game code fills it: a segment from start along rayVector
// (fractions 0 to 1), swept by radius when it is above 0, with the masks
// that choose what it may meet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct PSRayIntersectionIn {
    // flags
    static constexpr uint32_t kFlagTwoSided = 0x1;
    // Meets only bodies whose entity ray-group bit equals this bit.
    static constexpr uint32_t kFlagRayGroup = 0x2;
    // Tests the primitive cache around the requester's body instead of the maps.
    static constexpr uint32_t kFlagUseRequesterCache = 0x4;
    // Meets only bodies with physics flag 0x8.
    static constexpr uint32_t kFlagFlaggedBodiesOnly = 0x8;
    static constexpr uint32_t kFlagHonourNoResponse = 0x20;
    static constexpr uint32_t kFlagFirstContact = 0x40;
    // A sweep starting in contact reports its start pushed out of it.
    static constexpr uint32_t kFlagPushOutStart = 0x80;
    static constexpr uint32_t kFlagSurfacePoint = 0x200;
    // Objects hit are reported by message and the search goes on.
    static constexpr uint32_t kFlagNotifyObjects = 0x400;
    static constexpr uint32_t kFlagSurfacePointWithinSegment = 0x800;
    // Map triangles hit are reported by message and the search goes on; map primitives are not tested.
    static constexpr uint32_t kFlagNotifyTriangles = 0x1000;

    static constexpr GameObjHandle kNoObject = 0xFFFFFFFFu;
    static constexpr GameObjHandle kCallingObject = 0x80000001u;

    PSRayIntersectionIn();

    uint32_t tag;
    uint32_t size;
    BUVector3 start;
    BUVector3 rayVector;
    float radius;
    uint32_t reserved; // never read or written
    uint32_t flags;
    // 0 skips objects entirely.
    uint32_t objectMask;
    // 0 skips the environment entirely.
    uint32_t environmentMask;
    uint32_t objectDisableMask;
    uint32_t objectExclusionMask;
    GameObjHandle ignoredObject;
    uint32_t environmentExclusionMask;
    GameObjHandle requester;
    uint32_t userWord0;
    uint32_t userWord1;
};

static_assert(sizeof(PSRayIntersectionIn) == 80);
static_assert(offsetof(PSRayIntersectionIn, start) == 8);
static_assert(offsetof(PSRayIntersectionIn, rayVector) == 20);
static_assert(offsetof(PSRayIntersectionIn, radius) == 32);
static_assert(offsetof(PSRayIntersectionIn, reserved) == 36);
static_assert(offsetof(PSRayIntersectionIn, flags) == 40);
static_assert(offsetof(PSRayIntersectionIn, objectMask) == 44);
static_assert(offsetof(PSRayIntersectionIn, environmentMask) == 48);
static_assert(offsetof(PSRayIntersectionIn, objectDisableMask) == 52);
static_assert(offsetof(PSRayIntersectionIn, objectExclusionMask) == 56);
static_assert(offsetof(PSRayIntersectionIn, ignoredObject) == 60);
static_assert(offsetof(PSRayIntersectionIn, environmentExclusionMask) == 64);
static_assert(offsetof(PSRayIntersectionIn, requester) == 68);
static_assert(offsetof(PSRayIntersectionIn, userWord0) == 72);
static_assert(offsetof(PSRayIntersectionIn, userWord1) == 76);
