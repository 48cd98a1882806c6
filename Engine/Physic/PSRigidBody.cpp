/*
 * Keeps a body's motion state and carries it through a step: forces become velocities, velocities
 * become a new mWorld, and slow bodies gather time towards sleep. Mass decides whether the body
 * can move at all; an unusable mass is stored as FLT_MAX with an inverse of 0. Flag words tie the
 * parts together: a move marks the primitives out of date, and the box queries then give no
 * answer. The body also holds its environment manifolds, which are taken on demand, and references
 * to its constraints, which its destructor deletes.
 */
#include "Engine/Physic/PSRigidBody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSColMath.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSConvexPrim.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace {

// Damping is given per second and applied per 1/60 s step.
constexpr float kDampingExponent = 1.0f / 60.0f;
// Both velocities squared below this: the body does not move.
constexpr float kRestSpeedSq = 1e-6f;
// Below this angular speed the axis part uses its series expansion.
constexpr float kSmallAngularSpeed = 0.0001f;
// Largest turn of a group primitive in one step.
constexpr float kMaxPrimTurnPerStep = std::numbers::pi_v<float> / 2.0f;
// Record sizes from which the trailing fields are read.
constexpr uint32_t kSizeWithContactLimit = 48;
constexpr uint32_t kSizeWithRestitutionYield = 52;

// A damping of 0.5 gives about 0.9885, which leaves half the speed after 60 steps. A damping of 1
// gives 0 and stops the body at once.
float DampingFactor(float damping)
{
    // Outside [0, 1] the power would take a root of a negative number.
    return std::pow(1.0f - std::clamp(damping, 0.0f, 1.0f), kDampingExponent);
}

// Writes the rotation of a unit quaternion as the three rows of out.
void SetRotationRows(BUMatrix& out, const BUQuaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // A quarter turn about z has z = w = 0.7071, so zz and wz are 0.5 and row 0 becomes (0, 1, 0):
    // local x now lies along world y.
    out.SetRow(0, BUVector3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)));
    out.SetRow(1, BUVector3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)));
    out.SetRow(2, BUVector3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)));
}

} // namespace

// The squared sleep speeds are computed from mParams, so mParams has to be declared before them in
// the class. The body starts with the mass of an immovable one and with zero inertia.
PSRigidBody::PSRigidBody(Kind kind)
    : mKind(kind), mfLinearSleepSpeedSq(mParams.linearSleepSpeed * mParams.linearSleepSpeed),
      mfAngularSleepSpeedSq(mParams.angularSleepSpeed * mParams.angularSleepSpeed), mfMass(FLT_MAX)
{
    std::memset(&mInvWorldInertia, 0, sizeof mInvWorldInertia);
    std::memset(&mLocalInertia, 0, sizeof mLocalInertia);
    std::memset(&mInvLocalInertia, 0, sizeof mInvLocalInertia);
}

void PSRigidBody::SetPhysicParams(const PSPhysicParams* params)
{
    if (params == nullptr)
        return;
    const float contactLimit = mParams.contactLimit;
    const float restitutionYield = mParams.restitutionYield;
    mParams = *params;
    // Shorter records end before the trailing fields, so the values saved above are put back after
    // the whole copy. A size of 48 keeps both old values; a size of 52 brings a new contactLimit
    // but keeps the old restitutionYield.
    if (params->size <= kSizeWithContactLimit)
        mParams.contactLimit = contactLimit;
    if (params->size <= kSizeWithRestitutionYield)
        mParams.restitutionYield = restitutionYield;
    mfLinearSleepSpeedSq = mParams.linearSleepSpeed * mParams.linearSleepSpeed;
    mfAngularSleepSpeedSq = mParams.angularSleepSpeed * mParams.angularSleepSpeed;
    mfLinearDampingFactor = DampingFactor(mParams.linearDamping);
    mfAngularDampingFactor = DampingFactor(mParams.angularDamping);
    // A time of 0 or less leaves the earlier mfTimeToSleep in force.
    if (mParams.timeToSleep > 0.0f)
        mfTimeToSleep = mParams.timeToSleep;
}

