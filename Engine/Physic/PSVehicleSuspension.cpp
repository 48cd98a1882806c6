/*
 * Holds a chassis up on one ray per wheel, once per FinalUpdate. The order is fixed: mount points
 * and directions go to world space, each wheel casts its ray, the contact yields a spring-damper
 * force, and friction then works on the velocities those pushes left. Bones move last, from the
 * suspension lengths the cast stored. The stages hand data on through the PSWheel records, where a
 * null touched pointer switches off both force and friction.
 */
#include "Engine/Physic/PSVehicleSuspension.h"

#include <algorithm>
#include <new>

#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSColMath.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Resources/CMHierarchyNode.h"
#include "Engine/Resources/RZHierarchy.h"

float fMaxSuspensionForce = 12000.0f;

namespace {

const RZHierarchy* HierarchyOf(const GO3dObjBC* object)
{
    // Null when any link is missing, which callers treat as having no skeleton.
    return object != nullptr && object->sourceInfo != nullptr ? object->sourceInfo->hierarchy : nullptr;
}

// The body an object hit by a wheel ray moves with, or null.
PSRigidBody* BodyOfObject(GameObjHandle handle)
{
    GOGameObj* object = GOGameObjMgrBC::ResolveHandle(handle, false);
    return object != nullptr ? object->physicBody : nullptr;
}

// The impulse along dir at r that the inverse mass and inertia of a body
// resist with.
float ImpulseDenominator(const PSRigidBody& body, const BUVector3& r, const BUVector3& dir)
{
    // A body without inverse mass does not yield, so it adds nothing and the other body alone
    // decides the impulse.
    if (body.mfInverseMass <= 0.0f)
        return 0.0f;
    // Velocity gained along dir at r per unit of impulse: the linear share plus the share from
    // spin. When r is parallel to dir the cross product is zero and only the inverse mass is left.
    const BUVector3 turn = Times(body.mInvWorldInertia, r ^ dir) ^ r;
    return body.mfInverseMass + dir.Dot(turn);
}

}  // namespace

PSVehicleSuspension::~PSVehicleSuspension()
{
    delete[] mpWheels;
}

void PSVehicleSuspension::SetParams(const void* params)
{
    if (params == nullptr) {
        CreateWheels(0, nullptr);
        return;
    }
    PSVehicleSuspensionParams record;
    ReadRecord(params, record);
    // A missing wheel array counts as zero wheels whatever wheelCount says, so CreateWheels does
    // not index a null pointer.
    CreateWheels(record.wheels != nullptr ? record.wheelCount : 0, record.wheels);
}

unsigned PSVehicleSuspension::CreateWheels(unsigned count, const PSWheelData* wheels)
{
    if (count != muiWheelCount) {
        delete[] mpWheels;
        // A failed allocation leaves the count at 0, so the loop below and later passes over the
        // wheels do nothing. A change of count invalidates pointers taken from GetWheels.
        mpWheels = count != 0 ? new (std::nothrow) PSWheel[count] : nullptr;
        muiWheelCount = mpWheels != nullptr ? count : 0;
    }
    for (unsigned i = 0; i < muiWheelCount; ++i) {
        PSWheel& wheel = mpWheels[i];
        wheel.data = wheels[i];
        wheel.data.tag = PSWheelData::kTag;
        wheel.data.size = sizeof(PSWheelData);
        wheel.localDirection = BUVector3(0.0f, -1.0f, 0.0f);
        // Needs wheel.data in place, since the bone index comes from it.
        MountFromRestPose(wheel);
    }
    return muiWheelCount;
}

// A bone outside the owner's skeleton keeps the origin and is never moved.
void PSVehicleSuspension::MountFromRestPose(PSWheel& wheel) const
{
    wheel.mountPoint = BUVector3(0.0f, 0.0f, 0.0f);
    wheel.boneValid = false;
    const PSRigidBody* body = GetOwner();
    const RZHierarchy* hierarchy = HierarchyOf(body != nullptr ? GO3dObjBC::Of(body->mpOwner) : nullptr);
    if (hierarchy == nullptr || hierarchy->GetNodes() == nullptr || wheel.data.bone < 0 ||
        static_cast<unsigned>(wheel.data.bone) >= hierarchy->GetNodeCount())
        return;
    const CMHierarchyNode* nodes = hierarchy->GetNodes();
    const unsigned count = hierarchy->GetNodeCount();
    unsigned bone = static_cast<unsigned>(wheel.data.bone);
    // Starts with the bone's offset in its parent's space and carries it through each ancestor
    // into the owner's frame. With translations only, (0, -0.5, 0) under a parent at (1, 1, 0)
    // becomes (1, 0.5, 0). A parent index of count or more marks a root and ends the walk.
    BUVector3 point = nodes[bone].mLocal.GetRow(3);
    // Parents come before their children, so the walk ends within count steps.
    for (unsigned depth = 0; depth < count && nodes[bone].muiParent < count; ++depth) {
        bone = nodes[bone].muiParent;
        nodes[bone].mLocal.TransformPoint(point, point);
    }
    wheel.mountPoint = point;
    wheel.boneValid = true;
}

