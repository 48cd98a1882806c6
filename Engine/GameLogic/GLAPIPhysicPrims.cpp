// The Physic family's slots on collision primitives and on the materials
// of environment collision maps.
#include <cmath>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIPhysicWalk.h"
#include "Engine/GameLogic/GLEnvironmentHandle.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColMaterialParams.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

// Material flags game code can neither set nor clear: the changed marker.
constexpr uint32_t kMaterialSettableFlags = ~PSCollisionMap::kMaterialChanged;
// Keeps the low 16 bits of a surface number. Because it equals the largest 16-bit value, it also
// serves as the "no such primitive" answer of ColPrimSurfaceTypeGet.
constexpr uint32_t kSurfaceMask = 0xFFFF;
// The lookup by CRC refuses this value before it walks any object.
constexpr uint32_t kNoCrc = 0xFFFFFFFFu;
// A key primitive was chosen and the body's data is stale.
constexpr uint32_t kKeyPrimChanged = PSRigidBody::kPhysicNoKeyPhysicsFrame | PSRigidBody::kPhysicPrimsOutOfDate;
// The translation row of a transform. It is also the last row that
// ColPrimGetLocalPosWithParentBone copies.
constexpr unsigned kPositionRow = 3;
// ColPrimGetShape's answer when no designated object has a shaped primitive.
constexpr CMColPrimTypes_e kNoShapeKind = COLPRIM_PLANE;

// --- Collision-map materials.

PSCollisionMap* CollisionMap(EnvironmentHandle environment)
{
    // Two things can be absent here, the environment record and its collision map. Both end as
    // null, so callers need a single test.
    const PKEnvironment* record = GLEnvironmentRecord(environment);
    return record != nullptr ? record->GetCollisionMap() : nullptr;
}

// Yields a writable record although the map is reached through a const pointer.
// ColMaterialSetParams depends on this to edit the record in place.
PSEnvColMaterial* Material(EnvironmentHandle environment, unsigned int material)
{
    const PSCollisionMap* map = CollisionMap(environment);
    return map != nullptr ? map->GetMaterial(material) : nullptr;
}

// The map's setter takes a whole flag word, so the current flags are read first and merged with
// the new ones. The changed marker is masked out of the caller's bits, which means a request that
// contains it cannot raise it.
void ColMaterialAddFlags(EnvironmentHandle environment, unsigned int material, unsigned int flags)
{
    if (PSCollisionMap* map = CollisionMap(environment)) {
        const PSEnvColMaterial* record = map->GetMaterial(material);
        map->ColMaterialSetFlags(material, (record ? record->flags : 0) | (flags & kMaterialSettableFlags));
    }
}

void ColMaterialRemoveFlags(EnvironmentHandle environment, unsigned int material, unsigned int flags)
{
    if (PSCollisionMap* map = CollisionMap(environment)) {
        const PSEnvColMaterial* record = map->GetMaterial(material);
        // The mask is applied before the inversion, so a changed marker that is already set
        // survives even when the caller asks for its removal. With flags 0x3 current and 0x1
        // asked, the setter receives 0x2, provided neither bit is the marker.
        map->ColMaterialSetFlags(material, (record ? record->flags : 0) & ~(flags & kMaterialSettableFlags));
    }
}

void ColMaterialSetParams(EnvironmentHandle environment, unsigned int material, const PSColMaterialParams& params)
{
    // One NaN or infinite value rejects the whole set before anything is written, so a record
    // never ends up with only part of the new parameters.
    if (!std::isfinite(params.friction) || !std::isfinite(params.restitution) ||
        !std::isfinite(params.restitutionWeight))
        return;
    if (PSEnvColMaterial* record = Material(environment, material)) {
        record->friction = params.friction;
        record->restitution = params.restitution;
        record->restitutionWeight = params.restitutionWeight;
        // The record holds the surface in 16 bits, so higher bits of the caller's number are
        // dropped: 0x12345 is stored as 0x2345.
        record->materialNumber = static_cast<uint16_t>(params.surface & kSurfaceMask);
    }
}