void PSRigidBody::SetMass(float mass)
{
    // Zero, negative, FLT_MAX and NaN masses all fail this test and make the body immovable.
    if (mass > 0.0f && mass < FLT_MAX) {
        mfMass = mass;
        mfInverseMass = 1.0f / mass;
    } else {
        mfMass = FLT_MAX;
        mfInverseMass = 0.0f;
    }
    // A body with a usable mass is still static while its owner has a parent, unless the
    // keep-dynamic flag is set. The flag is worked out only here, so a later change of parent does
    // not alter it until the mass is set again.
    const bool fixed = mfInverseMass == 0.0f || (OwnerHasParent() && !(muiPhysicFlags & kPhysicKeepDynamicWithParent));
    muiPhysicFlags = fixed ? muiPhysicFlags | kPhysicStatic : muiPhysicFlags & ~kPhysicStatic;
    CalculateInertiaFromNewMass();
}

void PSRigidBody::CalculateInertiaFromNewMass()
{
    if (mfInverseMass != 0.0f) {
        muiPhysicFlags &= ~kPhysicCenterOfMassComputed;
        BUVector3 world;
        BUVector3 local;
        FetchCenterOfMass(world, local);
        CalculateInertiaTensor();
        return;
    }
    // With no inverse inertia, torques and off-centre impulses add no spin. The velocities are
    // cleared too, because a body that becomes immovable would otherwise keep its last speed.
    std::memset(&mLocalInertia, 0, sizeof mLocalInertia);
    std::memset(&mInvLocalInertia, 0, sizeof mInvLocalInertia);
    std::memset(&mInvWorldInertia, 0, sizeof mInvWorldInertia);
    mLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    mAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
}

void PSRigidBody::FetchCenterOfMass(BUVector3& world, BUVector3& local)
{
    local = mLocalCenterOfMass;
    mWorld.TransformPoint(world, local);
}

void PSRigidBody::AddExternalForces(float timeScale)
{
    // Gravity is multiplied by the mass so that the inverse mass in UpdateVelocity cancels it and
    // bodies of different mass fall alike. Below the smallest time scale the external forces are
    // dropped, not saved up, since they are cleared either way.
    if (timeScale >= kMinForceTimeScale) {
        mForce += mParams.gravity * mfMass + mExternalForce;
        mTorque += mExternalTorque;
    }
    mExternalForce = BUVector3(0.0f, 0.0f, 0.0f);
    mExternalTorque = BUVector3(0.0f, 0.0f, 0.0f);
}

void PSRigidBody::UpdateVelocity(float h)
{
    mLinearVelocity = (mLinearVelocity + mForce * (mfInverseMass * h)) * mfLinearDampingFactor;
    mAngularVelocity += Times(mInvWorldInertia, mTorque * h);
    if (mKind == kKindGroupPrim) {
        // At 120 rad/s and h = 1/60 the turn is 2 rad, over the limit of about 1.571, so the spin
        // is scaled down to about 94 rad/s. Damping follows and can only lower it further.
        const float turn = mAngularVelocity.Length() * h;
        if (turn > kMaxPrimTurnPerStep)
            mAngularVelocity *= kMaxPrimTurnPerStep / turn;
    }
    mAngularVelocity *= mfAngularDampingFactor;
}

void PSRigidBody::RigidBodyApplyAndIntegrateForces(float step, float timeScale)
{
    if (IsStatic())
        return;
    // Sleeping, outside and parented bodies skip this, so they get no gravity and their external
    // forces wait for a later step. Forces already in mForce still act on them below.
    if (mActivationState != kStateSleeping && mActivationState != kStateOutside && !OwnerHasParent())
        AddExternalForces(timeScale);
    if (timeScale >= kMinForceTimeScale)
        UpdateVelocity(step * timeScale);
}

// Acts at the centre of mass, so it adds no spin, and an inverse mass of 0 makes it do nothing.
void PSRigidBody::ApplyWorldImpulse(const BUVector3& impulse)
{
    mLinearVelocity += impulse * mfInverseMass;
}

// UpdateVelocity does not clear the sums it uses, so without this call the same forces would act
// again in the next step.
void PSRigidBody::ResetForces()
{
    mForce = BUVector3(0.0f, 0.0f, 0.0f);
    mTorque = BUVector3(0.0f, 0.0f, 0.0f);
}

// Adds the spin's share, the cross product of angular velocity and r. r is the offset from the
// centre of mass in world axes.
BUVector3 PSRigidBody::GetVelocityInLocalPoint(const BUVector3& r) const
{
    return mLinearVelocity + (mAngularVelocity ^ r);
}

void PSRigidBody::ApplyBodyWorldImpulse(const BUVector3& impulse, const BUVector3& r)
{
    mLinearVelocity += impulse * mfInverseMass;
    // The cross product of offset and impulse gives the change of spin; an mfAngularFactor of 0
    // stops the body from turning.
    mAngularVelocity += Times(mInvWorldInertia, (r ^ impulse) * mfAngularFactor);
}