void PSVehicleSuspension::FinalUpdate(float step)
{
    UpdateRayCast(step);
    PSRigidBody& body = *GetOwner();
    for (unsigned i = 0; i < muiWheelCount; ++i) {
        PSWheel& wheel = mpWheels[i];
        // Uses the speed measured during the cast, before this loop's pushes, so the order of the
        // wheels does not change their forces.
        ComputeForce(wheel);
        if (wheel.touched == nullptr)
            continue;
        // The cap applies only here, so wheel.force keeps the uncapped value. With the default
        // cap, a force of 15000 over a step of 0.02 becomes 12000 * 0.02 = 240.
        const BUVector3 impulse = wheel.contactNormal * (std::min(wheel.force, fMaxSuspensionForce) * step);
        body.ApplyBodyWorldImpulse(impulse, wheel.contactPoint - body.GetPosition());
    }
    UpdateFriction(step);
    ApplyTransform(step);
}

void PSVehicleSuspension::UpdateWheelPosition()
{
    const PSRigidBody& body = *GetOwner();
    const BUMatrix& world = body.mpOwner != nullptr ? body.mpOwner->worldMatrix : body.mWorld;
    for (unsigned i = 0; i < muiWheelCount; ++i) {
        PSWheel& wheel = mpWheels[i];
        // Raised along the chassis's own y axis before the transform, so the offset tilts with the
        // vehicle.
        const BUVector3 raised = wheel.mountPoint + BUVector3(0.0f, kMountRaise, 0.0f);
        world.TransformPoint(wheel.worldMountPoint, raised);
        wheel.worldDirection = world.RotateVector(wheel.localDirection);
        // CastWheel multiplies this direction by a distance, so any scale in the matrix has to be
        // taken out. A zero vector has no direction and is left alone.
        if (wheel.worldDirection.LengthSq() > 0.0f)
            wheel.worldDirection.SetLength(1.0f);
    }
}

void PSVehicleSuspension::UpdateRayCast(float)
{
    UpdateWheelPosition();
    for (unsigned i = 0; i < muiWheelCount; ++i)
        CastWheel(mpWheels[i]);
}

void PSVehicleSuspension::CastWheel(PSWheel& wheel) const
{
    // Reaches the bottom of the wheel at full extension: radius 0.4 and rest length 0.3 give 0.7.
    const float reach = wheel.data.radius + wheel.data.restLength;
    // Start from the state of a wheel in the air, so that a return without a hit does not keep the
    // body touched in the last step.
    wheel.touched = nullptr;
    wheel.suspensionLength = wheel.data.restLength;
    wheel.contactNormal = -wheel.worldDirection;
    wheel.relativeVelocity = 0.0f;
    wheel.clipFactor = 1.0f;
    PSRigidBody& chassis = *GetOwner();
    if (gpRaycastMgrPtr == nullptr)
        return;
    PSRayIntersectIn ray;
    ray.start = wheel.worldMountPoint;
    ray.rayVector = wheel.worldDirection * reach;
    ray.objectMask = wheel.data.objectMask;
    ray.environmentMask = wheel.data.environmentMask;
    ray.objectDisableMask = wheel.data.disableMask;
    // The ray starts at the vehicle itself, so the chassis's own object is named as the one to
    // ignore.
    if (chassis.mpOwner != nullptr) {
        ray.requester = chassis.mpOwner->GetHandle();
        ray.ignoredObject = ray.requester;
    }
    PSRayIntersectOut out;
    const RayIntersectResults_e result = gpRaycastMgrPtr->TestRayIntersection(ray, out, nullptr);
    if (result == RAY_NO_HIT)
        return;
    if (result == RAY_HIT_ENVIRONMENT)
        wheel.touched = gpPhysicMgrPtr != nullptr ? &gpPhysicMgrPtr->GetEnvBody() : nullptr;
    else
        wheel.touched = BodyOfObject(out.object);
    // Filled in even when the object hit has no body: such a wheel gets no force, but its bone
    // still follows the surface.
    wheel.contactNormal = out.normal;
    wheel.contactPoint = out.point;
    // Hit distance less the wheel radius: a fraction of 0.8 on a reach of 0.7 with radius 0.4
    // gives 0.16. A hit nearer than the radius counts as fully compressed.
    wheel.suspensionLength = std::max(out.fraction * reach - wheel.data.radius, 0.0f);
    const float d = wheel.contactNormal.Dot(wheel.worldDirection);
    if (d >= kEdgeOnDot && d <= 0.0f) {
        wheel.clipFactor = kEdgeOnClipFactor;
        return;
    }
    // Scales spring and speed for ground tilted against the ray: a head-on contact (d = -1) gives
    // 1, d = -0.5 gives 2. The branch above also keeps d = 0 out of this division.
    wheel.clipFactor = -1.0f / d;
    const BUVector3 velocity = chassis.GetVelocityInLocalPoint(wheel.contactPoint - chassis.GetPosition());
    wheel.relativeVelocity = wheel.clipFactor * wheel.contactNormal.Dot(velocity);
}