// Leaves out exactly as the caller passed it when the environment, its map or the material is not
// found. Callers that need a default must fill it in beforehand.
void ColMaterialGetParams(EnvironmentHandle environment, unsigned int material, PSColMaterialParams& out)
{
    if (const PSEnvColMaterial* record = Material(environment, material)) {
        out.friction = record->friction;
        out.restitution = record->restitution;
        out.restitutionWeight = record->restitutionWeight;
        out.surface = record->materialNumber;
    }
}

int32_t ColMaterialFindIndexFromCRC(EnvironmentHandle environment, unsigned int crc)
{
    const PSCollisionMap* map = CollisionMap(environment);
    return map != nullptr ? map->FindColMatIndexFromCRC(crc) : PSCollisionMap::kNoMaterial;
}

// Merges the bits into the current collision word and hands the result to the map's setter. Unlike
// the plain flag edits above, a material that is not found is skipped without a call to the
// setter.
void ColMaterialAddCollisionFlags(EnvironmentHandle environment, unsigned int material, unsigned int flags)
{
    if (PSCollisionMap* map = CollisionMap(environment)) {
        if (const PSEnvColMaterial* record = map->GetMaterial(material))
            map->ColMaterialSetCollisionFlags(material, record->collisionFlags | flags);
    }
}

void ColMaterialRemoveCollisionFlags(EnvironmentHandle environment, unsigned int material, unsigned int flags)
{
    if (PSCollisionMap* map = CollisionMap(environment)) {
        if (const PSEnvColMaterial* record = map->GetMaterial(material))
            map->ColMaterialSetCollisionFlags(material, record->collisionFlags & ~flags);
    }
}

unsigned int ColMaterialGetCollisionFlags(EnvironmentHandle environment, unsigned int material)
{
    const PSEnvColMaterial* record = Material(environment, material);
    // A result of 0 means either that no collision bit is set or that the material was not found;
    // the caller cannot tell the two apart.
    return record != nullptr ? record->collisionFlags : 0;
}

// --- Primitive reads.

// What get answers for the first designated object that has the
// primitive, or none.
template <class R, class Get>
R FirstPrimOr(GameObjHandle handle, GetObjParams* params, unsigned int prim, R none, Get get)
{
    // The callback returns true to end the walk, so the walk stops at the first object that has
    // the primitive. Objects without it overwrite found with null, so after a fruitless walk it is
    // null and none is answered.
    const PSObjColPrim* found = nullptr;
    GLWalkObjects(handle, params, [prim, &found](GOGameObj& object) {
        found = PSRequestUtils::GetColPrim(&object, prim);
        return found != nullptr;
    });
    return found != nullptr ? get(*found) : none;
}

// The first designated object's primitive that has a shape, or null.
const PSObjColPrim* FirstShapedPrim(GameObjHandle handle, GetObjParams* params, unsigned int prim,
                                    GOGameObj** owner = nullptr)
{
    const PSObjColPrim* found = nullptr;
    // A rejected candidate may leave found pointing at a primitive without a shape. The object
    // returned by the walk is therefore what decides success, and found is used only when that
    // object is not null.
    GOGameObj* object = GLWalkObjects(handle, params, [prim, &found](GOGameObj& candidate) {
        found = PSRequestUtils::GetColPrim(&candidate, prim);
        return found != nullptr && found->shape != nullptr;
    });
    if (owner != nullptr)
        *owner = object;
    return object != nullptr ? found : nullptr;
}

// The word to read is a template argument, so one body serves several slots, and each
// instantiation is a plain function whose address fits the table. A missing primitive reads as 0,
// the same as an empty word.
template <uint32_t PSObjColPrim::*Word>
unsigned int GetPrimWord(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    return FirstPrimOr(handle, params, prim, 0u, [](const PSObjColPrim& found) { return found.*Word; });
}

unsigned int ColPrimGetNb(GameObjHandle handle, GetObjParams* params)
{
    // Counts only the primitives of the object's own model, the same count that SetKeyColPrimID
    // checks an index against. Without any body the answer is 0.
    return GLFirstBodyOr(handle, params, 0u,
                         [](GOGameObj& object, PSRigidBodyGO&) { return PSRequestUtils::GetOwnColPrimCount(&object); });
}

