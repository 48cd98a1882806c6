// The persistent contact points (at most four) between two bodies, or
// between a body and the environment (body 1 is then the ownerless
// environment body). It takes new contacts and keeps the four that hold the
// deepest point and span the largest area, refreshes them from the bodies'
// transforms, forgets those that drifted apart, combines the two sides'
// materials and reports contacts to the owners that asked for it.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector3.h"

class PSEnvColTriangle;
class PSManifoldMgr;
class PSManifoldPoint;
class PSRigidBody;
struct PSEnvColMaterial;

class PSManifold {
    BU_DECLARE_POOL(PSManifold, 16)

public:
    static constexpr uint32_t kMaxPoints = 4;
    // Primitive index on body 0 of a contact stored as it comes, world points only.
    static constexpr uint32_t kRawContact = 0xFFFFFFFF;
    // Combined friction stays within +-kMaxCombinedFriction.
    static constexpr float kMaxCombinedFriction = 10.0f;

    PSManifold() = default;
    // Returns the points to their pool.
    virtual ~PSManifold();
    PSManifold(const PSManifold&) = delete;
    PSManifold& operator=(const PSManifold&) = delete;

    PSRigidBody* GetBody0() const { return mpBody0; }
    PSRigidBody* GetBody1() const { return mpBody1; }
    // For a manifold outside the manager (a pair test's scratch manifold).
    void SetBodies(PSRigidBody* body0, PSRigidBody* body1)
    {
        mpBody0 = body0;
        mpBody1 = body1;
    }
    uint32_t GetNumContacts() const { return muiPointCount; }
    PSManifoldPoint& GetContactPoint(uint32_t index) const;
    float GetContactBreakingThreshold() const { return mfContactBreakingThreshold; }
    void SetContactBreakingThreshold(float threshold) { mfContactBreakingThreshold = threshold; }
    float GetContactLimit() const { return mfContactLimit; }
    void SetContactLimit(float limit) { mfContactLimit = limit; }
    PSManifold* GetNext() const { return mpNext; }

    // World points and distances from the bodies' transforms; points that
    // separated beyond the threshold or slid apart sideways are dropped.
    void RefreshContactPoints();
    // Body 0's deepest environment penetration takes the points' distances.
    void RefreshEnvDepth();
    // A side with kPhysicImposesDepth lowers the other side's deepest
    // environment penetration to the points' depth.
    void RefreshEnvPriorityDepth();
    // Drops the points of primitives (on either side) that moved this step.
    void RefreshCacheFromMovedPrimitives();
    // The same for body 0's primitives only.
    void RefreshEnvCacheFromMovedPrimitives();
    // Drops the points of the primitive index on either side.
    void RefreshEnvCache(uint32_t primitive);
    // Drops the points whose material's collision flags meet flags.
    void RemoveOldContactPoints(uint32_t flags);

    // The point an environment contact is to be written into, or null when
    // the contact is to be dropped. position is on body 0, in its frame.
    PSManifoldPoint* GetNewEnvContactPoint(const BUVector3& position, const BUVector3& normal, float distance);

    // Body 0's friction times the material's (body 1's without one), clamped.
    float CalculateCombinedFriction(const PSEnvColMaterial* material) const;
    // The yield-weighted mean of the two restitutions; 0 when both yield fully.
    float CalculateCombinedRestitution(const PSEnvColMaterial* material) const;

    // The new number of points.
    uint32_t RemoveContactPoint(uint32_t index);
    // The point whose normal points least along dir (the first of equals); 0 without points.
    uint32_t GetBestContactPoint(const BUVector3& dir) const;

    // Offers an object contact: normal from B towards A, the point on B. False
    // when it lies beyond the breaking threshold, when the owners are parent
    // and child, or when no point can be had.
    bool AddContactPoint(const BUVector3& normal, const BUVector3& pointOnB, float distance, bool swapped,
                         uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle* triangle, bool flag);
    // Reports a contact the solver is to ignore, without storing it.
    void SendNoContactResponseNotification(const BUVector3& normal, const BUVector3& pointOnB, float distance,
                                           bool swapped, uint32_t primIndexA, uint32_t primIndexB,
                                           PSEnvColTriangle* triangle);
    // Stores point in a free slot or over the slot SortContactPoints gives;
    // false when it is dropped.
    bool AddNewContactPoint(const PSManifoldPoint& point);
    // Overwrites a point, keeping what the solver accumulated in it.
    void ReplaceContactPoint(const PSManifoldPoint& point, uint32_t index);
    // The slot a full manifold gives up for point (never the deepest), or -1.
    int SortContactPoints(const PSManifoldPoint& point) const;
    // Tells the owners whose primitives asked for it about point.
    void SendNotifications(const PSManifoldPoint& point) const;
    // One contact message to the owner of body 1 (toB) or body 0.
    void FillAndSendMessage(const PSManifoldPoint& point, bool toB, bool ownRequest) const;

private:
    friend class PSManifoldMgr;

    // Fills a point from an offered contact; false for a raw contact, which
    // then only has its world points, normal and distance.
    bool FillPoint(PSManifoldPoint& point, const BUVector3& normal, const BUVector3& pointOnB, float distance,
                   bool swapped, uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle* triangle) const;
    bool OwnersAreParentAndChild() const;
    // The stored point nearest to p on body 0 within the threshold, or -1.
    int FindNearPoint(const BUVector3& localPointA) const;
    // Index of the candidate (of four stored and one new) to drop when full.
    uint32_t ChooseEnvCandidateToDrop(const BUVector3 (&positions)[kMaxPoints + 1],
                                      const float (&distances)[kMaxPoints + 1]) const;
    PSManifoldPoint* TakeNewPoint();
    bool PrimitiveMoved(const PSRigidBody* body, uint16_t index) const;

    PSRigidBody* mpBody0 = nullptr;
    PSRigidBody* mpBody1 = nullptr;
    PSManifold* mpNext = nullptr;
    PSManifold* mpPrev = nullptr;
    uint32_t muiPointCount = 0;
    float mfContactBreakingThreshold = 0.0f;
    float mfContactLimit = 0.0f;
    PSManifoldPoint* mpPoints[kMaxPoints] = {};
};
