/*
 * Answers zone queries from game code by resolving handles to zones through the game-object
 * manager. The two containment tests go through AnyZone and succeed if one of the designated zones
 * matches, while the other queries use only the first zone found. Without a zone or a manager,
 * each query falls back to a neutral result or leaves its outputs alone. InitAPI puts the
 * functions in the table, which is how callers reach them.
 */
#include "Engine/GameLogic/GLAPIZone.h"

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOZone.h"

APIZone* gpAPIZone = nullptr;

namespace {

GOZone* FirstZone(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOZone>(handle, params, GAMEOBJ_ZONE);
}

// True at the first designated zone for which pred holds.
template <class Pred>
bool AnyZone(GameObjHandle handle, GetObjParams* params, Pred pred)
{
    if (gpGameObjMgrPtr == nullptr)
        return false;
    // The previous zone is passed back as the cursor, so the walk goes on from it until the
    // manager returns null.
    for (GOGameObj* zone = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_ZONE, false); zone;
         zone = gpGameObjMgrPtr->GetNextObj(handle, params, zone, GAMEOBJ_ZONE, false)) {
        if (pred(*static_cast<GOZone*>(zone)))
            return true;
    }
    return false;
}

BUVector3 WorldPosition(const GOGameObj& object)
{
    const auto& m = object.worldMatrix.m;
    // Row 3 holds the translation, so this is the object's origin in world space, not its bounds.
    return BUVector3(m[3][0], m[3][1], m[3][2]);
}

bool IsObjInZone(GameObjHandle zone, GetObjParams* params, GameObjHandle obj, GetObjParams* objParams)
{
    return AnyZone(zone, params, [obj, objParams](const GOZone& z) {
        // The object walk restarts for each zone, so every pairing is tried until one matches.
        // AnyZone has already checked the manager pointer before this runs.
        for (GOGameObj* object = gpGameObjMgrPtr->GetNextObj(obj, objParams, nullptr, GAMEOBJ_ALL, false); object;
             object = gpGameObjMgrPtr->GetNextObj(obj, objParams, object, GAMEOBJ_ALL, false)) {
            if (z.IsPointInZone(WorldPosition(*object)))
                return true;
        }
        return false;
    });
}

bool IsPointInZone(GameObjHandle zone, GetObjParams* params, const BUVector3& point)
{
    return AnyZone(zone, params, [&point](const GOZone& z) { return z.IsPointInZone(point); });
}

float GetDistanceToBoundingSphere(GameObjHandle handle, GetObjParams* params, const BUVector3& point)
{
    GOZone* zone = FirstZone(handle, params);
    // A result of 0 also stands for no zone found.
    return zone ? zone->GetDistanceToBoundingSphere(point) : 0.0f;
}

// The local centre through the world matrix with the homogeneous divide; the
// radius stays the local one.
void ZoneGetBSphere(GameObjHandle handle, GetObjParams* params, BUVector3* centre, float* radius)
{
    const GOZone* zone = FirstZone(handle, params);
    // Both outputs keep the caller's values here, so callers should set them beforehand.
    if (zone == nullptr)
        return;
    if (centre != nullptr)
        zone->worldMatrix.TransformPoint(*centre, zone->localSphere.mCenter);
    if (radius != nullptr)
        *radius = zone->localSphere.mRadius;
}

void GetLocalSpacePoints(GameObjHandle handle, GetObjParams* params, unsigned int& count, const BUVector3** points)
{
    const GOZone* zone = FirstZone(handle, params);
    if (zone == nullptr) {
        // Only the count is reset; the caller's points pointer stays unchanged and must not be
        // read when the count is 0.
        count = 0;
        return;
    }
    count = static_cast<unsigned int>(zone->points.size());
    // Hands out the zone's own storage without copying, so the pointer is good only while the zone
    // and its point list stay unchanged.
    if (points != nullptr)
        *points = zone->points.data();
}

float GetHeight(GameObjHandle handle, GetObjParams* params)
{
    const GOZone* zone = FirstZone(handle, params);
    return zone ? zone->height : 0.0f;
}

void GetNearestPoint(GameObjHandle handle, GetObjParams* params, const BUVector3& point, BUVector3& out)
{
    const GOZone* zone = FirstZone(handle, params);
    if (zone == nullptr) {
        // With no zone, the query point itself is the answer, so out is always written.
        out = point;
        return;
    }
    zone->GetNearestPoint(point, out);
}

} // namespace

void GLAPIZone::InitAPI()
{
    mAPI.IsObjInZone = &IsObjInZone;
    mAPI.IsPointInZone = &IsPointInZone;
    mAPI.GetDistanceToBoundingSphere = &GetDistanceToBoundingSphere;
    mAPI.GetBSphere = &ZoneGetBSphere;
    mAPI.GetLocalSpacePoints = &GetLocalSpacePoints;
    mAPI.GetHeight = &GetHeight;
    mAPI.GetNearestPoint = &GetNearestPoint;
}