void PSVehicleSuspension::ComputeForce(PSWheel& wheel) const
{
    wheel.force = 0.0f;
    if (wheel.touched == nullptr)
        return;
    const float v = wheel.relativeVelocity;
    const float damping = v < 0.0f ? wheel.data.compressionDamping : v > 0.0f ? wheel.data.relaxDamping : 0.0f;
    const float spring = wheel.data.stiffness * wheel.clipFactor * (wheel.data.restLength - wheel.suspensionLength);
    // The sum is per unit of mass until scaled here. Stiffness 20, clip factor 1 and a compression
    // of 0.14 give 2.8; damping 2 at v = -0.5 adds 1, so a mass of 1000 gets 3800. The clamp at 0
    // keeps the spring from pulling the chassis towards the ground.
    wheel.force = std::max((spring - damping * v) * GetOwner()->mfMass, 0.0f);
}

void PSVehicleSuspension::UpdateFriction(float step)
{
    for (unsigned i = 0; i < muiWheelCount; ++i) {
        if (mpWheels[i].touched != nullptr)
            ApplyFriction(mpWheels[i], step);
    }
}

void PSVehicleSuspension::ApplyFriction(PSWheel& wheel, float step) const
{
    PSRigidBody& chassis = *GetOwner();
    PSRigidBody& ground = *wheel.touched;
    const BUVector3 rA = wheel.contactPoint - chassis.GetPosition();
    const BUVector3 rB = wheel.contactPoint - ground.GetPosition();
    const BUVector3& n = wheel.contactNormal;
    const BUVector3 relative = chassis.GetVelocityInLocalPoint(rA) - ground.GetVelocityInLocalPoint(rB);
    BUVector3 slide = relative - n * relative.Dot(n);
    // A slide this small cannot be normalised reliably, so PlaneSpace supplies a direction from
    // the normal instead.
    if (slide.LengthSq() < kMinSlideSq) {
        BUVector3 other;
        PSPhysicMgr::PlaneSpace(n, slide, other);
    } else {
        slide.SetLength(1.0f);
    }
    const float denominator = ImpulseDenominator(chassis, rA, slide) + ImpulseDenominator(ground, rB, slide);
    // Written as a negation so that a NaN returns as well; zero means neither body can be moved.
    if (!(denominator > 0.0f))
        return;
    // The impulse that would stop the slide, scaled by sideFriction and step: slide speed 2,
    // denominator 0.5, friction 10 and step 0.02 give -4 * 10 * 0.02 = -0.8.
    const float j = -relative.Dot(slide) / denominator * wheel.data.sideFriction * step;
    const BUVector3 impulse = slide * j;
    if (chassis.mfInverseMass > 0.0f)
        chassis.ApplyBodyWorldImpulse(impulse, rA);
    if (ground.mfInverseMass > 0.0f)
        ground.ApplyBodyWorldImpulse(-impulse, rB);
}

// Only the bone's height in its parent's space follows the suspension.
void PSVehicleSuspension::ApplyTransform(float)
{
    GO3dObjBC* object = GO3dObjBC::Of(GetOwner()->mpOwner);
    const RZHierarchy* hierarchy = HierarchyOf(object);
    if (hierarchy == nullptr)
        return;
    for (unsigned i = 0; i < muiWheelCount; ++i) {
        const PSWheel& wheel = mpWheels[i];
        const unsigned bone = static_cast<unsigned>(wheel.data.bone);
        if (!wheel.boneValid || bone >= hierarchy->GetNodeCount())
            continue;
        const unsigned parent = hierarchy->GetNodes()[bone].muiParent;
        BUMatrix parentWorld;
        // A root bone, or one whose parent matrix cannot be had, is placed relative to the object
        // itself.
        if (parent >= hierarchy->GetNodeCount() || !object->GetBoneWorldMat(parent, parentWorld))
            parentWorld = object->worldMatrix;
        BUMatrix toParent;
        parentWorld.Invert(toParent);
        BUVector3 position;
        // The wheel centre in the parent's space; a wheel without contact hangs at its rest
        // length.
        toParent.TransformPoint(position, wheel.worldMountPoint + wheel.worldDirection * wheel.suspensionLength);
        BUMatrix local;
        if (!object->GetBoneLocalMat(bone, local))
            continue;
        BUVector3 moved = local.GetRow(3);
        moved.y = position.y;
        object->BoneSetLocalPos(bone, nullptr, nullptr, &moved);
        object->UpdateHierarchy(bone, true);
    }
    object->UpdateFrame();
}
