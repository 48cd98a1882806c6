/*
 * Implements the body part of the physics call table: small free functions that game code reaches
 * through the pointers InitBodySlots stores in mAPI. Most take an object handle with its query
 * record, check or mask the plain values first, then run a lambda on the bodies that
 * GLForEachBody, GLFirstBodyOr or GLWalkBodies find. A setter that refuses a value returns before
 * it looks up a body, so a refused call changes nothing. World-wide calls go to gpPhysicMgrPtr and
 * do nothing, or answer 0, while it is null. Apart from that the functions keep no state of their
 * own; only the ray counter does.
 */
#include "Engine/GameLogic/GLAPIPhysic.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPIPhysicWalk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSUpdateFrequencyParams.h"

// Starts null. InitBodySlots fills mAPI without touching this pointer, so filling the table and
// making it reachable are separate steps.
APIPhysic* gpAPIPhysic = nullptr;

// One static lock serves every GLAPIPhysic instance.
BUCriticalSection GLAPIPhysic::mRefreshManifoldCS;

namespace {

// Constant-initialised, so a ray counted during static start-up is not lost. After 4294967295 the
// next ray wraps it to 0.
std::atomic<uint32_t> sRayCount{0};

} // namespace

uint32_t GLAPIPhysic::GetRayCount()
{
    // Relaxed order is enough because the number stands alone: reading it says nothing about other
    // memory the casting threads wrote.
    return sRayCount.load(std::memory_order_relaxed);
}

