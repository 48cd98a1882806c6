// Every ray, arc and sphere-cast query of the engine. Rays test the
// collision maps (through the world's map tree, or a body's own primitive
// cache) and then the bodies of the broad phase. Game code may also file
// rays for later: they wait in a table of kMaxDelayedRays entries and are
// answered after rendering, each with message kMsgDelayedRayAnswer.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectResults.h"

class GO3dObj;
class GOGameObj;
class PSRigidBody;
class PSRigidBodyGO;
struct PSRayIntersectOut;
struct PSRayIntersectionIn;
struct PSSphereCastIn;
struct TestArcCircleCollisionInputData;
struct TestArcCircleCollisionOutputData;

class PSRaycastMgrBC {
public:
    // Rays filed in one frame; the table refuses any more.
    static constexpr unsigned kMaxDelayedRays = 256;
    static constexpr unsigned kMsgDelayedRayAnswer = 127;
    // Below this squared length a ray hits nothing.
    static constexpr float kMinRayLengthSq = 1e-8f;

    PSRaycastMgrBC();
    ~PSRaycastMgrBC();
    PSRaycastMgrBC(const PSRaycastMgrBC&) = delete;
    PSRaycastMgrBC& operator=(const PSRaycastMgrBC&) = delete;

    // The engine's ray for game code's record, field by field.
    static PSRayIntersectIn ConvertRequest(const PSRayIntersectionIn& request);
    // Files a ray to be answered after rendering; the requester of the
    // record hears the answer (the current-logic handle is taken as the
    // running logic's object now). A requester of -1 or a full table files
    // nothing. The request serial given, or 0 when nothing was filed.
    uint32_t RayIntersectRequest(const PSRayIntersectionIn& request);
    // Answers every filed ray, also those that answers file meanwhile.
    void LaunchRaycastJobs();
    int32_t GetDelayedRayCount() const { return miDelayedRayCount.load(); }

    // The ray against the maps (with flag 0x4 and a body: the body's own
    // primitive cache) and then the bodies. out's fraction is the hit's.
    RayIntersectResults_e TestRayIntersection(PSRayIntersectIn& ray, PSRayIntersectOut& out, PSRigidBody* body) const;
    // The ray against each body of the list; RAY_HIT_OBJECT on a hit.
    RayIntersectResults_e TestRayIntersectionVsEnvPhysics(PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                          const BUArray<PSRigidBodyGO*>& bodies) const;
    // The ray against one object's body; RAY_HIT_OBJECT on a hit nearer than fraction.
    RayIntersectResults_e TestRayIntersectionVsObj(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                   GOGameObj* object, float& fraction) const;
    // True when the arc touches a map or (with an object mask) a body;
    // output keeps the touch nearest the centre.
    bool TestArcCircleCollision(const TestArcCircleCollisionInputData& input,
                                TestArcCircleCollisionOutputData& output) const;
    // The number of objects the sphere touches; each is told to the requester.
    unsigned TestSphereCast(const PSSphereCastIn& request) const;

    // The shadows' ground ray: maps and bodies (not ignored) along direction
    // over length; distance gets the hit's distance.
    static bool GroundRay(const BUVector3& from, const BUVector3& direction, float length, const GO3dObj* ignored,
                          float* distance);

private:
    // Guards the filing of a delayed ray and the reading of an entry to answer.
    BUCriticalSection mCS;
    PSRayIntersectIn maDelayedRays[kMaxDelayedRays];
    std::atomic<int32_t> miDelayedRayCount{0};
    std::atomic<uint32_t> muiRequestSerial{0};
};

extern PSRaycastMgrBC* gpRaycastMgrPtr;
