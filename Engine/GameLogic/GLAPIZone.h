// The Zone family of the engine API (7 slots on this platform): whether
// objects or points lie in zones, distances, a zone's bounding sphere, its
// outline points, its height and the nearest point of it. Zones are found
// with the zone type filter; the objects tested against them with any type.
#pragma once

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

// clang-format off
#define APIZone_SLOTS(S)                                                                                              \
    S(bool, IsObjInZone, (GameObjHandle, GetObjParams*, GameObjHandle obj, GetObjParams* objParams))                \
    S(bool, IsPointInZone, (GameObjHandle, GetObjParams*, const BUVector3&))                                        \
    S(float, GetDistanceToBoundingSphere, (GameObjHandle, GetObjParams*, const BUVector3&))                         \
    S(void, GetBSphere, (GameObjHandle, GetObjParams*, BUVector3* centre, float* radius))                           \
    S(void, GetLocalSpacePoints, (GameObjHandle, GetObjParams*, unsigned int& count, const BUVector3** points))     \
    S(float, GetHeight, (GameObjHandle, GetObjParams*))                                                             \
    S(void, GetNearestPoint, (GameObjHandle, GetObjParams*, const BUVector3& point, BUVector3& out))
// clang-format on
GLAPI_DECLARE_TABLE(APIZone, APIZone_SLOTS)

inline constexpr char APIZoneName[] = "Zone";

class GLAPIZone : public GLBaseAPI_t<APIZone, APIZoneName> {
public:
    static constexpr unsigned kPlatformSlotCount = 7;
    static_assert(APIZone::kSlotCount == kPlatformSlotCount);

    void InitAPI() override;
};

extern APIZone* gpAPIZone;
