// A street between two facing building walls for the hunter tests: the
// walls as boxes for the physics rays and as triangles of the environment
// cache that the wall probes slide over.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "../../HunterBoxRays.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace huntertest {

// The street runs along x between a wall at z = 21 facing -z and one at
// z = -21 facing +z, each 2 thick and 60 high; no grid cell edge lies on a
// wall plane.
constexpr float kWallZ = 21.0f;
constexpr float kWallThickness = 2.0f;
constexpr float kWallTop = 60.0f;
constexpr float kWallHalfLength = 60.0f;
constexpr uint32_t kWallFlags = 1;
const BXVector3 kNorthNormal(0, 0, -1);
const BXVector3 kSouthNormal(0, 0, 1);

struct World {
    std::vector<Box> boxes;
    std::deque<PSEnvColTriangle> triangles;
    std::vector<PSEnvColTriangle*> listed;
    PSEnvColMaterial material;
    uint32_t probes = 0;
};
inline World* gWorld = nullptr;

// The part of the segment inside the box; a segment that only touches the
// box where it starts does not hit it.
inline bool HitBox(const Box& box, const BXVector3& start, const BXVector3& ray, float& fraction, BXVector3& normal)
{
    BoxSpan span;
    if (!SlabSpan(box, start, ray, true, span) || span.leave - span.enter <= 1e-6f || span.axis < 0)
        return false;
    fraction = span.enter;
    normal = FaceNormal(span);
    return true;
}

inline unsigned int BoxRay(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    return NearestBoxHit(gWorld->boxes, &HitBox, in, out);
}

inline unsigned int WallCache(GameObjHandle, GetObjParams*, PSEnvColTriangle*** out, PSEnvColTriangle*, unsigned int*,
                              unsigned int* count)
{
    ++gWorld->probes;
    if (count != nullptr)
        *count = 0;
    if (out == nullptr)
        return 0;
    *out = gWorld->listed.data();
    return static_cast<unsigned int>(gWorld->listed.size());
}

// Installs the walls in place of the physics of the test; takes the
// physics back when it goes.
class StreetWalls {
public:
    StreetWalls()
    {
        gWorld = &mWorld;
        mWorld.material.collisionFlags = kWallFlags;
        Wall(kWallZ, kNorthNormal);
        Wall(-kWallZ, kSouthNormal);
        mpSavedPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.RayIntersect = &BoxRay;
        mPhysic.GetEnvironmentPrimitiveCache = &WallCache;
        gpAPIPhysic = &mPhysic;
    }

    ~StreetWalls()
    {
        gpAPIPhysic = mpSavedPhysic;
        gWorld = nullptr;
    }

    StreetWalls(const StreetWalls&) = delete;
    StreetWalls& operator=(const StreetWalls&) = delete;

    World& GetWorld() { return mWorld; }

private:
    // A wall slab at the plane z, its street face listed as two triangles.
    void Wall(float z, const BXVector3& facing)
    {
        const float back = z - facing.z * kWallThickness;
        mWorld.boxes.push_back(
            {{-kWallHalfLength, 0.0f, std::min(z, back)}, {kWallHalfLength, kWallTop, std::max(z, back)}});
        const BXVector3 a(-kWallHalfLength, 0.0f, z);
        const BXVector3 b(kWallHalfLength, 0.0f, z);
        const BXVector3 c(kWallHalfLength, kWallTop, z);
        const BXVector3 d(-kWallHalfLength, kWallTop, z);
        Triangle(a, b, c, facing);
        Triangle(a, c, d, facing);
    }

    void Triangle(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& facing)
    {
        mWorld.triangles.emplace_back();
        PSEnvColTriangle& t = mWorld.triangles.back();
        ObjPrimCache::ComputePrimFromPoints(t, a, b, c);
        if (facing * BXVector3(t.data.plane.mNormal) < 0.0f)
            ObjPrimCache::ComputePrimFromPoints(t, a, c, b);
        t.attrib = &mWorld.material;
        mWorld.listed.push_back(&t);
    }

    World mWorld;
    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
};

} // namespace huntertest
