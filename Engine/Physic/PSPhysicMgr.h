// The physics world: the collision world with its broad phase, stepped once
// a frame through a fixed-step accumulator of unscaled time (at most six
// steps a frame; time beyond them is carried, never dropped).
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Math/BUDynBoundingVolumeTree.h"
#include "Engine/Physic/PSColPrimCacheRequests.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSSparseSDF.h"
#include "Engine/Physic/PSWindMgr.h"

class BUAABB;
class BUMatrix;
class BUVector3;
class PSCollidable;
class PSCollisionMap;
class PSModule;
struct PSGetPrimInView;
struct PSGetPrimInVolume;

class PSPhysicMgr : public PSCollisionWorld {
public:
    static constexpr float kDefaultStepLength = 1.0f / 60.0f;
    static constexpr uint32_t kMaxStepsPerFrame = 6;
    // What an environment contact without a material combines with.
    static constexpr float kEnvFriction = 0.5f;
    static constexpr float kEnvRestitution = 0.0f;
    static constexpr float kEnvRestitutionYield = 1.0f;

    PSPhysicMgr();
    ~PSPhysicMgr() override;

    bool Init();
    // One frame; dt is the frame's time already multiplied by the engine time
    // scale.
    void Update(float dt);
    // The same with the time scale given.
    void Update(float dt, float timeScale);

    // Takes a body's collidable or a primitive group into and out of the
    // simulation. A registered body with primitives gets its environment
    // manifolds and a broad-phase box; precompute first takes its
    // transform from the owner.
    void Register(PSCollidable* collidable, bool precompute);
    void Unregister(PSCollidable* collidable);
    // A collision map enters or leaves the world's map list and map tree; a
    // map already in (or not in) the world is left alone. Leaving advances
    // the map counter and drops the contact points on the map.
    void Register(PSCollisionMap* map);
    void Unregister(PSCollisionMap* map);
    // Every map whose box overlaps box (touching counts), until the callback
    // stops the walk.
    void CollideCollisionMaps(const BUAABB& box, BUDynCollideCallback<PSCollisionMap>& callback) const
    {
        mCollisionMapTree.Collide(box, callback);
    }
    // Adds the triangles, primitives and instances of every map that the
    // request's sphere touches to its arrays.
    void GetPrimitivesInSphere(PSGetPrimInVolume& request) const;
    // Fills the request's arrays (totals first zeroed) from every map in the
    // world's list with what the camera (its world matrix) and projection
    // see; true when a triangle was found. No triangle array: false.
    bool GetEnvPrimitiveFromView(const BUMatrix& camera, const BUMatrix& projection, PSGetPrimInView& request) const;
    PSCollisionMap* GetCollisionMaps() const { return mpCollisionMaps; }
    const BUDynBoundingVolumeTree<PSCollisionMap>& GetCollisionMapTree() const { return mCollisionMapTree; }
    uint32_t GetCollisionMapTreeCount() const { return muiCollisionMapTreeCount; }
    // Advanced whenever a map leaves; caches stamped with an older value are stale.
    uint32_t GetCollisionMapCounter() const { return muiCollisionMapCounter; }

    // The ownerless, fixed body 1 of every environment manifold.
    PSRigidBodyGO& GetEnvBody() { return mEnvBody; }
    PSWindMgr& GetWindMgr() { return mWindMgr; }
    PSSparseSDF& GetSparseSDF() { return mSparseSDF; }
    // The primitive caches game code places itself.
    PSColPrimCacheRequests& GetColPrimCacheRequests() { return mColPrimCacheRequests; }

    // A new module of the kind with its defaults, not attached; null for an
    // unknown kind or without memory.
    static PSModule* CreateModule(unsigned kind);

    // Two unit vectors perpendicular to the unit normal n and to each other, q =
    // n x p.
    static void PlaneSpace(const BUVector3& n, BUVector3& p, BUVector3& q);

    float GetStepLength() const { return mfStepLength; }
    uint32_t GetStepsThisFrame() const { return muiStepsThisFrame; }
    // The steps this frame's update runs: stepsThisFrame counts the step the
    // accumulator keeps in reserve, so it is one more in a steady frame.
    uint32_t GetStepsRunThisFrame() const { return muiStepsRunThisFrame; }
    uint32_t GetPhysicFrameCount() const { return muiPhysicFrameCount; }
    float GetTimeAccumulator() const { return mfTimeAccumulator; }
    // Owners of moving bodies below this height are told so at every step.
    void SetLowestLimit(float limit) { mfLowestLimit = limit; }
    float GetLowestLimit() const { return mfLowestLimit; }

private:
    void UnlinkCollisionMap(PSCollisionMap* map);
    void ForgetCollisionMaps();

    PSRigidBodyGO mEnvBody;
    PSWindMgr mWindMgr;
    PSSparseSDF mSparseSDF;
    PSColPrimCacheRequests mColPrimCacheRequests;
    // Newest first, linked through the maps.
    PSCollisionMap* mpCollisionMaps = nullptr;
    BUDynBoundingVolumeTree<PSCollisionMap> mCollisionMapTree;
    uint32_t muiCollisionMapTreeCount = 0;
    uint32_t muiCollisionMapCounter = 0;
    float mfStepLength = kDefaultStepLength;
    uint32_t muiMaxStepsPerFrame = kMaxStepsPerFrame;
    uint32_t muiStepsThisFrame = 0;
    uint32_t muiStepsRunThisFrame = 0;
    uint32_t muiPhysicFrameCount = 0;
    float mfTimeAccumulator = 0.0f;
    float mfLowestLimit = -FLT_MAX;
};

extern PSPhysicMgr* gpPhysicMgrPtr;
