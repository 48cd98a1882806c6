// Ragdoll parts one by one, the joints between them, and the constraints
// game code creates between bodies or between a body and the world.
// A ragdoll part is addressed by its object-wide primitive index: the own
// body's primitive count plus the part's index.
#include <cfloat>
#include <cmath>

#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIPhysicWalk.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSConstraintCone.h"
#include "Engine/Physic/PSConstraintHinge.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

// What the index slots answer without a part.
// Part flag of a ragdoll subtree whose joint is switched off.
constexpr uint16_t kPartJointOff = PSRigidBodyPrim::kMemberFlagExcluded;

// Counts the primitives that belong to the object's own body, which is the offset between
// object-wide indices and part indices. No body, or a body without a collision model, counts as 0,
// so part indices then start at 0.
unsigned OwnPrimCount(const GOGameObj& object)
{
    const PSRigidBodyGO* body = object.physicBody;
    return body != nullptr && body->mpColModel != nullptr ? body->mpColModel->GetCount() : 0;
}

// The part body of an object-wide index, or null below the own count or
// past the parts.
PSRigidBodyPrim* PartOf(const GOGameObj& object, unsigned int index)
{
    const unsigned own = OwnPrimCount(object);
    // The comparison has to come before the subtraction because both values are unsigned. With an
    // own count of 2, index 5 gives part 3, while index 1 would wrap to a huge part index instead
    // of going negative.
    return index >= own ? object.GetPhysicPrim(index - own) : nullptr;
}

// Calls fn on the part at this index for every walked object that has one; the others are skipped
// without a report. The index is resolved per object, so one index can mean different parts: index
// 3 is part 1 on an object with 2 own primitives and part 3 on an object with none.
template <class Fn>
void ForEachPart(GameObjHandle handle, GetObjParams* params, unsigned int index, Fn fn)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, [&](GOGameObj* object) {
        if (PSRigidBodyPrim* part = PartOf(*object, index))
            fn(*part);
    });
}

// The part of the first object of the walk that has one, or null.
PSRigidBodyPrim* FirstPart(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    GOGameObj* object = nullptr;
    // Passing the previous object back in continues the walk, and the null of the first round
    // starts it. Objects without a part at this index are passed over.
    while ((object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false)) != nullptr) {
        if (PSRigidBodyPrim* part = PartOf(*object, index))
            return part;
    }
    return nullptr;
}

// The part of the first object only.
PSRigidBodyPrim* FirstObjectPart(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    // Looks no further than the first object: if that one lacks the part the answer is null, where
    // FirstPart would go on to later objects.
    const GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    return object != nullptr ? PartOf(*object, index) : nullptr;
}

void RagdollActivate(GameObjHandle, GetObjParams*, bool, float, unsigned int) {}

void RagdollSetActivationState(GameObjHandle handle, GetObjParams* params, unsigned int index,
                               PSBody::ActivationState state)
{
    // kStateOutside is the highest value let through; anything above it is dropped before a part
    // is touched.
    if (state > PSBody::kStateOutside)
        return;
    ForEachPart(handle, params, index,
                [state](PSRigidBodyPrim& part) { PSRequestUtils::QuickSetActivationState(&part, state); });
}

PSBody::ActivationState RagdollGetActivationState(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const PSRigidBodyPrim* part = FirstPart(handle, params, index);
    // kStateOutside doubles as the answer when no walked object has a part at this index, so
    // callers can't tell that case from a part really in that state.
    return part != nullptr ? part->mActivationState : PSBody::kStateOutside;
}

void RagdollSetPhysicParams(GameObjHandle handle, GetObjParams* params, unsigned int index,
                            const PSPhysicParams& record)
{
    ForEachPart(handle, params, index, [&record](PSRigidBodyPrim& part) { part.SetPhysicParams(&record); });
}

void RagdollGetPhysicParams(GameObjHandle handle, GetObjParams* params, unsigned int index, PSPhysicParams& record)
{
    // The record is overwritten for each matching object, so with several the last one walked
    // remains. Without a match the caller's record keeps its old contents.
    ForEachPart(handle, params, index, [&record](PSRigidBodyPrim& part) { record = part.mParams; });
}