// The size of the primitive's shape by kind; planes and shapeless
// primitives let a later object answer.
void ColPrimGetDim(GameObjHandle handle, GetObjParams* params, unsigned int prim, BUVector3& out)
{
    // Cleared first because the cases below fill only the components they need. A sphere of radius
    // 2 answers (2, 0, 0), and a swept sphere of radius 0.5 and half height 1 answers (0.5, 1, 0).
    out = BUVector3(0.0f, 0.0f, 0.0f);
    GLWalkObjects(handle, params, [prim, &out](GOGameObj& object) {
        const PSObjColPrim* found = PSRequestUtils::GetColPrim(&object, prim);
        const PSShape* shape = found != nullptr ? found->shape : nullptr;
        if (shape == nullptr)
            return false;
        switch (shape->GetKind()) {
        case COLPRIM_SPHERE:
        // A hull has no single dimension to report, so it shares the sphere's case and answers
        // with its bounding radius.
        case COLPRIM_CONVEX_HULL:
            out.x = shape->boundingRadius;
            return true;
        case COLPRIM_SWEPT_SPHERE:
            out.x = static_cast<const PSColSweptSphere*>(shape)->radius;
            out.y = static_cast<const PSColSweptSphere*>(shape)->halfHeight;
            return true;
        case COLPRIM_BOX:
            out = static_cast<const PSColBox*>(shape)->halfExtents;
            return true;
        default:
            return false;
        }
    });
}

void ColPrimGetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int prim, BUVector3& out)
{
    // There are three outcomes: no shaped primitive gives the origin, an enabled one gives the
    // translation row of its shape's world transform, and a disabled one leaves out untouched.
    const PSObjColPrim* found = FirstShapedPrim(handle, params, prim);
    if (found == nullptr)
        out = BUVector3(0.0f, 0.0f, 0.0f);
    else if (found->primFlags & PSObjColPrim::kFlagEnabled)
        out = found->shape->worldTransform.GetRow(kPositionRow);
}

CMColPrimTypes_e ColPrimGetShape(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    const PSObjColPrim* found = FirstShapedPrim(handle, params, prim);
    // A plane primitive and no primitive at all give the same answer, so this result alone does
    // not prove that a primitive exists.
    return found != nullptr ? found->shape->GetKind() : kNoShapeKind;
}

unsigned int ColPrimSurfaceTypeGet(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    return FirstPrimOr(handle, params, prim, kSurfaceMask, [](const PSObjColPrim& found) {
        // Only the low 16 bits of the tag are the surface; a tag of 0x00070012 answers 0x12. The
        // upper half is discarded here.
        return static_cast<unsigned int>(static_cast<uint16_t>(found.primTag));
    });
}

bool ColPrimGetTransform(GameObjHandle handle, GetObjParams* params, unsigned int prim, BUMatrix& out)
{
    const PSObjColPrim* found = FirstShapedPrim(handle, params, prim);
    // The return value tells whether a shaped primitive was found, not whether the matrix was
    // written. For a disabled primitive the result is true and out keeps its former content.
    if (found != nullptr && (found->primFlags & PSObjColPrim::kFlagEnabled))
        out = found->shape->worldTransform;
    return found != nullptr;
}

// local x parent bone x object world.
bool ColPrimCalculateTransform(GameObjHandle handle, GetObjParams* params, unsigned int prim, BUMatrix& out)
{
    // Filled by FirstShapedPrim along with the primitive, and not null whenever the primitive is
    // not null. The object supplies the last factor of the product.
    GOGameObj* object = nullptr;
    const PSObjColPrim* found = FirstShapedPrim(handle, params, prim, &object);
    if (found == nullptr)
        return false;
    // Starting from a copy of the local transform makes a primitive without a parent bone behave
    // as if its bone were the identity.
    BUMatrix onBone = found->localTransform;
    // Multiply writes its result to the first argument, so the product goes to the copy and the
    // primitive's stored local transform stays unchanged.
    if (found->frame != nullptr)
        found->localTransform.Multiply(onBone, found->frame->mWorld);
    onBone.Multiply(out, object->worldMatrix);
    return true;
}