void PSRigidBody::CalculateWorldInertia()
{
    if (!(muiPhysicFlags & kPhysicRotationalInertia))
        return;
    // Row a of the rotation is local axis a in world space.
    BUVector3 axes[3] = {mWorld.GetRow(0), mWorld.GetRow(1), mWorld.GetRow(2)};
    // Scaled rows would carry the scale into the result twice, once from each side of the product.
    if (muiPhysicFlags & kPhysicScaled) {
        for (BUVector3& axis : axes)
            axis.SetLength(1.0f);
    }
    const float rows[3][3] = {
        {axes[0].x, axes[0].y, axes[0].z}, {axes[1].x, axes[1].y, axes[1].z}, {axes[2].x, axes[2].y, axes[2].z}};
    // Turns the local inverse inertia into world axes as transposed rotation times inertia times
    // rotation. If local x lies along world y, the local entry [0][0] ends up in world entry
    // [1][1].
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b)
                    sum += rows[a][i] * mInvLocalInertia.m[a][b] * rows[b][j];
            }
            mInvWorldInertia.m[i][j] = sum;
        }
    }
}

bool PSRigidBody::IntegrateTransform(const BUMatrix& transform, const BUVector3& linear, const BUVector3& angular,
                                     float dt, BUMatrix& out) const
{
    out = transform;
    // Both speeds have to be under 0.001 for the body to count as resting; out is then a plain
    // copy.
    if (linear.LengthSq() < kRestSpeedSq && angular.LengthSq() < kRestSpeedSq)
        return false;
    float a = angular.Length();
    // A step turns the body by one full turn at most. half is then pi, with a sine near 0 and a
    // cosine of -1, so the orientation comes out practically unchanged.
    if (a * dt > BUMath::kTwoPi)
        a = BUMath::kTwoPi / dt;
    const float half = a * dt * 0.5f;
    // Vector part of the turn quaternion. A spin of 2 rad/s over 0.5 s gives half = 0.5, so its
    // length is sin(0.5) = 0.479 and w is 0.878. The series keeps a spin of 0 from dividing by 0.
    const BUVector3 axis =
        a < kSmallAngularSpeed ? angular * (dt * 0.5f - dt * dt * dt * a * a / 48.0f) : angular * (std::sin(half) / a);
    const BUQuaternion turn(axis.x, axis.y, axis.z, std::cos(half));

    BUMatrix rotation = transform;
    const bool scaled = (muiPhysicFlags & kPhysicScaled) != 0;
    // A quaternion holds rotation only, so the scale is taken out here and put back from mScale at
    // the end.
    if (scaled) {
        for (int row = 0; row < 3; ++row) {
            BUVector3 r = rotation.GetRow(row);
            r.SetLength(1.0f);
            rotation.SetRow(row, r);
        }
    }
    BUQuaternion orientation;
    rotation.ToQuat(orientation);
    // The spin is in world axes, so the turn goes on the left. Dividing by the length below keeps
    // rounding errors from building up over many steps.
    BUQuaternion turned = turn * orientation;
    const float length = std::sqrt(turned.Dot(turned));
    turned = BUQuaternion(turned.x / length, turned.y / length, turned.z / length, turned.w / length);
    SetRotationRows(out, turned);
    if (scaled) {
        const float factors[3] = {mScale.x, mScale.y, mScale.z};
        for (int row = 0; row < 3; ++row)
            out.SetRow(row, out.GetRow(row) * factors[row]);
    }
    out.SetRow(3, transform.GetRow(3) + linear * dt);
    return true;
}

bool PSRigidBody::UpdateNewTransform(float h)
{
    // A parented game object body does not move by its own velocity.
    if (mKind == kKindGameObjBody && OwnerHasParent())
        return false;
    BUMatrix moved;
    if (!IntegrateTransform(mWorld, mLinearVelocity, mAngularVelocity, h, moved))
        return false;
    // The bounding sphere goes along until the primitives are refreshed, so
    // that queries before then (the key-physics sweep) see where it is.
    if (mpColModel != nullptr)
        mpColModel->boundCentre += moved.GetRow(3) - mWorld.GetRow(3);
    // Must follow the shift of the bounding sphere, which needs the old position. Until the
    // out-of-date flag is cleared, GetPrimitivesBox gives no box and WithinReach answers true.
    mWorld = moved;
    muiBodyFlags |= kBodyFlagMoved;
    muiPhysicFlags |= kPhysicPrimsOutOfDate;
    return true;
}

