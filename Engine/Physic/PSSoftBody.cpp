/*
 * Builds a soft body's particles, links and anchors, keeps its box and web strip in line with the
 * particles, and decides when it may go to sleep. Particles come first, because links and anchors
 * are refused when they name an index past the particle count. The box is derived from the
 * particles, and the environment cache and broad-phase box from that box, so they must be
 * refreshed in this order. Every stored anchor is counted on its particle and on its object, and
 * removal or destruction takes both counts back. The physics, object and web managers are tested
 * for null before use.
 */
#include "Engine/Physic/PSSoftBody.h"

#include "BaseUtils/Math/BUSphere.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"

BUPool<PSSoftBody, 16> PSSoftBody::sPool;

namespace {

// An anchor on a ragdoll primitive with (almost) no offset hangs this far
// along the primitive's y.
constexpr float kMinPrimOffset = 0.001f;
const BUVector3 kDefaultPrimOffset(0.0f, 0.05f, 0.0f);
// Squared particle speed above which (times the time scale) a soft body wakes.
constexpr float kWakeSpeedSq = 0.64f;

PSBroadPhaseMgr* BroadPhase()
{
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetBroadPhase() : nullptr;
}

// Without an object manager the handle is resolved statically, and params plays no part.
GOGameObj* ResolveObject(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr != nullptr)
        return gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false);
    return GOGameObjMgrBC::ResolveHandle(handle, false);
}

} // namespace

PSSoftBody::PSSoftBody(uint32_t flags, SBSpringSystemTypes_e type)
    : PSCollidable(kKindSoftBody), mType(type), muiCreationFlags(flags)
{
    // Particle positions feed the world box directly, so the body's own matrix stays the identity.
    mWorld.SetIdentity();
    mInvWorld.SetIdentity();
    mActivationState = kStateActive;
}

PSSoftBody::~PSSoftBody()
{
    RemoveWebStrip();
    // Unhooking writes through each anchor's object pointer, so an anchored object must still
    // exist here. The loop may leave mAnchors filled, since the array goes away with the body.
    for (unsigned i = 0; i < mAnchors.GetCount(); ++i)
        UnhookAnchor(mAnchors[i]);
    if (PSBroadPhaseMgr* broadPhase = BroadPhase(); broadPhase != nullptr && GetBroadPhaseHandle() != nullptr)
        broadPhase->DestroyHandle(GetBroadPhaseHandle());
    SetBroadPhaseHandle(nullptr);
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->RemoveSoftBodyFromCurrentArrays(this);
}

bool PSSoftBody::AllocSpringParticles(unsigned n)
{
    const unsigned old = mParticles.GetCount();
    mParticles.SetCount(n);
    // Success is read back from the count. Growing from 4 to 6 then clears particles 4 and 5;
    // shrinking clears nothing.
    if (mParticles.GetCount() != n)
        return false;
    for (unsigned i = old; i < n; ++i)
        mParticles[i] = SBSpringParticle{};
    return true;
}

bool PSSoftBody::CreateNewLink(unsigned a, unsigned b)
{
    if (a >= mParticles.GetCount() || b >= mParticles.GetCount())
        return false;
    // Both floats of a new link start at zero; SetLinkDistance can store a rest length afterwards.
    return PSArrayAppend(mLinks, SBSpringLink{a, b, 0.0f, 0.0f});
}

void PSSoftBody::SetLinkDistance(const float* distances)
{
    for (unsigned i = 0; i < mLinks.GetCount(); ++i) {
        // The marker is compared exactly, so pass the constant itself. Other entries are stored
        // squared: 0.5 becomes 0.25, and -2 would become 4 because squaring drops the sign.
        if (distances[i] != kKeepLinkDistance)
            mLinks[i].restLengthSq = distances[i] * distances[i];
    }
}