// An unset or infinite mass reads 0.
float RagdollGetMass(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const PSRigidBodyPrim* part = FirstPart(handle, params, index);
    // Written as a negated range test so that a NaN mass, which fails both comparisons, also reads
    // 0. A mass of 80 is returned as it is; zero, negative values, FLT_MAX and infinity all give
    // 0.
    if (part == nullptr || !(part->mfMass > 0.0f && part->mfMass < FLT_MAX))
        return 0.0f;
    return part->mfMass;
}

// A part's centre of mass in the world is its body position.
void RagdollGetCenterOfMass(GameObjHandle handle, GetObjParams* params, unsigned int index, BUVector3& out)
{
    // Without a part, out is left untouched, unlike the velocity getters, which write a zero
    // vector. Callers should initialise it.
    if (const PSRigidBodyPrim* part = FirstObjectPart(handle, params, index))
        out = part->GetPosition();
}

void RagdollGetLinearVelocity(GameObjHandle handle, GetObjParams* params, unsigned int index, BUVector3& out)
{
    const PSRigidBodyPrim* part = FirstPart(handle, params, index);
    // out is written in both cases; a zero vector can mean a part at rest or no part at all.
    out = part != nullptr ? part->mLinearVelocity : BUVector3(0.0f, 0.0f, 0.0f);
}

void RagdollGetAngularVelocity(GameObjHandle handle, GetObjParams* params, unsigned int index, BUVector3& out)
{
    const PSRigidBodyPrim* part = FirstPart(handle, params, index);
    out = part != nullptr ? part->mAngularVelocity : BUVector3(0.0f, 0.0f, 0.0f);
}

void RagdollSetAngularFactor(GameObjHandle handle, GetObjParams* params, unsigned int index, float factor)
{
    ForEachPart(handle, params, index, [factor](PSRigidBodyPrim& part) { part.mfAngularFactor = factor; });
}

// Counts the ragdoll parts alone, without the own body's primitives, so the result is not an upper
// bound for object-wide indices. With 2 own primitives and 5 parts, the valid part indices run
// from 2 to 6.
unsigned int RagdollGetNbPrims(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    return object != nullptr ? object->GetNbPhysicPrim() : 0;
}

// Finds the first walked object whose part group has a root; objects without a group or a root are
// skipped.
unsigned int RagdollGetRootColPrimIndex(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return GLAPIPhysic::kNoIndex;
    GOGameObj* object = nullptr;
    while ((object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false)) != nullptr) {
        const PSRigidBodyPrim* root = object->physicPrims != nullptr ? object->physicPrims->GetRoot() : nullptr;
        if (root != nullptr)
            return root->muiGroupIndex + OwnPrimCount(*object);
    }
    return GLAPIPhysic::kNoIndex;
}

// The part's first primitive says which primitive it stands for.
unsigned int RagdollGetCorrespondingPrimIndex(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const PSRigidBodyPrim* part = FirstPart(handle, params, index);
    // A part without a collision model, or with an empty one, has no first primitive to read, so
    // it answers kNoIndex just like a missing part.
    if (part == nullptr || part->mpColModel == nullptr || part->mpColModel->GetCount() == 0)
        return GLAPIPhysic::kNoIndex;
    return part->mpColModel->GetPrim(0)->linkedPrimIndex;
}

// The rotation rows and the position, rows made unit length.
BUMatrix Frame(const BUMatrix3& rotation, const BUVector3& position)
{
    BUMatrix frame;
    frame.SetIdentity();
    for (int row = 0; row < 3; ++row)
        frame.SetRow(row, BUVector3(rotation.m[row][0], rotation.m[row][1], rotation.m[row][2]));
    // Row 3 holds the translation, below the three rotation rows, so the frame follows the
    // row-vector layout.
    frame.SetRow(3, position);
    frame.Normalize();
    return frame;
}

// Null covers both a handle that finds no object and an object without a body. The constraint
// creators below treat the two alike: fatal for body A, and "hold to the world" for body B.
PSRigidBody* BodyOf(GameObjHandle handle)
{
    GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, nullptr, GAMEOBJ_ALL);
    return object != nullptr ? object->physicBody : nullptr;
}

// The world's static body stands for the world in one-body joints; it
// keeps no list of them.
bool KeepsReferences(const PSRigidBody* body)
{
    return body != nullptr && body != PSConstraint::WorldBody();
}