// The own primitive of the first designated object with a body; null past
// its count.
const PSObjColPrim* FirstOwnPrim(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    const PSObjColPrim* found = nullptr;
    // The callback returns true whatever it finds, so only the first body is asked. A later object
    // never answers, even when the first body lacks a model or the index.
    GLWalkBodies(handle, params, [prim, &found](GOGameObj&, PSRigidBodyGO& body) {
        found = body.mpColModel != nullptr ? body.mpColModel->GetPrim(prim) : nullptr;
        return true;
    });
    return found;
}

unsigned int ColPrimGetParentBoneID(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    const PSObjColPrim* found = FirstOwnPrim(handle, params, prim);
    // The sentinel is returned when there is no primitive to ask; otherwise the stored index is
    // passed on unchanged.
    return found != nullptr ? found->frameIndex : PSObjColPrim::kNoFrameIndex;
}

void ColPrimGetLocalPosWithParentBone(GameObjHandle handle, GetObjParams* params, unsigned int prim, BUVector3* x,
                                      BUVector3* y, BUVector3* z, BUVector3* pos)
{
    // Here the walk goes on until a body really has the primitive, so with several designated
    // objects the answer can come from a different one than ColPrimGetParentBoneID uses.
    const PSObjColPrim* found = nullptr;
    GLWalkBodies(handle, params, [prim, &found](GOGameObj&, PSRigidBodyGO& body) {
        found = body.mpColModel != nullptr ? body.mpColModel->GetPrim(prim) : nullptr;
        return found != nullptr;
    });
    if (found == nullptr)
        return;
    // The order of this array must match the matrix rows: 0 to 2 are the axes and 3 is the
    // position. The loop bound is inclusive for that reason, and null pointers let a caller ask
    // for some rows only.
    BUVector3* rows[] = {x, y, z, pos};
    for (unsigned row = 0; row <= kPositionRow; ++row) {
        if (rows[row] != nullptr)
            *rows[row] = found->localTransform.GetRow(static_cast<int>(row));
    }
}

unsigned int GetKeyColPrimID(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstBodyOr(handle, params, GLAPIPhysic::kNoIndex, [](GOGameObj&, PSRigidBodyGO& body) {
        // The body stores a signed index, while the slot answers an unsigned one. The cast brings
        // back the value that SetKeyColPrimID stored, including kNoIndex.
        return static_cast<unsigned int>(body.miKeyPrimIndex);
    });
}

// An index the body does not have ends the walk at that body.
void SetKeyColPrimID(GameObjHandle handle, GetObjParams* params, unsigned int prim)
{
    GLWalkBodies(handle, params, [prim](GOGameObj& object, PSRigidBodyGO& body) {
        // kNoIndex is let through on purpose, as it clears the choice. Otherwise the index must be
        // below the count: with 4 primitives, 3 is accepted and 4 ends the walk. Bodies visited
        // earlier keep the new index.
        if (prim != GLAPIPhysic::kNoIndex && prim >= PSRequestUtils::GetOwnColPrimCount(&object))
            return true;
        // Both bits are raised together with the new index, so the body's derived data is treated
        // as stale from then on.
        body.muiPhysicFlags |= kKeyPrimChanged;
        body.miKeyPrimIndex = static_cast<int>(prim);
        return false;
    });
}

unsigned int ColPrimFindIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc)
{
    // Answered before any object is walked, so a primitive that carried this value could not be
    // found through this slot.
    if (crc == kNoCrc)
        return GLAPIPhysic::kNoIndex;
    return GLFirstBodyOr(handle, params, GLAPIPhysic::kNoIndex, [crc](GOGameObj&, PSRigidBodyGO& body) {
        // The first body alone decides: if it has no model, or its model does not know the CRC,
        // later objects are not searched.
        return body.mpColModel != nullptr ? static_cast<unsigned int>(body.mpColModel->FindColPrimIndexFromCRC(crc))
                                          : GLAPIPhysic::kNoIndex;
    });
}