void PSSoftBody::SetParams(const SBSpringSystemParams& params)
{
    mGravity = params.mGravity;
    mfDamping = params.mfDamping;
    muiIterations = params.muiIterations;
    mfLinkStiffness = params.mfLinkStiffness;
    mafExtra[0] = params.mafExtra[0];
    mafExtra[1] = params.mafExtra[1];
    // Set on every call, even when the values are the same as before.
    mbLinksDirty = 1;
}

void PSSoftBody::GetParams(SBSpringSystemParams& params) const
{
    params.mGravity = mGravity;
    params.mfDamping = mfDamping;
    params.muiIterations = muiIterations;
    params.mfLinkStiffness = mfLinkStiffness;
    params.mafExtra[0] = mafExtra[0];
    params.mafExtra[1] = mafExtra[1];
}

void PSSoftBody::ParticleAddChild(const SBParticleChildParams& params)
{
    GOGameObj* object = ResolveObject(params.mhObject, params.mpParams);
    if (object == nullptr || params.muiParticle >= mParticles.GetCount())
        return;
    SBAnchor anchor{};
    anchor.particle = params.muiParticle;
    anchor.offset = params.mPoint;
    anchor.object = object;
    anchor.flags = params.muiMode;
    anchor.prim = SBAnchor::kNoPrim;
    anchor.bone = params.muiBone;
    // muiBone has two readings. If it is a valid index into the object's primitives it selects
    // one, and the anchor's bone becomes the frame index of that primitive's first collision
    // shape, or kNoBone without one. Otherwise it is kept as the bone and prim stays kNoPrim.
    const PSPrimGroup* group = object->physicPrims;
    if (group != nullptr && params.muiBone < group->GetCount()) {
        anchor.prim = params.muiBone;
        const PSRigidBodyPrim* prim = group->GetPrim(params.muiBone);
        const PSObjColPrim* first = prim->mpColModel != nullptr ? prim->mpColModel->GetPrim(0) : nullptr;
        anchor.bone = first != nullptr ? first->frameIndex : SBAnchor::kNoBone;
        // Lengths are compared squared, which saves a root: an offset 0.0005 long falls below
        // 0.001 and is replaced by 0.05 along y. Anchors without a primitive keep even a zero
        // offset.
        if (anchor.offset.LengthSq() < kMinPrimOffset * kMinPrimOffset)
            anchor.offset = kDefaultPrimOffset;
    }
    // The counts rise only once the anchor is stored, so each later unhook has an increment to
    // undo. muiAnchorsAdded is a running total that removal does not lower.
    if (!PSArrayAppend(mAnchors, anchor))
        return;
    ++mParticles[params.muiParticle].anchorCount;
    ++object->softBodyAnchorCount;
    ++muiAnchorsAdded;
}

void PSSoftBody::ParticleRemoveChild(const SBParticleChildParams& params)
{
    GOGameObj* object = ResolveObject(params.mhObject, params.mpParams);
    if (object == nullptr)
        return;
    for (unsigned i = 0; i < mAnchors.GetCount(); ++i) {
        if (mAnchors[i].object == object) {
            // Returning at once matters: removal moves the last anchor into slot i, so carrying on
            // with i + 1 would skip it.
            RemoveAnchorPoint(i);
            return;
        }
    }
}

void PSSoftBody::UnhookAnchor(const SBAnchor& anchor)
{
    // The particle index is checked again because AllocSpringParticles can shrink the array after
    // the anchor was made. The zero tests keep the unsigned counts from wrapping.
    if (anchor.particle < mParticles.GetCount() && mParticles[anchor.particle].anchorCount != 0)
        --mParticles[anchor.particle].anchorCount;
    if (anchor.object != nullptr && anchor.object->softBodyAnchorCount != 0)
        --anchor.object->softBodyAnchorCount;
}