// Lists a new constraint in the world and, when asked, in its bodies;
// refused (and deleted) when the world's list cannot grow.
void* Register(PSConstraint* constraint, bool addReferences)
{
    // Takes ownership of the constraint. The tests run left to right, so AddConstraint is reached
    // only with a constraint and a manager, and deleting a null constraint does nothing.
    if (constraint == nullptr || gpPhysicMgrPtr == nullptr || !gpPhysicMgrPtr->AddConstraint(constraint)) {
        delete constraint;
        return nullptr;
    }
    // The bodies are told only after the world has accepted the constraint; otherwise a refused
    // one would be deleted while its bodies still pointed to it.
    if (addReferences) {
        for (PSRigidBody* body : {constraint->GetBodyA(), constraint->GetBodyB()}) {
            if (KeepsReferences(body))
                body->AddConstraintReference(constraint);
        }
    }
    // The pointer goes out as an opaque handle. It is converted from PSConstraint*, the same type
    // Listed compares against, so the addresses match when game code passes it back.
    return constraint;
}

// A second body with no frame given for it creates nothing.
void* ConstraintCreateHinge(GameObjHandle a, const BUMatrix3& rotA, const BUVector3& posA, GameObjHandle b,
                            const BUMatrix3* rotB, const BUVector3* posB, bool addReferences)
{
    PSRigidBody* bodyA = BodyOf(a);
    // Body A is mandatory, and the manager is tested before anything is allocated.
    if (bodyA == nullptr || gpPhysicMgrPtr == nullptr)
        return nullptr;
    PSRigidBody* bodyB = BodyOf(b);
    const BUMatrix frameA = Frame(rotA, posA);
    // Reached when b has no object or its object has no body; rotB and posB are then ignored, even
    // if given, and the hinge ties A to the world.
    if (bodyB == nullptr)
        return Register(new PSConstraintHinge(bodyA, frameA, false), addReferences);
    if (rotB == nullptr || posB == nullptr)
        return nullptr;
    return Register(new PSConstraintHinge(bodyA, bodyB, frameA, Frame(*rotB, *posB), false), addReferences);
}

// Follows the same steps as the hinge, with a single pivot point per body in place of a frame: no
// body B ties A to the world, and a body B without pivotB creates nothing.
void* ConstraintCreatePointToPoint(GameObjHandle a, const BUVector3& pivotA, GameObjHandle b, const BUVector3* pivotB,
                                   bool addReferences)
{
    PSRigidBody* bodyA = BodyOf(a);
    if (bodyA == nullptr || gpPhysicMgrPtr == nullptr)
        return nullptr;
    PSRigidBody* bodyB = BodyOf(b);
    if (bodyB == nullptr)
        return Register(new PSConstraintPointToPoint(bodyA, pivotA), addReferences);
    if (pivotB == nullptr)
        return nullptr;
    return Register(new PSConstraintPointToPoint(bodyA, bodyB, pivotA, *pivotB), addReferences);
}

// Without a second body the cone holds A to the world.
void* ConstraintCreateCone(GameObjHandle a, const BUMatrix3& rotA, const BUVector3& posA, GameObjHandle b,
                           const BUMatrix3& rotB, const BUVector3& posB, bool addReferences)
{
    PSRigidBody* bodyA = BodyOf(a);
    if (bodyA == nullptr || gpPhysicMgrPtr == nullptr)
        return nullptr;
    // Unlike the hinge and the point-to-point joint, there is one constructor call for both cases,
    // and a null body B is handed straight to it. Both frames are references, so no missing-frame
    // test is needed.
    return Register(new PSConstraintCone(bodyA, BodyOf(b), Frame(rotA, posA), Frame(rotB, posB)), addReferences);
}

// The world's constraint of game code's pointer, or null for one it does
// not list (already removed, or never a constraint).
PSConstraint* Listed(void* pointer)
{
    if (pointer == nullptr || gpPhysicMgrPtr == nullptr)
        return nullptr;
    for (unsigned i = 0; i < gpPhysicMgrPtr->GetConstraintCount(); ++i) {
        // Only addresses are compared, and the caller's pointer isn't dereferenced, so a pointer
        // to freed memory can be looked up here. The search is linear in the number of
        // constraints, and each edit or removal by game code pays for it.
        if (gpPhysicMgrPtr->GetConstraint(i) == pointer)
            return gpPhysicMgrPtr->GetConstraint(i);
    }
    return nullptr;
}