void GLAPIPhysic::CountRay()
{
    // The atomic add loses no count: two threads that arrive together raise it by 2.
    sRayCount.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// The physic flags game code may set and clear.
constexpr uint32_t kSettableFlags = 0x6003FFFF;
// The entity flags game code may set and clear.
constexpr uint32_t kSettableEntityFlags = 0x0FFFFFFF;
// Kept apart from the other bits because ChangeFlags must recompute the inertia tensor when this
// one flips.
constexpr uint32_t kRotationalInertia = PSRigidBody::kPhysicRotationalInertia;
constexpr float kDefaultTimeScale = 1.0f;
// An update frequency of 0 or less means never.
constexpr float kNoUpdateFrequency = FLT_MAX;

// The material's leading words: its attribute, friction, restitution weight and restitution.
static_assert(sizeof(PSEnvColAttrib) + 3 * sizeof(float) == sizeof(PSContactPoint_Info::material),
              "a contact record copies the material's leading words");

// Tests finiteness only, not ranges: a friction of -1 passes, a NaN or infinity in one field
// refuses the whole record. A new float in PSPhysicParams must be added to the list by hand or it
// goes unchecked.
bool IsFiniteParams(const PSPhysicParams& params)
{
    const float values[] = {params.timeToSleep,    params.linearSleepSpeed, params.angularSleepSpeed,
                            params.restitution,    params.friction,         params.linearDamping,
                            params.angularDamping, params.contactLimit,     params.restitutionYield};
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return GLIsFiniteVector(params.gravity);
}

// --- World-wide values.

void SetWorldLowestLimit(float limit)
{
    // The limit is dropped, not stored for later, when the manager does not exist yet.
    if (gpPhysicMgrPtr != nullptr && std::isfinite(limit))
        gpPhysicMgrPtr->SetLowestLimit(limit);
}

unsigned int GetPhysicFrameCount()
{
    // A 0 can also mean that there is no manager, so it does not prove that a world exists.
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetPhysicFrameCount() : 0;
}

void PausePhysic(bool pause)
{
    PSPhysicMgr* mgr = gpPhysicMgrPtr;
    if (mgr == nullptr)
        return;
    // The flag word is read, changed in one bit and written back, so the other world flags survive
    // a pause. Pausing twice needs only one resume, as nothing is counted.
    const uint32_t flags = mgr->GetPhysicFlags();
    mgr->SetPhysicFlags(pause ? flags | PSCollisionWorld::kFlagPhysicsOff : flags & ~PSCollisionWorld::kFlagPhysicsOff);
}

// --- Manifolds.

unsigned int ManifoldGetNbContactPoints(void* manifold)
{
    // The void pointer is cast unchecked, so it must really point to a PSManifold.
    return manifold != nullptr ? static_cast<PSManifold*>(manifold)->GetNumContacts() : 0;
}

// Copies one contact into the caller's record by value. Body 0 goes with side A and body 1 with
// side B; swapping them would look up a primitive index in the wrong body.
void FillContactInfo(const PSManifold& manifold, const PSManifoldPoint& point, PSContactPoint_Info& info)
{
    info.localPointA = point.localPointA;
    info.localPointB = point.localPointB;
    info.worldPointA = point.worldPointA;
    info.worldPointB = point.worldPointB;
    info.normal = point.normal;
    info.primIndexA = PSManifoldMgr::GetPrimitiveId(manifold.GetBody0(), point.primIndexA);
    info.primIndexB = PSManifoldMgr::GetPrimitiveId(manifold.GetBody1(), point.primIndexB);
    const PSEnvColMaterial* material = point.material;
    // Both the material and its map are needed, since the index and the environment handle come
    // from the map.
    if (material != nullptr && material->collisionMap != nullptr) {
        // Copies the first bytes of the material as one block. The static_assert above checks the
        // total size but not the order, so reordering the leading fields would still compile and
        // mix up the values.
        std::memcpy(info.material, material, sizeof info.material);
        info.materialIndex = material->collisionMap->GetMaterialIndex(material);
        info.environment = material->collisionMap->GetEnvironmentHandle();
    } else {
        // The material words are not written on this path; a reader should compare materialIndex
        // with kNoMaterial before using them.
        info.materialIndex = PSCollisionMap::kNoMaterial;
        info.environment = PSCollisionMap::kNoEnvironment;
    }
    // A contact without a triangle goes through ClearTriangle, which matters when the caller
    // reuses its array.
    if (point.triangle != nullptr) {
        info.trianglePlane = point.triangle->data.plane;
        for (int i = 0; i < 3; ++i) {
            info.triangleVertices[i] = point.triangle->data.vertices[i];
            info.triangleEdgePlanes[i] = point.triangle->data.edgePlanes[i];
        }
    } else {
        info.ClearTriangle();
    }
    info.distance = point.distance;
}

// One record per contact point; the caller's tags and sizes stay.
void ManifoldGetContactPointInfo(void* manifold, PSContactPoint_Info* out)
{
    if (manifold == nullptr || out == nullptr)
        return;
    const PSManifold& contacts = *static_cast<PSManifold*>(manifold);
    // The caller's array must hold as many records as ManifoldGetNbContactPoints answers, as no
    // size is passed: 4 contacts write out[0] to out[3].
    for (uint32_t i = 0; i < contacts.GetNumContacts(); ++i)
        FillContactInfo(contacts, contacts.GetContactPoint(i), out[i]);
}

// --- Flags.

// The static bit follows the mass and the parent: an infinite mass, or an
// owner under a parent that does not keep the body dynamic.
void RefreshStaticFlag(PSRigidBodyGO& body)
{
    // With an inverse mass of 0.5 and a parent, the body is static unless the keep-dynamic bit is
    // set. With an inverse mass of 0 it is static whatever the flags say.
    const bool fixed = body.mfInverseMass == 0.0f ||
                       (body.OwnerHasParent() && !(body.muiPhysicFlags & PSRigidBody::kPhysicKeepDynamicWithParent));
    body.muiPhysicFlags =
        fixed ? body.muiPhysicFlags | PSRigidBody::kPhysicStatic : body.muiPhysicFlags & ~PSRigidBody::kPhysicStatic;
}

// Shared by AddFlags and RemoveFlags. The static bit is derived again at the end, so whatever the
// caller asked for that bit, mass and parent decide.
void ChangeFlags(PSRigidBodyGO& body, unsigned int flags, bool add)
{
    const uint32_t bits = flags & kSettableFlags;
    const bool hasInertia = (body.muiPhysicFlags & kRotationalInertia) != 0;
    // The tensor is recomputed only on a real change: adding the bit to a body that has it skips
    // this. The bit is flipped before the call, so CalculateInertiaTensor runs with the new flags.
    if ((bits & kRotationalInertia) && hasInertia != add) {
        body.muiPhysicFlags ^= kRotationalInertia;
        body.CalculateInertiaTensor();
    }
    // For example 0b0101 with bits 0b0110 becomes 0b0111 when adding and 0b0001 when removing. The
    // inertia bit already has its new value, so this leaves it alone.
    body.muiPhysicFlags = add ? body.muiPhysicFlags | bits : body.muiPhysicFlags & ~bits;
    RefreshStaticFlag(body);
}

void AddFlags(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLForEachBody(handle, params, [flags](GOGameObj&, PSRigidBodyGO& body) { ChangeFlags(body, flags, true); });
}

void RemoveFlags(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLForEachBody(handle, params, [flags](GOGameObj&, PSRigidBodyGO& body) { ChangeFlags(body, flags, false); });
}

unsigned int GetFlags(GameObjHandle handle, GetObjParams* params)
{
    // Bits outside the settable mask are hidden. A 0 means either no settable flag or no body.
    return GLFirstBodyOr(handle, params, 0u,
                         [](GOGameObj&, PSRigidBodyGO& body) { return body.muiPhysicFlags & kSettableFlags; });
}

void CollidableFlagsAdd(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLForEachBody(handle, params,
                  [flags](GOGameObj&, PSRigidBodyGO& body) { body.AddEntityFlags(flags & kSettableEntityFlags); });
}

void CollidableFlagsRemove(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLForEachBody(handle, params,
                  [flags](GOGameObj&, PSRigidBodyGO& body) { body.RemoveEntityFlags(flags & kSettableEntityFlags); });
}

unsigned int CollidableFlagsGet(GameObjHandle handle, GetObjParams* params)
{
    // Not masked, unlike the add and remove calls: the top four bits can show up here though those
    // calls cannot change them.
    return GLFirstBodyOr(handle, params, 0u, [](GOGameObj&, PSRigidBodyGO& body) { return body.GetEntityFlags(); });
}

// --- Activation and time.

void SetBodyActivationState(GameObjHandle handle, GetObjParams* params, PSBody::ActivationState state)
{
    // kStateOutside is the highest value accepted; it is also what GetActivationState answers
    // without a body.
    if (state > PSBody::kStateOutside)
        return;
    GLForEachBody(handle, params,
                  [state](GOGameObj&, PSRigidBodyGO& body) { PSRequestUtils::QuickSetActivationState(&body, state); });
}

PSBody::ActivationState GetActivationState(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstBodyOr(handle, params, PSBody::kStateOutside,
                         [](GOGameObj&, PSRigidBodyGO& body) { return body.mActivationState; });
}

void SetPhysicTimeScale(GameObjHandle handle, GetObjParams* params, float scale)
{
    // Written as a negated comparison so that NaN fails it along with 0 and negative values; the
    // second test then stops infinity.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    GLForEachBody(handle, params, [scale](GOGameObj&, PSRigidBodyGO& body) { body.SetTimeFactor(scale); });
}

float GetPhysicTimeScale(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstBodyOr(handle, params, kDefaultTimeScale,
                         [](GOGameObj&, PSRigidBodyGO& body) { return body.GetTimeFactor(); });
}

void SetPSUpdateFrequency(GameObjHandle handle, GetObjParams* params, const PSUpdateFrequencyParams& frequency)
{
    if (std::isnan(frequency.first) || std::isnan(frequency.second))
        return;
    // The pair (25, 0) is stored as 25 and FLT_MAX. NaN must be refused beforehand, because it
    // would fail this comparison and pass for "never".
    const float first = frequency.first > 0.0f ? frequency.first : kNoUpdateFrequency;
    const float second = frequency.second > 0.0f ? frequency.second : kNoUpdateFrequency;
    GLForEachBody(handle, params, [first, second](GOGameObj&, PSRigidBodyGO& body) {
        body.mafDistances[0] = first;
        body.mafDistances[1] = second;
    });
}

void GetPSUpdateFrequency(GameObjHandle handle, GetObjParams* params, PSUpdateFrequencyParams& out)
{
    GLForEachBody(handle, params, [&out](GOGameObj&, PSRigidBodyGO& body) {
        out.first = body.mafDistances[0];
        out.second = body.mafDistances[1];
    });
}

// --- Mass and parameters.

void SetPhysicParams(GameObjHandle handle, GetObjParams* params, const PSPhysicParams& physic)
{
    // The record is taken or refused as a whole; one bad field leaves the bodies with all their
    // old parameters.
    if (!IsFiniteParams(physic))
        return;
    GLForEachBody(handle, params, [&physic](GOGameObj&, PSRigidBodyGO& body) { body.SetPhysicParams(&physic); });
}

void GetPhysicParams(GameObjHandle handle, GetObjParams* params, PSPhysicParams& out)
{
    GLForEachBody(handle, params, [&out](GOGameObj&, PSRigidBodyGO& body) { out = body.mParams; });
}

void SetMass(GameObjHandle handle, GetObjParams* params, float mass)
{
    // Only NaN is refused. Infinity goes on to QuickSetMass, unlike in the other float setters,
    // since an infinite mass is a meaningful value here.
    if (std::isnan(mass))
        return;
    GLForEachBody(handle, params,
                  [mass](GOGameObj&, PSRigidBodyGO& body) { PSRequestUtils::QuickSetMass(&body, mass); });
}

float GetMass(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstBodyOr(handle, params, 0.0f,
                         [](GOGameObj&, PSRigidBodyGO& body) { return PSRequestUtils::QuickGetMass(&body); });
}

void SetCenterOfMassLocal(GameObjHandle handle, GetObjParams* params, const BUVector3* centre)
{
    // A null centre is a valid argument and is passed on, so the pointer is tested before it is
    // read.
    if (centre != nullptr && !GLIsFiniteVector(*centre))
        return;
    GLForEachBody(handle, params,
                  [centre](GOGameObj&, PSRigidBodyGO& body) { PSRequestUtils::QuickSetCenterOfMass(&body, centre); });
}

void GetCenterOfMassLocal(GameObjHandle handle, GetObjParams* params, BUVector3& out)
{
    GLWalkBodies(handle, params, [&out](GOGameObj&, PSRigidBodyGO& body) {
        body.FetchCenterOfMassLocal(out);
        return true;
    });
}

void GetCenterOfMassWorld(GameObjHandle handle, GetObjParams* params, BUVector3& out)
{
    GLWalkBodies(handle, params, [&out](GOGameObj&, PSRigidBodyGO& body) {
        // The body's own position is its centre of mass, which need not be the game object's
        // origin.
        out = body.GetPosition();
        return true;
    });
}

void SetAngularFactor(GameObjHandle handle, GetObjParams* params, float factor)
{
    if (!std::isfinite(factor))
        return;
    // Stored as given, with no clamping: 0 and negative factors are accepted.
    GLForEachBody(handle, params, [factor](GOGameObj&, PSRigidBodyGO& body) { body.mfAngularFactor = factor; });
}

float GetAngularFactor(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstBodyOr(handle, params, 0.0f, [](GOGameObj&, PSRigidBodyGO& body) { return body.mfAngularFactor; });
}

// --- Velocities and forces.

void SetLinearVelocity(GameObjHandle handle, GetObjParams* params, const BUVector3& velocity)
{
    if (!GLIsFiniteVector(velocity))
        return;
    GLForEachBody(handle, params, [&velocity](GOGameObj&, PSRigidBodyGO& body) {
        PSRequestUtils::QuickSetLinearVelocity(&body, velocity);
    });
}

void GetLinearVelocity(GameObjHandle handle, GetObjParams* params, BUVector3& out)
{
    // Always writes out, with a zero vector when there is no body, so a resting body and a missing
    // one look the same.
    out = GLFirstBodyOr(handle, params, BUVector3(0.0f, 0.0f, 0.0f),
                        [](GOGameObj&, PSRigidBodyGO& body) { return body.mLinearVelocity; });
}

// Refused when not finite too: a NaN spin would spread through the solver.
void SetAngularVelocity(GameObjHandle handle, GetObjParams* params, const BUVector3& velocity)
{
    if (!GLIsFiniteVector(velocity))
        return;
    GLForEachBody(handle, params, [&velocity](GOGameObj&, PSRigidBodyGO& body) {
        PSRequestUtils::QuickSetAngularVelocity(&body, velocity);
    });
}

void GetAngularVelocity(GameObjHandle handle, GetObjParams* params, BUVector3& out)
{
    GLForEachBody(handle, params, [&out](GOGameObj&, PSRigidBodyGO& body) { out = body.mAngularVelocity; });
}

void ApplyForce(GameObjHandle handle, GetObjParams* params, const BUVector3& force)
{
    if (!GLIsFiniteVector(force))
        return;
    GLForEachBody(handle, params,
                  [&force](GOGameObj&, PSRigidBodyGO& body) { PSRequestUtils::QuickApplyForce(&body, force); });
}

void ApplyTorque(GameObjHandle handle, GetObjParams* params, const BUVector3& torque)
{
    if (!GLIsFiniteVector(torque))
        return;
    GLForEachBody(handle, params,
                  [&torque](GOGameObj&, PSRigidBodyGO& body) { PSRequestUtils::QuickApplyTorque(&body, torque); });
}

void ApplyImpulse(GameObjHandle handle, GetObjParams* params, const BUVector3& impulse, unsigned int impulseLocal,
                  const BUVector3* point, unsigned int pointLocal)
{
    // The point is optional, and the null test must come first. A bad point refuses the impulse as
    // well.
    if (!GLIsFiniteVector(impulse) || (point != nullptr && !GLIsFiniteVector(*point)))
        return;
    GLForEachBody(handle, params, [&](GOGameObj& object, PSRigidBodyGO& body) {
        PSRequestUtils::QuickApplyImpulse(&object, &body, impulse, impulseLocal != 0, point, pointLocal != 0);
    });
}

// --- Transforms and bounds.

// The primitives' box under the object's world matrix; a body without
// primitives answers a zero box at the origin.
bool CalculateBoundingBox(GameObjHandle handle, GetObjParams* params, BUBox& out)
{
    return GLFirstBodyOr(handle, params, false, [&out](GOGameObj& object, PSRigidBodyGO& body) {
        BUVector3 min;
        BUVector3 max;
        // Uses the object's matrix, whereas GetPhysicTransform answers the body's mWorld; the two
        // need not agree at a given moment.
        body.GetAabb(object.worldMatrix, min, max);
        out.FromMinMax(min, max);
        return true;
    });
}

bool GetPhysicTransform(GameObjHandle handle, GetObjParams* params, BUMatrix& out)
{
    // False means no body was found, and out then keeps what the caller had in it.
    return GLFirstBodyOr(handle, params, false, [&out](GOGameObj&, PSRigidBodyGO& body) {
        out = body.mWorld;
        return true;
    });
}

// The local tensor as it is; the world tensor is the one the body keeps for
// the solver, which is inverted.
void GetInertiaTensor(GameObjHandle handle, GetObjParams* params, BUMatrix3* local, BUMatrix3* world)
{
    GLWalkBodies(handle, params, [local, world](GOGameObj&, PSRigidBodyGO& body) {
        // Each output is optional. For a body whose world inertia is diagonal with 4 on one axis,
        // the world output holds 0.25 there.
        if (local != nullptr)
            *local = body.mLocalInertia;
        if (world != nullptr)
            *world = body.mInvWorldInertia;
        return true;
    });
}

void ResetPhysicGOTransform(GameObjHandle handle, GetObjParams* params)
{
    GLForEachBody(handle, params, [](GOGameObj&, PSRigidBodyGO& body) { body.ResetTransform(); });
}

} // namespace