void PSRigidBody::UpdateDeactivation(float h, float timeScale)
{
    if (mActivationState == kStateSleeping || mActivationState == kStateNeverSleeps)
        return;
    // Both speeds have to be low for the timer to grow; one fast part is enough to restart it.
    // This function only counts the time and does not put the body to sleep.
    if (mLinearVelocity.LengthSq() < mfLinearSleepSpeedSq * timeScale &&
        mAngularVelocity.LengthSq() < mfAngularSleepSpeedSq * timeScale) {
        mfDeactivationTimer += h * timeScale;
        return;
    }
    // A fast body that is outside stays in that state and is not made active here.
    if (mActivationState == kStateOutside)
        return;
    if (mActivationState != kStateActive)
        muiBodyFlags &= ~kBodyFlagMoved;
    mActivationState = kStateActive;
    mfDeactivationTimer = 0.0f;
}

bool PSRigidBody::GetPrimitivesBox(BUVector3& min, BUVector3& max) const
{
    // Returning false leaves min and max unwritten, so callers must test the result before they
    // use the box.
    if (mpColModel == nullptr || (muiPhysicFlags & kPhysicPrimsOutOfDate))
        return false;
    bool any = false;
    // activeMask holds one bit per primitive, so primitives past this limit can't be looked up in
    // it and add nothing to the box.
    const unsigned count = std::min(mpColModel->GetCount(), PSColModelBC::kMaxActivePrims);
    for (unsigned i = 0; i < count; ++i) {
        const PSObjColPrim& prim = *mpColModel->GetPrim(i);
        if (!(mpColModel->activeMask & (1u << i)) || prim.shape == nullptr)
            continue;
        const PSObjColPrimDynamicData& box = *prim.dynamicData;
        // The caller's min and max may hold anything, so the first active primitive sets them and
        // later ones only widen them.
        if (!any) {
            min = box.aabbMin;
            max = box.aabbMax;
            any = true;
            continue;
        }
        min.Min(box.aabbMin);
        max.Max(box.aabbMax);
    }
    return any;
}

// Reads mpColModel without a test. GetReachBox and WithinReach call it only after GetPrimitivesBox
// has succeeded, which proves that there is a model.
float PSRigidBody::GetBreakingThresholdShare() const
{
    return std::min(PSManifoldMgr::kMaxBreakingThreshold, PSManifoldMgr::kThresholdRadiusFactor * mpColModel->boundRadius);
}

// A manifold between two bodies breaks at the smaller of their shares, so
// half of each share (with a margin each) covers it whatever the other body.
bool PSRigidBody::GetReachBox(BUVector3& min, BUVector3& max) const
{
    if (!GetPrimitivesBox(min, max))
        return false;
    const float reach = kReachShareOfThreshold * GetBreakingThresholdShare() + PSConvexPrim::kCollisionMargin;
    const BUVector3 grow(reach, reach, reach);
    min -= grow;
    max += grow;
    return true;
}

bool PSRigidBody::WithinReach(const PSRigidBody& other) const
{
    BUVector3 minA;
    BUVector3 maxA;
    BUVector3 minB;
    BUVector3 maxB;
    // Without a current box the distance is unknown, so the pair is kept rather than missed.
    if (!GetPrimitivesBox(minA, maxA) || !other.GetPrimitivesBox(minB, maxB))
        return true;
    const float reach = std::min(GetBreakingThresholdShare(), other.GetBreakingThresholdShare()) +
                        2.0f * PSConvexPrim::kCollisionMargin;
    // Growing one box by the whole reach tests the same gap as growing both by half. With a reach
    // of 0.06, boxes that are 0.05 apart on x still meet there.
    const BUVector3 grow(reach, reach, reach);
    minA -= grow;
    maxA += grow;
    return minA.x <= maxB.x && minB.x <= maxA.x && minA.y <= maxB.y && minB.y <= maxA.y && minA.z <= maxB.z &&
           minB.z <= maxA.z;
}