void ColPrimAddExtraRadiusToCacheBSphere(GameObjHandle handle, GetObjParams* params, float radius)
{
    // The negated comparison also rejects NaN, for which a plain radius < 0 test would be false.
    // The second test then rejects positive infinity. Zero is valid.
    if (!(radius >= 0.0f) || !std::isfinite(radius))
        return;
    GLForEachBody(handle, params,
                  [radius](GOGameObj&, PSRigidBodyGO& body) { body.ColPrimCache().SetExtraRadius(radius); });
}

// --- Primitive writes.

void RefreshManifolds(PSBroadPhaseHandle* handle, unsigned int index, PSObjColPrim* prim)
{
    // Null managers and null handles are accepted and simply do nothing, which lets the two
    // callers below pass on whatever they found.
    PSBroadPhaseMgr* broadPhase = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetBroadPhase() : nullptr;
    if (handle == nullptr || broadPhase == nullptr)
        return;
    // Taken after the early return and held for the whole refresh, so refreshes requested through
    // this function run one at a time.
    BUScopedLock lock(GLAPIPhysic::mRefreshManifoldCS);
    broadPhase->RefreshPhysicManifolds(handle, index, prim);
}

// The contacts of the own body's primitive of that index.
void RefreshOwnManifolds(GOGameObj& object, unsigned int prim)
{
    PSRigidBodyGO* body = object.physicBody;
    if (body == nullptr)
        return;
    // A body without a model still asks for a refresh, with a null primitive.
    PSObjColPrim* own = body->mpColModel != nullptr ? body->mpColModel->GetPrim(prim) : nullptr;
    RefreshManifolds(body->GetBroadPhaseHandle(), prim, own);
}

// The contacts of the body that owns the primitive (a part's are its
// group's).
void RefreshOwnerManifolds(GOGameObj& object, unsigned int prim)
{
    // Receives the index within the owning body. That can differ from the index the caller used on
    // the object, so the refresh below must use local and not prim.
    uint32_t local = 0;
    PSRigidBody* body = PSRequestUtils::GetColPrimPhys(&object, prim, &local);
    if (body == nullptr)
        return;
    // The own body has its own broad-phase handle, while any other owner is reached through the
    // object's primitive group. With neither, the handle is null and RefreshManifolds returns at
    // once.
    PSBroadPhaseHandle* handle = body == object.physicBody       ? object.physicBody->GetBroadPhaseHandle()
                                 : object.physicPrims != nullptr ? object.physicPrims->GetBroadPhaseHandle()
                                                                 : nullptr;
    RefreshManifolds(handle, local, body->mpColModel != nullptr ? body->mpColModel->GetPrim(local) : nullptr);
}

// Marks the body that really owns the primitive, which need not be the object's own one. The mark
// makes PreparedBody recompute that data before a cache query, if the body is the object's own.
void MarkPrimBody(GOGameObj& object, unsigned int prim)
{
    if (PSRigidBody* body = PSRequestUtils::GetColPrimPhys(&object, prim))
        body->muiPhysicFlags |= PSRigidBody::kPhysicPrimsOutOfDate;
}

void ColPrimFlagsAdd(GameObjHandle handle, GetObjParams* params, unsigned int prim, unsigned int flags)
{
    // Returning false keeps the walk going, so the flags reach all the designated objects and not
    // just the first.
    GLWalkObjects(handle, params, [prim, flags](GOGameObj& object) {
        PSRequestUtils::AddPrimFlags(&object, prim, flags);
        return false;
    });
}

void ColPrimFlagsRemove(GameObjHandle handle, GetObjParams* params, unsigned int prim, unsigned int flags)
{
    GLWalkObjects(handle, params, [prim, flags](GOGameObj& object) {
        // The contacts are refreshed only when the removal reports success, and after the flags
        // have changed, so the refresh works with the new state.
        if (PSRequestUtils::RemovePrimFlags(&object, prim, flags))
            RefreshOwnManifolds(object, prim);
        return false;
    });
}