void GLAPIPhysic::InitAPI()
{
    // The fillers only assign, so running this again is harmless, and a slot that none of them
    // assigns keeps its earlier value.
    InitBodySlots();
    InitModuleSlots();
    InitPrimitiveSlots();
    InitConstraintSlots();
    InitQuerySlots();
}

void GLAPIPhysic::InitBodySlots()
{
    // The unnamed-namespace functions bear the slot names and are assigned without a cast, so a
    // signature that differs from the slot list fails to compile. A forgotten assignment does not:
    // the slot count still matches.
    mAPI.SetWorldLowestLimit = &SetWorldLowestLimit;
    mAPI.ManifoldGetNbContactPoints = &ManifoldGetNbContactPoints;
    mAPI.ManifoldGetContactPointInfo = &ManifoldGetContactPointInfo;
    mAPI.AddFlags = &AddFlags;
    mAPI.RemoveFlags = &RemoveFlags;
    mAPI.GetFlags = &GetFlags;
    mAPI.CollidableFlagsAdd = &CollidableFlagsAdd;
    mAPI.CollidableFlagsRemove = &CollidableFlagsRemove;
    mAPI.CollidableFlagsGet = &CollidableFlagsGet;
    mAPI.SetBodyActivationState = &SetBodyActivationState;
    mAPI.GetActivationState = &GetActivationState;
    mAPI.SetPhysicTimeScale = &SetPhysicTimeScale;
    mAPI.GetPhysicTimeScale = &GetPhysicTimeScale;
    mAPI.SetPhysicParams = &SetPhysicParams;
    mAPI.GetPhysicParams = &GetPhysicParams;
    mAPI.SetMass = &SetMass;
    mAPI.GetMass = &GetMass;
    mAPI.SetCenterOfMassLocal = &SetCenterOfMassLocal;
    mAPI.GetCenterOfMassLocal = &GetCenterOfMassLocal;
    mAPI.GetCenterOfMassWorld = &GetCenterOfMassWorld;
    mAPI.SetAngularFactor = &SetAngularFactor;
    mAPI.GetAngularFactor = &GetAngularFactor;
    mAPI.SetLinearVelocity = &SetLinearVelocity;
    mAPI.GetLinearVelocity = &GetLinearVelocity;
    mAPI.SetAngularVelocity = &SetAngularVelocity;
    mAPI.GetAngularVelocity = &GetAngularVelocity;
    mAPI.ApplyForce = &ApplyForce;
    mAPI.ApplyTorque = &ApplyTorque;
    mAPI.ApplyImpulse = &ApplyImpulse;
    mAPI.GetPhysicFrameCount = &GetPhysicFrameCount;
    mAPI.PausePhysic = &PausePhysic;
    mAPI.CalculateBoundingBox = &CalculateBoundingBox;
    mAPI.SetPSUpdateFrequency = &SetPSUpdateFrequency;
    mAPI.GetPSUpdateFrequency = &GetPSUpdateFrequency;
    mAPI.GetPhysicTransform = &GetPhysicTransform;
    mAPI.GetInertiaTensor = &GetInertiaTensor;
    mAPI.ResetPhysicGOTransform = &ResetPhysicGOTransform;
}