void ConstraintRemove(void* pointer)
{
    PSConstraint* constraint = Listed(pointer);
    if (constraint == nullptr)
        return;
    // The constraint leaves the world's list first, then its bodies' lists, and is deleted last,
    // because the bodies are read from the constraint itself.
    gpPhysicMgrPtr->RemoveConstraint(constraint);
    for (PSRigidBody* body : {constraint->GetBodyA(), constraint->GetBodyB()}) {
        // Runs whether or not the constraint was created with addReferences, so this call also
        // reaches bodies that were never given a reference to it.
        if (KeepsReferences(body))
            body->RemoveConstraintReference(constraint);
    }
    delete constraint;
}

void ConstraintHingeSetLimit(void* pointer, float low, float high)
{
    PSConstraint* constraint = Listed(pointer);
    // The type test is what makes the static_cast below valid: a cone's pointer passed to the
    // hinge slot is ignored.
    if (constraint == nullptr || constraint->GetType() != PSConstraint::kTypeHinge)
        return;
    auto* hinge = static_cast<PSConstraintHinge*>(constraint);
    hinge->SetLimit(low, high);
    // Each call puts the limit factor and the bounce back to their defaults, so any other values
    // must be set after the limit, not before.
    hinge->mfLimitFactor = PSConstraintHinge::kDefaultLimitFactor;
    hinge->mfBounce = PSConstraintHinge::kDefaultBounce;
}

void ConstraintConeSetLimit(void* pointer, float swingSpan1, float swingSpan2, float twistSpan)
{
    PSConstraint* constraint = Listed(pointer);
    // Same guard as for the hinge: a listed constraint of another type is left alone and never
    // cast.
    if (constraint == nullptr || constraint->GetType() != PSConstraint::kTypeCone)
        return;
    auto* cone = static_cast<PSConstraintCone*>(constraint);
    cone->SetLimit(swingSpan1, swingSpan2, twistSpan);
    // Softness, bias and relaxation return to their defaults with every new limit, overwriting
    // whatever they held.
    cone->mfLimitSoftness = PSConstraintCone::kDefaultSoftness;
    cone->mfBiasFactor = PSConstraintCone::kDefaultBias;
    cone->mfRelaxationFactor = PSConstraintCone::kDefaultRelaxation;
}

void ConstraintSetDrawInfo(void* pointer, bool enabled, float size)
{
    // The two draw fields are on the base class, so this works for each constraint type without a
    // cast.
    if (PSConstraint* constraint = Listed(pointer)) {
        constraint->mbDrawEnabled = enabled;
        constraint->mfDrawSize = size;
    }
}

// A ragdoll part of the object with that part index.
bool IsPartOf(const PSRigidBody* body, const GOGameObj& object, unsigned part)
{
    // The kind is tested before the cast, since only a group primitive body is a PSRigidBodyPrim
    // with a group index. The owner test keeps apart equal part numbers of different objects.
    return body != nullptr && body->mKind == PSRigidBody::kKindGroupPrim && body->mpOwner == &object &&
           static_cast<const PSRigidBodyPrim*>(body)->muiGroupIndex == part;
}

// The first joint of the world between the two parts, in either order.
PSConstraint* JointBetween(const GOGameObj& object, unsigned partA, unsigned partB)
{
    // Relies on the caller having checked gpPhysicMgrPtr. Joints to the world or to another object
    // fail IsPartOf on one side and are passed over.
    for (unsigned i = 0; i < gpPhysicMgrPtr->GetConstraintCount(); ++i) {
        PSConstraint* joint = gpPhysicMgrPtr->GetConstraint(i);
        const PSRigidBody* a = joint->GetBodyA();
        const PSRigidBody* b = joint->GetBodyB();
        if ((IsPartOf(a, object, partA) && IsPartOf(b, object, partB)) ||
            (IsPartOf(a, object, partB) && IsPartOf(b, object, partA)))
            return joint;
    }
    return nullptr;
}