void ColPrimFlagsAddToAllPrimitives(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLWalkObjects(handle, params, [flags](GOGameObj& object) {
        PSRequestUtils::AddPrimFlagsAllPrimitives(&object, flags);
        return false;
    });
}

void ColPrimFlagsRemoveFromAllPrimitives(GameObjHandle handle, GetObjParams* params, unsigned int flags)
{
    GLWalkObjects(handle, params, [flags](GOGameObj& object) {
        PSRequestUtils::RemovePrimFlagsAllPrimitives(&object, flags);
        return false;
    });
}

// What follows a change of a filter word.
enum FilterFollowUp {
    // The follow-up is a template argument of EditFilter; the slot table at the end of the file
    // chooses one for each filter word and direction.
    kNothingElse,
    // The body of the primitive is marked when the word changed.
    kMarkIfChanged,
    // ... and, for a primitive of the own body, its contacts are refreshed.
    kMarkAndRefreshOwnIfChanged,
    // The owner body's contacts are refreshed, changed or not.
    kRefreshOwner,
    // Marks only on a change but refreshes in any case, so repeating the same edit still refreshes
    // the owner's contacts.
    kMarkIfChangedRefreshOwner,
};

// Edits one filter word on the designated objects and then does what kFollowUp asks. The word, the
// direction and the follow-up are fixed at compile time, so each combination becomes a separate
// function with the plain slot signature.
template <uint32_t PSObjColPrim::*Word, bool kAdd, FilterFollowUp kFollowUp>
void EditFilter(GameObjHandle handle, GetObjParams* params, unsigned int prim, unsigned int flags)
{
    GLWalkObjects(handle, params, [prim, flags](GOGameObj& object) {
        PSObjColPrim* found = PSRequestUtils::GetColPrim(&object, prim);
        if (found == nullptr)
            return false;
        // The old value is kept to detect a real change. From 0x5 with flags 0x6, adding gives 0x7
        // and removing gives 0x1; adding 0x4 to 0x5 changes nothing, so no mark is set.
        const uint32_t before = found->*Word;
        found->*Word = kAdd ? before | flags : before & ~flags;
        const bool changed = found->*Word != before;
        if (changed && kFollowUp != kNothingElse && kFollowUp != kRefreshOwner)
            MarkPrimBody(object, prim);
        // The index is passed on as an index of the own body, which holds only when the owner is
        // that body. Primitives owned by another body are therefore left out of this refresh.
        if (changed && kFollowUp == kMarkAndRefreshOwnIfChanged &&
            PSRequestUtils::GetColPrimPhys(&object, prim) == object.physicBody)
            RefreshOwnManifolds(object, prim);
        // Runs last, when the word is written and the body marked, and does not look at changed.
        if (kFollowUp == kRefreshOwner || kFollowUp == kMarkIfChangedRefreshOwner)
            RefreshOwnerManifolds(object, prim);
        return false;
    });
}

using Prim = PSObjColPrim;

} // namespace