// The last anchor takes the removed one's place.
void PSSoftBody::RemoveAnchorPoint(unsigned index)
{
    if (index >= mAnchors.GetCount())
        return;
    // Must come before the overwrite, while the slot still holds the anchor being removed. With
    // three anchors, removing index 0 moves anchor 2 there, so indices held by callers may go
    // stale.
    UnhookAnchor(mAnchors[index]);
    const unsigned last = mAnchors.GetCount() - 1;
    mAnchors[index] = mAnchors[last];
    mAnchors.SetCount(last);
}

void PSSoftBody::GrowBoxFromParticles()
{
    const unsigned count = mParticles.GetCount();
    // Without particles the box collapses to a point at the origin instead of reading element 0.
    if (count == 0) {
        mAabbMin = mAabbMax = BUVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    // With radius 0.15, particles at y = 0 and y = 2 give a box from -0.15 to 2.15 in y.
    const BUVector3 grow(mfParticleRadius, mfParticleRadius, mfParticleRadius);
    mAabbMin = mParticles[0].position - grow;
    mAabbMax = mParticles[0].position + grow;
    for (unsigned i = 1; i < count; ++i) {
        mAabbMin.Min(mParticles[i].position - grow);
        mAabbMax.Max(mParticles[i].position + grow);
    }
}

void PSSoftBody::AddNodesToDynBoundingVolumeTree()
{
    GrowBoxFromParticles();
}

void PSSoftBody::UpdateAabbAndEnvCache()
{
    // The cache takes a sphere, so one is made from the box's two extreme corners. The box itself
    // is not recomputed here.
    const BUVector3 corners[2] = {mAabbMin, mAabbMax};
    BUSphere sphere;
    sphere.FromPoints(corners, 2);
    ColPrimCache().Update(sphere.mCenter, sphere.mRadius, nullptr, muiEnvCollisionFlags);
    if (PSBroadPhaseMgr* broadPhase = BroadPhase(); broadPhase != nullptr && !IsDetached())
        broadPhase->UpdateAabb(GetBroadPhaseHandle(), mAabbMin, mAabbMax);
}

void PSSoftBody::FinalizeInit()
{
    AddNodesToDynBoundingVolumeTree();
    UpdateAabbAndEnvCache();
    mWorld.SetIdentity();
    mWorld.Invert(mInvWorld);
}

void PSSoftBody::RemoveWebStrip()
{
    if (miWeb != kNoWeb && gpWebMgrPtr != nullptr)
        gpWebMgrPtr->RemoveWeb(miWeb);
    // Reset even when no manager exists, so a repeated call does nothing.
    miWeb = kNoWeb;
}

namespace {

// The particle positions in the calling thread's work buffer for the
// length of a scope; null without particles or room.
class WorkPositions {
public:
    explicit WorkPositions(const BUArray<SBSpringParticle>& particles)
        : muiCount(particles.GetCount()), muiBytes(muiCount * static_cast<unsigned>(sizeof(BUVector3)))
    {
        if (muiCount != 0)
            mpPoints = static_cast<BUVector3*>(Work().Get(muiBytes));
        for (unsigned i = 0; mpPoints != nullptr && i < muiCount; ++i)
            mpPoints[i] = particles[i].position;
    }
    // The block returns to the calling thread's buffer with the size it was taken with, so the
    // object must die on the thread that made it.
    ~WorkPositions()
    {
        if (mpPoints != nullptr)
            Work().Free(muiBytes, mpPoints);
    }
    // A copy would free the same block twice.
    WorkPositions(const WorkPositions&) = delete;
    WorkPositions& operator=(const WorkPositions&) = delete;

    const BUVector3* Get() const { return mpPoints; }
    int Count() const { return static_cast<int>(muiCount); }

private:
    static MMWorkBuffer& Work() { return MTThreadMgr::GetThreadData()->mWorkBuffer; }

    // Must stay declared before muiBytes, whose initialiser reads it; members are initialised in
    // declaration order.
    unsigned muiCount;
    unsigned muiBytes;
    BUVector3* mpPoints = nullptr;
};

} // namespace

// The old strip goes first, so a second texture never leaves it behind.
int32_t PSSoftBody::SetTexture(ResourceHandle texture)
{
    if (texture == kNoResourceHandle)
        return kNoWeb;
    RemoveWebStrip();
    if (gpWebMgrPtr == nullptr)
        return kNoWeb;
    const WorkPositions points(mParticles);
    if (points.Get() == nullptr)
        return kNoWeb;
    // Any earlier exit after the removal leaves miWeb at kNoWeb, so a failed change ends with no
    // strip.
    miWeb = gpWebMgrPtr->AddWeb(points.Count(), points.Get(), kWebWidth, texture);
    return miWeb;
}

void PSSoftBody::DrawSystem()
{
    GRWebBC* web = gpWebMgrPtr != nullptr ? gpWebMgrPtr->GetWeb(miWeb) : nullptr;
    if (web == nullptr)
        return;
    const WorkPositions points(mParticles);
    if (points.Get() != nullptr)
        web->RefreshBasePositions(points.Count(), points.Get());
}

bool PSSoftBody::GetAabb(BUVector3& min, BUVector3& max)
{
    // Hands out the stored box, which is only as fresh as the last GrowBoxFromParticles.
    min = mAabbMin;
    max = mAabbMax;
    return true;
}

void PSSoftBody::SetActivationState(uint8_t state, bool clearTimer)
{
    PSChangeActivationState(*this, state, clearTimer);
}

namespace {

bool ObjectIsActive(const GOGameObj& object)
{
    // Either the object's single body or its primitive group being active is enough.
    if (object.physicBody != nullptr && object.physicBody->IsActive())
        return true;
    return object.physicPrims != nullptr && object.physicPrims->IsActive();
}

} // namespace

void PSSoftBody::UpdateDeactivation(float h, float timeScale)
{
    if ((muiSoftFlags & kSoftFlagOncePerFrame) || mActivationState == kStateSleeping ||
        mActivationState == kStateNeverSleeps)
        return;
    for (unsigned i = 0; i < mParticles.GetCount(); ++i) {
        // At time scale 1 the limit is a speed of 0.8; at 0.5 the squared limit is 0.32, about
        // 0.57. One particle above it makes the body active and asks for the timer to be cleared.
        if (mParticles[i].velocity.LengthSq() > kWakeSpeedSq * timeScale) {
            PSChangeActivationState(*this, kStateActive, true);
            return;
        }
    }
    for (unsigned i = 0; i < mAnchors.GetCount(); ++i) {
        // An active anchored object only pauses the timer; the time gathered so far is kept.
        if (mAnchors[i].object != nullptr && ObjectIsActive(*mAnchors[i].object))
            return;
    }
    mfDeactivationTimer += h * timeScale;
}

// Only soft bodies without an owner decide their own state.
void PSSoftBody::UpdateActivationState(float h, float timeScale)
{
    if (GetOwner() != nullptr)
        return;
    // Runs before the state tests, so a fast particle can still bring a body back from ready to
    // sleep.
    UpdateDeactivation(h, timeScale);
    if (mActivationState == kStateReadyToSleep || mActivationState == kStateNeverSleeps)
        return;
    // Up to and including the limit the body is asked to be active, unless it is outside. The
    // timer is left running, as clearing it on each update would keep it from ever reaching the
    // limit.
    if (mfDeactivationTimer <= mfTimeToSleep) {
        if (mActivationState != kStateOutside)
            SetActivationState(kStateActive, false);
        return;
    }
    if (mActivationState == kStateActive) {
        // This only marks the body as ready; the step from ready to sleeping is not taken here.
        SetActivationState(kStateReadyToSleep, false);
    } else if (mActivationState == kStateSleeping) {
        // Zeroed so that no old speed is left to move the particles or trip the wake test later.
        for (unsigned i = 0; i < mParticles.GetCount(); ++i)
            mParticles[i].velocity = BUVector3(0.0f, 0.0f, 0.0f);
    }
}