// Takes no manifold yet: it records the environment body and the limits that TakeEnvManifold gives
// to each new one. A second call does nothing until ReleaseEnvManifold has cleared the body.
void PSRigidBody::AllocEnvManifold(PSRigidBody* envBody)
{
    PSManifoldMgr* manager = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetManifoldMgr() : nullptr;
    if (manager == nullptr || mpEnvBody != nullptr || envBody == nullptr)
        return;
    mpEnvBody = envBody;
    const float radius = mpColModel != nullptr ? mpColModel->boundRadius : PSColModelBC::kDefaultBoundRadius;
    mfEnvContactThreshold =
        std::min(PSManifoldMgr::kMaxBreakingThreshold, PSManifoldMgr::kThresholdRadiusFactor * radius);
    mfEnvContactLimit = mParams.contactLimit;
}

PSManifold* PSRigidBody::TakeEnvManifold(unsigned direction)
{
    BU_ASSERT(direction < kEnvManifoldCount, "no such environment direction");
    // A reference to the slot, so the new manifold is stored in the body and the next call for
    // this direction returns it. If the manager gives none, the slot stays null and a later call
    // tries again.
    PSManifold*& slot = mpEnvManifolds[direction];
    if (slot != nullptr || mpEnvBody == nullptr)
        return slot;
    PSManifoldMgr* manager = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetManifoldMgr() : nullptr;
    if (manager == nullptr)
        return nullptr;
    BUScopedLock lock(manager->GetLock());
    slot = manager->GetNewManifold(this, mpEnvBody);
    if (slot != nullptr) {
        slot->SetContactBreakingThreshold(mfEnvContactThreshold);
        slot->SetContactLimit(mfEnvContactLimit);
    }
    return slot;
}

void PSRigidBody::ReleaseEnvManifold()
{
    PSManifoldMgr* manager = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetManifoldMgr() : nullptr;
    if (manager == nullptr)
        return;
    mpEnvBody = nullptr;
    // One lock covers the whole loop, which is why the variant without its own lock is called
    // inside it.
    BUScopedLock lock(manager->GetLock());
    for (PSManifold*& manifold : mpEnvManifolds) {
        manager->ReleaseManifoldNoCS(manifold);
        manifold = nullptr;
    }
}

void PSRigidBody::RefreshEnvManifolds()
{
    const bool moved = (muiPhysicFlags & kPhysicPrimsMoved) != 0;
    for (PSManifold* manifold : mpEnvManifolds) {
        if (manifold == nullptr)
            continue;
        // Depends on kPhysicPrimsMoved, so this has to run before RigidBodyResetMovedPrimitives
        // clears the flag.
        if (moved)
            manifold->RefreshEnvCacheFromMovedPrimitives();
        manifold->RefreshContactPoints();
    }
}

void PSRigidBody::ChangeEnvManifoldContactThreshold(float r)
{
    const float threshold = std::min(r * PSManifoldMgr::kThresholdRadiusFactor, PSManifoldMgr::kMaxBreakingThreshold);
    // Stores the values for manifolds still to be taken; the loop below brings the existing ones
    // in line.
    if (mpEnvBody != nullptr) {
        mfEnvContactThreshold = threshold;
        mfEnvContactLimit = mParams.contactLimit;
    }
    for (PSManifold* manifold : mpEnvManifolds) {
        if (manifold == nullptr)
            continue;
        manifold->SetContactBreakingThreshold(threshold);
        manifold->SetContactLimit(mParams.contactLimit);
    }
}

void PSRigidBody::CheckDirtyEnvPrimitives()
{
    for (const PSManifold* manifold : mpEnvManifolds) {
        if (manifold == nullptr)
            continue;
        for (uint32_t i = 0; i < manifold->GetNumContacts(); ++i) {
            const PSEnvColMaterial* material = manifold->GetContactPoint(i).material;
            // One contact on a changed material is enough to wake the body, so the search ends
            // there.
            if (material != nullptr && (material->flags & PSCollisionMap::kMaterialChanged) != 0) {
                PSChangeActivationState(*this, kStateActive, true);
                return;
            }
        }
    }
}

void PSRigidBody::RefreshOldEnvCollisions(uint32_t flags)
{
    for (PSManifold* manifold : mpEnvManifolds) {
        if (manifold != nullptr)
            manifold->RemoveOldContactPoints(flags);
    }
}

void PSRigidBody::RigidBodyResetMovedPrimitives()
{
    // The body's flag stands for all its primitives, so an unmoved body skips the loop.
    if (!(muiPhysicFlags & kPhysicPrimsMoved))
        return;
    const unsigned count = mpColModel != nullptr ? mpColModel->GetCount() : 0;
    for (unsigned i = 0; i < count; ++i)
        mpColModel->GetPrim(i)->primFlags &= ~PSObjColPrim::kFlagMoved;
    muiPhysicFlags &= ~kPhysicPrimsMoved;
}