// Switches the joint between two parts; the child part's subtree loses
// (active) or gains the joint-off part flag.
bool RagdollSetConstraintActive(GameObjHandle handle, GetObjParams* params, unsigned int partA, unsigned int partB,
                                bool active)
{
    const GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    if (object == nullptr || object->physicPrims == nullptr || gpPhysicMgrPtr == nullptr)
        return false;
    const unsigned own = OwnPrimCount(*object);
    // Both indices must name parts. Without this test the unsigned subtraction below would wrap:
    // index 1 with an own count of 2 would become 4294967295. With that count, indices 3 and 5
    // look for the joint between parts 1 and 3.
    if (partA < own || partB < own)
        return false;
    PSConstraint* joint = JointBetween(*object, partA - own, partB - own);
    if (joint == nullptr)
        return false;
    joint->muiEnabled = active;
    // These casts are valid because JointBetween returned the joint only after IsPartOf had
    // confirmed both bodies as group primitives.
    auto* first = static_cast<PSRigidBodyPrim*>(joint->GetBodyA());
    auto* second = static_cast<PSRigidBodyPrim*>(joint->GetBodyB());
    // The child is whichever part names the other as its parent, regardless of the order in the
    // joint or in the arguments. If neither does, child stays null: the joint is still switched
    // and the call returns true, but no flags change.
    PSRigidBodyPrim* child = first->GetParent() == second ? first : second->GetParent() == first ? second : nullptr;
    if (child != nullptr) {
        if (active)
            PSPrimGroup::RemoveFlagsPrimAndChildren(child, kPartJointOff);
        else
            PSPrimGroup::AddFlagsPrimAndChildren(child, kPartJointOff);
    }
    return true;
}

// --- Part setters. Game code's values are outside input: a NaN mass or a
// vector with an infinity or a NaN refuses the call.

void RagdollSetMass(GameObjHandle handle, GetObjParams* params, unsigned int index, float mass)
{
    // Only NaN is refused. An infinite mass is passed on, and RagdollGetMass reads an infinite
    // mass back as 0.
    if (std::isnan(mass))
        return;
    ForEachPart(handle, params, index, [mass](PSRigidBodyPrim& part) { PSRequestUtils::QuickSetMass(&part, mass); });
}

void RagdollSetCenterOfMass(GameObjHandle handle, GetObjParams* params, unsigned int index, const BUVector3* point)
{
    // A null point is allowed and handed on to QuickSetCenterOfMass as null; only a given point
    // has to be finite.
    if (point != nullptr && !GLIsFiniteVector(*point))
        return;
    ForEachPart(handle, params, index,
                [point](PSRigidBodyPrim& part) { PSRequestUtils::QuickSetCenterOfMass(&part, point); });
}

// The setter is a template argument, so each instantiation is a plain function whose address fits
// an API slot; a capturing lambda would not. The vector is checked once before the walk, so a bad
// one changes no part of any object.
template <void (*Apply)(PSRigidBody*, const BUVector3&)>
void ForEachPartVector(GameObjHandle handle, GetObjParams* params, unsigned int index, const BUVector3& v)
{
    if (!GLIsFiniteVector(v))
        return;
    ForEachPart(handle, params, index, [&v](PSRigidBodyPrim& part) { Apply(&part, v); });
}

void RagdollApplyImpulse(GameObjHandle handle, GetObjParams* params, unsigned int index, const BUVector3& impulse,
                         unsigned int impulseLocal, const BUVector3* point, unsigned int pointLocal)
{
    // The impulse must be finite, and so must the point if there is one. A null point passes the
    // test and is forwarded as null.
    if (!GLIsFiniteVector(impulse) || (point != nullptr && !GLIsFiniteVector(*point)))
        return;
    ForEachPart(handle, params, index, [&](PSRigidBodyPrim& part) {
        PSRequestUtils::QuickApplyImpulse(nullptr, &part, impulse, impulseLocal != 0, point, pointLocal != 0);
    });
}

// --- Part modules and contexts: the first object, which needs its own body.

PSRigidBodyPrim* OwnBodyPart(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const GOGameObj* object = GLFirstObjectOf<GOGameObj>(handle, params, GAMEOBJ_ALL);
    // Stricter than FirstObjectPart: an object that has parts but no own body answers null, so the
    // module and context calls below do nothing on it.
    return object != nullptr && object->physicBody != nullptr ? PartOf(*object, index) : nullptr;
}

