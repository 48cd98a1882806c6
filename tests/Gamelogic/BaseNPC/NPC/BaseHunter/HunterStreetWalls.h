// A street between two facing building walls for the hunter tests: the
// walls as boxes for the physics rays and as triangles of the environment
// cache that the wall probes slide over.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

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

struct Box {
    BXVector3 min;
    BXVector3 max;
};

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
    float enter = 0.0f;
    float leave = 1.0f;
    int axisHit = -1;
    float sign = 0.0f;
    const float s[3] = {start.x, start.y, start.z};
    const float r[3] = {ray.x, ray.y, ray.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(r[a]) < 1e-9f) {
            if (s[a] < lo[a] || s[a] > hi[a])
                return false;
            continue;
        }
        float t0 = (lo[a] - s[a]) / r[a];
        float t1 = (hi[a] - s[a]) / r[a];
        float faceSign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            faceSign = 1.0f;
        }
        if (t0 >= enter) {
            enter = t0;
            axisHit = a;
            sign = faceSign;
        }
        leave = std::min(leave, t1);
    }
    if (leave - enter <= 1e-6f || axisHit < 0)
        return false;
    fraction = enter;
    normal = BXVector3(axisHit == 0 ? sign : 0.0f, axisHit == 1 ? sign : 0.0f, axisHit == 2 ? sign : 0.0f);
    return true;
}

inline unsigned int BoxRay(const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    float best = 2.0f;
    for (const Box& box : gWorld->boxes) {
        float fraction = 0.0f;
        BXVector3 normal;
        if (HitBox(box, BXVector3(in.start), BXVector3(in.rayVector), fraction, normal) && fraction < best) {
            best = fraction;
            out.fraction = fraction;
            out.normal = normal;
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * fraction;
            out.result = PSRayIntersectionOut::kResultEnvironment;
        }
    }
    return best <= 1.0f ? 1 : 0;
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