void PSRigidBody::CheckLowestLimit(float lowestLimit) const
{
    // A body without velocity sends nothing, so one at rest below the limit does not repeat the
    // message. A moving one sends it at every call.
    if (mpOwner == nullptr || mLinearVelocity == BUVector3(0.0f, 0.0f, 0.0f))
        return;
    if (mpOwner->worldMatrix.GetRow(3).y < lowestLimit)
        mpOwner->SendMessage(kMsgBelowLowestLimit, nullptr);
}

PSRigidBody::~PSRigidBody()
{
    if (gpPhysicMgrPtr != nullptr) {
        // Runs backwards because DeleteConstraint takes the joint out of the manager's list while
        // the loop is going over it.
        for (unsigned i = gpPhysicMgrPtr->GetConstraintCount(); i-- > 0;) {
            PSConstraint* joint = gpPhysicMgrPtr->GetConstraint(i);
            if (joint->GetBodyA() == this || joint->GetBodyB() == this)
                DeleteConstraint(joint);
        }
    }
    // Catches joints that the manager did not list. The loop ends because DeleteConstraint always
    // takes the joint out of this body's own list.
    while (mConstraints.GetCount() != 0)
        DeleteConstraint(mConstraints[0]);
    DeleteModules();
}

void PSRigidBody::DeleteConstraint(PSConstraint* joint)
{
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->RemoveConstraint(joint);
    PSRigidBody* bodies[2] = {joint->GetBodyA(), joint->GetBodyB()};
    for (PSRigidBody* body : bodies) {
        if (body != nullptr)
            body->RemoveConstraintReference(joint);
    }
    // Covers a joint that is in this body's list but names neither end as this body; without it
    // the destructor's loop would not end. The references go before the delete, and the caller's
    // pointer is invalid afterwards.
    RemoveConstraintReference(joint);
    delete joint;
}

PSObjColPrim* PSRigidBody::GetActiveKeyPrim() const
{
    const int index = GetKeyPrimIndex();
    if (mpColModel == nullptr || index < 0 || static_cast<unsigned>(index) >= mpColModel->GetCount())
        return nullptr;
    PSObjColPrim* key = mpColModel->GetPrim(static_cast<unsigned>(index));
    return (key->primFlags & PSObjColPrim::kFlagEnabled) && key->shape != nullptr ? key : nullptr;
}

// Unlike UpdateNewTransform, this leaves the bounding sphere's centre and kBodyFlagMoved as they
// are.
void PSRigidBody::Translate(const BUVector3& v)
{
    mWorld.SetRow(3, mWorld.GetRow(3) + v);
    muiPhysicFlags |= kPhysicPrimsOutOfDate;
}

bool PSRigidBody::HasActivePrimitive() const
{
    if (mpColModel == nullptr)
        return false;
    // Reads the flag words and not activeMask, so primitives past the mask's limit count as well.
    for (unsigned i = 0; i < mpColModel->GetCount(); ++i) {
        if (mpColModel->GetPrim(i)->primFlags & PSObjColPrim::kFlagEnabled)
            return true;
    }
    return false;
}

bool PSRigidBody::ShouldCollideWithOverride(const PSRigidBody* other) const
{
    // Bodies joined by a constraint do not collide with each other. The flag saves the search for
    // bodies that have no constraints.
    if (!(muiPhysicFlags & kPhysicHasConstraints))
        return true;
    for (unsigned i = 0; i < mConstraints.GetCount(); ++i) {
        if (mConstraints[i]->GetBodyA() == other || mConstraints[i]->GetBodyB() == other)
            return false;
    }
    return true;
}

void PSRigidBody::AddConstraintReference(PSConstraint* constraint)
{
    for (unsigned i = 0; i < mConstraints.GetCount(); ++i) {
        if (mConstraints[i] == constraint)
            return;
    }
    // The flag is set only if the append succeeded, and duplicates were refused above, so a single
    // removal is enough to drop a constraint.
    if (PSArrayAppend(mConstraints, constraint))
        muiPhysicFlags |= kPhysicHasConstraints;
}

void PSRigidBody::RemoveConstraintReference(PSConstraint* constraint)
{
    // Removal by swapping changes the order of the list, so indices into it do not stay valid.
    PSArraySwapRemove(mConstraints, constraint);
    if (mConstraints.GetCount() == 0)
        muiPhysicFlags &= ~kPhysicHasConstraints;
}
