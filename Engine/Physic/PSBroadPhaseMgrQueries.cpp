// Ray, arc and sphere queries over the bodies of the broad phase: the
// query's box is quantised, the handles overlapping it are marked once each
// in a byte per handle, and the marked collidables are asked in index order.
#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

namespace {

constexpr unsigned kAxes = 3;
constexpr uintptr_t kMarkerAlign = 128;
constexpr unsigned kArcBoxPoints = 8;
constexpr float kArcBoxStep = 6.28318530718f / kArcBoxPoints;

// One cleared byte per handle up to highest, 128-byte aligned, from the
// calling thread's work buffer.
class MarkerBytes {
public:
    // The extra 128 bytes leave room to move the start up to the next aligned address, which costs
    // at most 127.
    explicit MarkerBytes(uint32_t highest)
        : mWork(MTThreadMgr::GetThreadData()->mWorkBuffer), muiSize(highest + 1 + kMarkerAlign),
          mpBlock(static_cast<uint8_t*>(mWork.Get(muiSize)))
    {
        if (mpBlock == nullptr)
            return;
        const uintptr_t at = reinterpret_cast<uintptr_t>(mpBlock);
        // A block 40 bytes past a boundary skips 88. The outer remainder turns a skip of 128 into
        // 0 when the block is already aligned.
        mpBytes = mpBlock + ((kMarkerAlign - at % kMarkerAlign) % kMarkerAlign);
        std::memset(mpBytes, 0, highest + 1);
    }
    ~MarkerBytes()
    {
        // The buffer gets back the block and size it handed out, not the aligned address inside
        // it.
        if (mpBlock != nullptr)
            mWork.Free(muiSize, mpBlock);
    }
    // A copy would free the same block a second time.
    MarkerBytes(const MarkerBytes&) = delete;
    MarkerBytes& operator=(const MarkerBytes&) = delete;

    uint8_t* Bytes() const { return mpBytes; }

private:
    // Members are initialised in this order, and mpBlock is obtained through mWork with muiSize,
    // so both must stay declared before it.
    MMWorkBuffer& mWork;
    uint32_t muiSize;
    uint8_t* mpBlock;
    uint8_t* mpBytes = nullptr;
};

// Calls visit(collidable) for each collidable whose box overlaps min..max,
// in handle order, until it returns false.
template <class Visit>
void VisitBox(const PSBroadPhaseMgr& broadPhase, const BUVector3& min, const BUVector3& max, Visit&& visit)
{
    uint32_t qmin[kAxes];
    uint32_t qmax[kAxes];
    broadPhase.Quantize(qmin, min, PSBroadPhaseMgr::kMinFlag);
    broadPhase.Quantize(qmax, max, PSBroadPhaseMgr::kMaxFlag);
    uint32_t first[kAxes];
    uint32_t last[kAxes];
    for (uint32_t axis = 0; axis < kAxes; ++axis)
        broadPhase.FindQueryEdges(axis, qmin[axis], qmax[axis], first[axis], last[axis]);
    const uint32_t highestIndex = broadPhase.GetHighestHandleIndex();
    MarkerBytes markers(highestIndex);
    uint8_t* visited = markers.Bytes();
    // Without marker memory the query visits nothing, and its caller reports no hits.
    if (visited == nullptr)
        return;
    // These start values form an empty range, so the loop below ends at once when the sweep meets
    // no candidate.
    uint32_t lowest = 0xFFFFFFFFu;
    uint32_t highest = 0;
    broadPhase.CheckForVisitedHandles(visited, first, last, qmin, qmax, lowest, highest);
    for (uint32_t i = lowest; i <= highest && i <= highestIndex; ++i) {
        // The marks are all made before the first visit, while the client is read only when its
        // turn comes. The marker block stays held during the visits and is released on the early
        // return too.
        PSCollidable* client = broadPhase.GetHandle(i)->client;
        if (visited[i] == 1 && client != nullptr && !visit(*client))
            return;
    }
}

GameObjHandle OwnerHandle(const PSCollidable& collidable)
{
    GOGameObj* owner = collidable.GetOwner();
    return owner != nullptr ? owner->GetHandle() : PSRayIntersectionIn::kNoObject;
}

// Tells the ray's requester of an object hit (nobody for the query-result handle).
void ReportObjectHit(const PSRayIntersectIn& ray, const PSRayIntersectOut& out)
{
    // The record is filled from out, so the object and fraction of the hit must be stored there
    // before this call.
    GOGameObj* requester = PSRequestUtils::ResolveRequester(ray.requester);
    if (requester == nullptr)
        return;
    PSRayIntersectionOut record;
    PSRequestUtils::FillRayResult(record, ray, out, PSRayIntersectionOut::kResultObject);
    requester->SendMessage(PSBroadPhaseMgr::kMsgRayObjectHit, &record);
}

} // namespace