// Fills the primitive and material part of the shared function table. The functions have internal
// linkage, so other code reaches them through these pointers, and each signature must match its
// slot because nothing is cast.
void GLAPIPhysic::InitPrimitiveSlots()
{
    mAPI.ColMaterialAddFlags = &ColMaterialAddFlags;
    mAPI.ColMaterialRemoveFlags = &ColMaterialRemoveFlags;
    mAPI.ColMaterialSetParams = &ColMaterialSetParams;
    mAPI.ColMaterialGetParams = &ColMaterialGetParams;
    mAPI.ColMaterialFindIndexFromCRC = &ColMaterialFindIndexFromCRC;
    mAPI.ColMaterialAddCollisionFlags = &ColMaterialAddCollisionFlags;
    mAPI.ColMaterialRemoveCollisionFlags = &ColMaterialRemoveCollisionFlags;
    mAPI.ColMaterialGetCollisionFlags = &ColMaterialGetCollisionFlags;

    mAPI.ColPrimGetFlags = &GetPrimWord<&Prim::primFlags>;
    mAPI.ColPrimGetNb = &ColPrimGetNb;
    mAPI.ColPrimGetDim = &ColPrimGetDim;
    mAPI.ColPrimGetWorldPos = &ColPrimGetWorldPos;
    mAPI.ColPrimFlagsAdd = &ColPrimFlagsAdd;
    mAPI.ColPrimFlagsRemove = &ColPrimFlagsRemove;
    mAPI.ColPrimCollisionFlagsObjGet = &GetPrimWord<&Prim::collisionMask>;
    mAPI.ColPrimDisableCollisionFlagsGet = &GetPrimWord<&Prim::groupMask>;
    mAPI.ColPrimNoCRFlagsObjGet = &GetPrimWord<&Prim::noResponseMask>;
    mAPI.ColPrimCollisionFlagsObjAdd = &EditFilter<&Prim::collisionMask, true, kMarkIfChanged>;
    // Adding and removing are deliberately not symmetric in this table: adding to groupMask
    // refreshes the owner's contacts, while removing from it has no follow-up. Check both
    // directions when a follow-up is changed.
    mAPI.ColPrimDisableCollisionFlagsAdd = &EditFilter<&Prim::groupMask, true, kRefreshOwner>;
    mAPI.ColPrimNoCRFlagsObjAdd = &EditFilter<&Prim::noResponseMask, true, kMarkAndRefreshOwnIfChanged>;
    mAPI.ColPrimCollisionFlagsObjRemove = &EditFilter<&Prim::collisionMask, false, kMarkIfChangedRefreshOwner>;
    mAPI.ColPrimDisableCollisionFlagsRemove = &EditFilter<&Prim::groupMask, false, kNothingElse>;
    mAPI.ColPrimNoCRFlagsObjRemove = &EditFilter<&Prim::noResponseMask, false, kMarkIfChanged>;
    mAPI.ColPrimFlagsAddToAllPrimitives = &ColPrimFlagsAddToAllPrimitives;
    mAPI.ColPrimFlagsRemoveFromAllPrimitives = &ColPrimFlagsRemoveFromAllPrimitives;
    // The environment filters use the same two templates as the object filters, only with typeMask
    // and envNoResponseMask as the word.
    mAPI.ColPrimCollisionFlagsEnvGet = &GetPrimWord<&Prim::typeMask>;
    mAPI.ColPrimNoCRFlagsEnvGet = &GetPrimWord<&Prim::envNoResponseMask>;
    mAPI.ColPrimCollisionFlagsEnvAdd = &EditFilter<&Prim::typeMask, true, kMarkIfChanged>;
    mAPI.ColPrimNoCRFlagsEnvAdd = &EditFilter<&Prim::envNoResponseMask, true, kMarkAndRefreshOwnIfChanged>;
    mAPI.ColPrimCollisionFlagsEnvRemove = &EditFilter<&Prim::typeMask, false, kMarkIfChangedRefreshOwner>;
    mAPI.ColPrimNoCRFlagsEnvRemove = &EditFilter<&Prim::envNoResponseMask, false, kMarkIfChanged>;
    mAPI.ColPrimGetParentBoneID = &ColPrimGetParentBoneID;
    mAPI.ColPrimGetLocalPosWithParentBone = &ColPrimGetLocalPosWithParentBone;
    mAPI.ColPrimAddExtraRadiusToCacheBSphere = &ColPrimAddExtraRadiusToCacheBSphere;
    mAPI.ColPrimGetShape = &ColPrimGetShape;
    mAPI.GetKeyColPrimID = &GetKeyColPrimID;
    mAPI.SetKeyColPrimID = &SetKeyColPrimID;
    mAPI.ColPrimFindIndexFromCRC = &ColPrimFindIndexFromCRC;
    mAPI.ColPrimGetTransform = &ColPrimGetTransform;
    mAPI.ColPrimSurfaceTypeGet = &ColPrimSurfaceTypeGet;
    mAPI.ColPrimCalculateTransform = &ColPrimCalculateTransform;
}