unsigned int RagdollModuleCreate(GameObjHandle handle, GetObjParams* params, unsigned int index, PSModuleTypes_e kind)
{
    PSRigidBodyPrim* part = OwnBodyPart(handle, params, index);
    // The part is looked up before the module is created, so a missing part leaves nothing to
    // free.
    PSModule* module = part != nullptr ? PSPhysicMgr::CreateModule(kind) : nullptr;
    if (module == nullptr)
        return PSModule::kNoHandle;
    part->AddModule(module);
    // The owner shows whether AddModule took the module. Without one, nothing else holds the
    // module, so it has to be deleted here before kNoHandle is returned.
    if (module->GetOwner() == nullptr) {
        // The part's module list could not grow.
        delete module;
        return PSModule::kNoHandle;
    }
    return module->GetHandle();
}

void RagdollSetContext(GameObjHandle handle, GetObjParams* params, unsigned int index, unsigned int context)
{
    if (PSRigidBodyPrim* part = OwnBodyPart(handle, params, index))
        part->SetContext(context);
}

unsigned int RagdollGetContext(GameObjHandle handle, GetObjParams* params, unsigned int index)
{
    const PSRigidBodyPrim* part = OwnBodyPart(handle, params, index);
    // 0 is returned for a missing part too, so it can't be told apart from a stored context of 0.
    return part != nullptr ? part->GetContext() : 0;
}

} // namespace

// Binds the functions above to the API table, which is how game code reaches them, as they have
// internal linkage. A slot and its function must agree exactly in signature, so changing a
// parameter here means changing the table's type as well.
void GLAPIPhysic::InitConstraintSlots()
{
    mAPI.RagdollSetMass = &RagdollSetMass;
    mAPI.RagdollSetCenterOfMass = &RagdollSetCenterOfMass;
    // This slot and the next three share ForEachPartVector and differ only in the setter, so all
    // four refuse a non-finite vector in the same way.
    mAPI.RagdollSetLinearVelocity = &ForEachPartVector<&PSRequestUtils::QuickSetLinearVelocity>;
    mAPI.RagdollSetAngularVelocity = &ForEachPartVector<&PSRequestUtils::QuickSetAngularVelocity>;
    mAPI.RagdollApplyForce = &ForEachPartVector<&PSRequestUtils::QuickApplyForce>;
    mAPI.RagdollApplyTorque = &ForEachPartVector<&PSRequestUtils::QuickApplyTorque>;
    mAPI.RagdollApplyImpulse = &RagdollApplyImpulse;
    mAPI.RagdollModuleCreate = &RagdollModuleCreate;
    mAPI.RagdollSetContext = &RagdollSetContext;
    mAPI.RagdollGetContext = &RagdollGetContext;
    mAPI.RagdollActivate = &RagdollActivate;
    mAPI.RagdollSetActivationState = &RagdollSetActivationState;
    mAPI.RagdollGetActivationState = &RagdollGetActivationState;
    mAPI.RagdollSetPhysicParams = &RagdollSetPhysicParams;
    mAPI.RagdollGetPhysicParams = &RagdollGetPhysicParams;
    mAPI.RagdollGetMass = &RagdollGetMass;
    mAPI.RagdollGetCenterOfMass = &RagdollGetCenterOfMass;
    mAPI.RagdollGetCenterOfMassWorld = &RagdollGetCenterOfMass;
    mAPI.RagdollGetLinearVelocity = &RagdollGetLinearVelocity;
    mAPI.RagdollGetAngularVelocity = &RagdollGetAngularVelocity;
    mAPI.RagdollSetAngularFactor = &RagdollSetAngularFactor;
    mAPI.RagdollGetNbPrims = &RagdollGetNbPrims;
    mAPI.RagdollGetRootColPrimIndex = &RagdollGetRootColPrimIndex;
    mAPI.RagdollGetCorrespondingPrimIndex = &RagdollGetCorrespondingPrimIndex;
    mAPI.ConstraintCreateHinge = &ConstraintCreateHinge;
    mAPI.ConstraintCreatePointToPoint = &ConstraintCreatePointToPoint;
    mAPI.ConstraintCreateCone = &ConstraintCreateCone;
    mAPI.ConstraintRemove = &ConstraintRemove;
    mAPI.ConstraintHingeSetLimit = &ConstraintHingeSetLimit;
    mAPI.ConstraintConeSetLimit = &ConstraintConeSetLimit;
    mAPI.ConstraintSetDrawInfo = &ConstraintSetDrawInfo;
    mAPI.RagdollSetConstraintActive = &RagdollSetConstraintActive;
}