void PSBroadPhaseMgr::ExecuteAABBRayCast(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                                         const BUSphere& raySphere, RayIntersectResults_e& result) const
{
    BUAABB box;
    PSRequestUtils::FillRaycastVolume(box, ray.start, ray.start + ray.rayVector, ray.radius + kRayBoxMargin);
    const bool firstContact = (ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0;
    // The first-contact flag overrides the notify flag, so such a ray sends no message per object.
    const bool notify = !firstContact && (ray.flags & PSRayIntersectionIn::kFlagNotifyObjects) != 0;
    const float wholeRay = fraction;
    auto hitBy = [&](const PSCollidable& collidable) {
        result = RAY_HIT_OBJECT;
        out.object = OwnerHandle(collidable);
        out.fraction = fraction;
        if (notify) {
            ReportObjectHit(ray, out);
            // Restoring the starting fraction lets farther bodies be hit as well: with hits at 0.3
            // and 0.6 both are reported, whatever their order. In this mode the caller gets its
            // fraction back unchanged, and out describes the last hit reported, not the nearest.
            fraction = wholeRay;
        }
    };
    VisitBox(*this, box.mMin, box.mMax, [&](PSCollidable& collidable) {
        if (collidable.GetKind() == PSCollidable::kKindRigidBodyGO) {
            PSRigidBody* body = collidable.GetRigidBody(0);
            if (body == nullptr || !body->TestRayIntersection(ray, out, fraction, raySphere, false))
                return true;
            hitBy(collidable);
            // Returning false makes VisitBox stop.
            return !firstContact;
        }
        if (collidable.GetKind() != PSCollidable::kKindPrimGroup ||
            collidable.GetActivationState() == PSBody::kStateOutside)
            return true;
        // Bodies are numbered without gaps as far as this loop is concerned: the first null ends
        // it.
        for (unsigned k = 0; PSRigidBody* body = collidable.GetRigidBody(k); ++k) {
            if (!body->TestRayIntersection(ray, out, fraction, raySphere, true))
                continue;
            hitBy(collidable);
            if (firstContact)
                break;
        }
        return true;
    });
}

bool PSBroadPhaseMgr::ExecuteAABBArcCollision(const TestArcCircleCollisionIn& arc, float& best, BUVector3& point) const
{
    // The centre and eight points of the circle in the arc's plane.
    BUVector3 u;
    BUVector3 v;
    PSPhysicMgr::PlaneSpace(arc.planeNormal, u, v);
    // The margin gives the box some depth where the circle has none: a circle in the plane z = 3
    // gets a box from about 2.9999 to 3.0001 in z.
    const BUVector3 margin(kArcBoxMargin, kArcBoxMargin, kArcBoxMargin);
    BUVector3 min = arc.centre - margin;
    BUVector3 max = arc.centre + margin;
    for (unsigned i = 0; i < kArcBoxPoints; ++i) {
        // Steps of 45 degrees, from 0 to 315.
        const float angle = kArcBoxStep * static_cast<float>(i);
        const BUVector3 p = arc.centre + (u * std::cos(angle) + v * std::sin(angle)) * arc.radius;
        min.Min(p);
        max.Max(p);
    }
    bool touched = false;
    VisitBox(*this, min, max, [&](PSCollidable& collidable) {
        if (collidable.GetKind() == PSCollidable::kKindSoftBody)
            return true;
        for (unsigned k = 0; PSRigidBody* body = collidable.GetRigidBody(k); ++k)
            touched = body->TestArcIntersection(arc, best, point) || touched;
        return true;
    });
    return touched;
}

unsigned PSBroadPhaseMgr::ExecuteAABBSphereCast(const PSSphereCastIn& request) const
{
    const float reach = request.radius + kSphereCastBoxMargin;
    const BUVector3 grow(reach, reach, reach);
    // A null requester only suppresses the messages; the touched objects are still counted.
    GOGameObj* requester = PSRequestUtils::ResolveRequester(request.requester);
    unsigned objects = 0;
    VisitBox(*this, request.centre - grow, request.centre + grow, [&](PSCollidable& collidable) {
        if (collidable.GetKind() == PSCollidable::kKindSoftBody)
            return true;
        PSSphereCastOut contact{};
        bool touched = false;
        for (unsigned k = 0; PSRigidBody* body = collidable.GetRigidBody(k); ++k) {
            if (body->TestSphereCast(request, &contact)) {
                touched = true;
                // One touching body settles the whole collidable, which keeps a group to one count
                // and one message.
                break;
            }
        }
        if (!touched)
            return true;
        ++objects;
        if (requester != nullptr) {
            PhysicSphereCast_MsgData message;
            message.object = OwnerHandle(collidable);
            // The size field shows whether the caller passed the full record. For any other size
            // these three message fields keep what the message's construction gave them.
            if (request.size == sizeof(PSSphereCastIn)) {
                message.userWord = request.userWord;
                message.centre = request.centre;
                message.radius = request.radius;
            }
            requester->SendMessage(PhysicSphereCast_MsgData::kMsgId, &message);
        }
        return true;
    });
    return objects;
}
