/*
 * Implements the object part of the 3D-object API: free functions that turn a designation, a
 * handle with its GetObjParams, into work on game objects, plus the binding of those functions to
 * the table's slots. Setters walk the designated objects through GLForEach3dObj. Simple getters
 * take the first object and answer a fallback when there is none, while geometry and hierarchy
 * getters walk on until an object has what is asked for. Resource arguments are wrapped in a
 * GLHeldResource for the length of the call. InitAPI has to run before the slots are used.
 */
#include "Engine/GameLogic/GLAPI3dObj.h"

#include <bit>
#include <cfloat>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/SubModelInfo.h"

API3dObj* gpAPI3dObj = nullptr;

namespace {

// Serves both as the stored value for no distance limit and as the answer when there is no object
// to ask, so a caller cannot tell the two apart.
constexpr float kFar = FLT_MAX;
// The handle whose query's cached object a child walk starts over from.
constexpr GameObjHandle kNextQueryResult = GOGameObjMgrBC::kHandleQueryNextAfterCurrent;
// 3D flags only this family sets.
constexpr uint32_t kFlags3dRenderHeat = 0x100;
// The bit has the opposite sense of its setter: set means transitions are off, so an object with
// cleared flags has them on.
constexpr uint32_t kFlags3dNoLodTransition = 0x200;
constexpr uint32_t kFlags3dFaceCamera = GO3dObjImp::kObjFlagFaceCamera;
// GetInstanceType.
constexpr uint32_t kInstance = 0, kInstanceSource = 1, kNotInstanced = 2;
// The render cameras whose seen-by bits exist.
constexpr unsigned kMaskBits = 32;
// Screens whose cameras IsVisibleInCam accepts.
constexpr unsigned kRenderedScreens = 2;

// A child hangs from the bone's world matrix; a bone the parent's hierarchy
// does not have, or a child that would close a cycle, is left alone.
void AttachToBone(GOGameObj& parent, GOGameObj& child, unsigned int bone)
{
    const GO3dObjBC* model = GO3dObjBC::Of(&parent);
    BUMatrix boneMatrix;
    // GetBoneWorldMat only serves as the test that the bone exists; the matrix it fills is not
    // used further. The ancestor test keeps the parent chain free of loops, for instance when A
    // already hangs from B and B is to be attached to A.
    if (!model || !model->GetBoneWorldMat(bone, boneMatrix) || parent.IsSelfOrAncestor(&child))
        return;
    // Attaching again to the same bone is a no-op, so a script may repeat the call each frame
    // without redoing the link.
    if (child.parent == &parent && child.parentBone == bone)
        return;
    // The child leaves its old parent before joining the new one. A move to another bone of the
    // same parent skips this step.
    if (child.parent && child.parent != &parent)
        child.LeaveParent(false);
    // The link data is set before AddGOChild and UpdateFrame, so both already work with the new
    // bone.
    child.parentMatrix = nullptr;
    child.parentBone = static_cast<uint8_t>(bone);
    parent.AddGOChild(&child);
    // The frame is refreshed at once, before the sound position, so the child does not keep its
    // old place until its next update.
    child.UpdateFrame();
    child.Update2SoundPos(false);
}

// Reads one value from the first designated object. R is deduced from the fallback, so the literal
// must have the value's type: 0u for a uint32_t, 1.0f for a float.
template <class Get, class R>
R FirstOr(GameObjHandle handle, GetObjParams* params, R none, Get get)
{
    GO3dObj* object = GLFirst3dObj(handle, params);
    return object != nullptr ? get(*object) : none;
}

void SetFlags3d(GameObjHandle handle, GetObjParams* params, uint32_t bits, bool on)
{
    // Changes just the given bits on each designated object and leaves the other 3D flags as they
    // were.
    GLForEach3dObj(handle, params, [bits, on](GO3dObj& object) { GLSetBits(object.flags3d, bits, on); });
}

bool GetFlags3d(GameObjHandle handle, GetObjParams* params, uint32_t bits)
{
    return FirstOr(handle, params, false, [bits](GO3dObj& object) { return (object.flags3d & bits) != 0; });
}

// The object's clip entry, when it has one and is shown.
const GRClipEntrySphereObj* ShownEntry(const GO3dObj* object)
{
    // Null covers three cases at once: no object, an object that is not shown, and one without a
    // clip entry. The visibility and distance queries below treat them alike.
    return object != nullptr && GLIsShown(*object) ? object->clipSphere.GetEntry() : nullptr;
}

bool IsVisible(GameObjHandle handle, GetObjParams* params)
{
    const GRClipEntrySphereObj* entry = ShownEntry(GLFirst3dObj(handle, params));
    if (entry == nullptr || gpCameraMgrPtr == nullptr)
        return false;
    // Both masks use one bit per render camera. An entry seen by cameras 0 and 3 has 0x9, and a
    // main camera mask of 0x8 gives true.
    return (entry->muiVisibleCamMask & gpCameraMgrPtr->GetMainCamVisibilityMask()) != 0;
}

void SetFaceCamera(GameObjHandle handle, GetObjParams* params, bool on)
{
    SetFlags3d(handle, params, kFlags3dFaceCamera, on);
}

uint32_t GetLightEffectMask(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, 0u, [](GO3dObj& object) { return object.lightEffectMask; });
}

void AddLightEffectMask(GameObjHandle handle, GetObjParams* params, uint32_t bits)
{
    GLForEach3dObj(handle, params, [bits](GO3dObj& object) { object.lightEffectMask |= bits; });
}

void RemoveLightEffectMask(GameObjHandle handle, GetObjParams* params, uint32_t bits)
{
    GLForEach3dObj(handle, params, [bits](GO3dObj& object) { object.lightEffectMask &= ~bits; });
}

// Motion trails have no clip entry of their own here.
void SetRenderCamMask(GameObjHandle handle, GetObjParams* params, uint32_t mask)
{
    GLForEach3dObj(handle, params, [mask](GO3dObj& object) { GLSetRenderCamMask(object.clipSphere, mask); });
}

uint32_t GetRenderCamMask(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, 0u, [](GO3dObj& object) { return object.clipSphere.muiRenderCamMask; });
}

// Sets the clip distance, with 0 meaning no limit. A fade distance equal to the old clip distance
// counts as tied to it and moves along: with both at 50, a new clip distance of 80 makes both 80,
// while a fade distance of 30 stays 30.
void ApplyClipDistance(GO3dObj& object, float distance)
{
    const float clip = distance == 0.0f ? kFar : distance;
    if (object.fadeDistance == object.clipDistance)
        object.fadeDistance = clip;
    object.clipDistance = clip;
}

void ApplyFadeDistance(GO3dObj& object, float distance)
{
    // A fade distance of 0 copies the current clip distance, which ties the two together for later
    // calls of ApplyClipDistance.
    object.fadeDistance = distance == 0.0f ? object.clipDistance : distance;
}

void SetClipDistance(GameObjHandle handle, GetObjParams* params, float distance)
{
    GLForEach3dObj(handle, params, [distance](GO3dObj& object) { ApplyClipDistance(object, distance); });
}

void SetFadeDistance(GameObjHandle handle, GetObjParams* params, float distance)
{
    GLForEach3dObj(handle, params, [distance](GO3dObj& object) { ApplyFadeDistance(object, distance); });
}

void SetFadeAndClipDistance(GameObjHandle handle, GetObjParams* params, float fade, float clip)
{
    GLForEach3dObj(handle, params, [fade, clip](GO3dObj& object) {
        // With a stored clip distance of 50, a call with fade 0 and clip 80 first makes the fade
        // distance 50; the next line finds the two equal and moves both to 80.
        ApplyFadeDistance(object, fade);
        ApplyClipDistance(object, clip);
    });
}

float GetClipDistance(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, kFar, [](GO3dObj& object) { return object.clipDistance; });
}

float GetFadeDistance(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, kFar, [](GO3dObj& object) { return object.fadeDistance; });
}

void SetObjectOpacity(GameObjHandle handle, GetObjParams* params, float value)
{
    // Clamped once, ahead of the walk, so each designated object receives the same value.
    const float opacity = GLClampUnit(value);
    GLForEach3dObj(handle, params, [opacity](GO3dObj& object) { object.opacity = opacity; });
}

float GetObjectOpacity(GameObjHandle handle, GetObjParams* params)
{
    // A missing object reads as fully opaque.
    return FirstOr(handle, params, 1.0f, [](GO3dObj& object) { return object.opacity; });
}

float GetCamDistance(GameObjHandle handle, GetObjParams* params)
{
    const GRClipEntrySphereObj* entry = ShownEntry(GLFirst3dObj(handle, params));
    // The distance comes from the clip entry and is not computed here, so a hidden object reads as
    // infinitely far whatever its position.
    return entry != nullptr ? entry->mfNearestDistance : kFar;
}

float GetVisibleCamDistance(GameObjHandle handle, GetObjParams* params)
{
    const GRClipEntrySphereObj* entry = ShownEntry(GLFirst3dObj(handle, params));
    return entry != nullptr ? entry->mfNearestVisibleDistance : kFar;
}

// One of the two screens' cameras, its render camera, and that camera's
// bit in the entry's seen-by bits.
bool IsVisibleInCam(GameObjHandle handle, GetObjParams* params, GameObjHandle camera, GetObjParams* cameraParams)
{
    const GRClipEntrySphereObj* entry = ShownEntry(GLFirst3dObj(handle, params));
    const GOCamera* game = GLFirstObjectOf<GOCamera>(camera, cameraParams, GAMEOBJ_CAMERA);
    if (entry == nullptr || game == nullptr || gpCameraMgrPtr == nullptr)
        return false;
    bool rendered = false;
    // The camera must belong to one of the first kRenderedScreens screens; other game cameras are
    // answered with false before a render camera is looked up.
    for (unsigned screen = 0; screen < kRenderedScreens; ++screen)
        rendered = rendered || gpCameraMgrPtr->GetScreenGameCamera(screen) == game;
    const GRCameraBC* render = rendered ? gpCameraMgrPtr->FindGRCamera(game, CAMERA_ANY) : nullptr;
    // The index becomes a shift count below, and shifting a 32-bit value by a negative amount or
    // by 32 or more is undefined. An index of 3 is fine and tests bit 0x8.
    if (render == nullptr || render->miRenderIndex < 0 || unsigned(render->miRenderIndex) >= kMaskBits)
        return false;
    return (entry->muiVisibleCamMask & (1u << render->miRenderIndex)) != 0;
}

void SetObjectLightGridEnable(GameObjHandle handle, GetObjParams* params, bool on)
{
    SetFlags3d(handle, params, GO3dObjBC::kFlags3dLightGrid, on);
}

bool GetObjectLightGridEnable(GameObjHandle handle, GetObjParams* params)
{
    return GetFlags3d(handle, params, GO3dObjBC::kFlags3dLightGrid);
}

void SetRenderHeat(GameObjHandle handle, GetObjParams* params, bool on)
{
    SetFlags3d(handle, params, kFlags3dRenderHeat, on);
}

bool GetRenderHeat(GameObjHandle handle, GetObjParams* params)
{
    return GetFlags3d(handle, params, kFlags3dRenderHeat);
}

// Rows (b, 0), (a, 0), (0, 0, 1, 0), (c, 1), inverted once for every object.
void SetScreenSpaceUVTransform(GameObjHandle handle, GetObjParams* params, const BUVector3& a, const BUVector3& b,
                               const BUVector3& c)
{
    BUMatrix rows;
    // Row 2 is not written afterwards, so its (0, 0, 1, 0) comes from the identity set here.
    rows.SetIdentity();
    // The parameters go in crosswise: b fills row 0 and a fills row 1.
    rows.SetRow(0, b);
    rows.SetRow(1, a);
    rows.SetRow(3, c);
    BUMatrix inverse;
    rows.Invert(inverse);
    GLForEach3dObj(handle, params, [&inverse](GO3dObj& object) { object.SetScreenspaceUVTransform(inverse); });
}

bool GetCamVelocityMaskObj(GameObjHandle, GetObjParams*)
{
    return false;
}

void SetObjectCascadeShadowEnableOverride(GameObjHandle handle, GetObjParams* params, bool on)
{
    if (gpClippingMgrPtr == nullptr)
        return;
    GRClipTree& tree = gpClippingMgrPtr->GetClipTree();
    // The override is recorded in the clip tree under the object's handle, not in its 3D flags,
    // which is why the call needs the clipping manager.
    GLForEach3dObj(handle, params, [&tree, on](GO3dObj& object) {
        if (on)
            tree.AddObjShadowCascadeOverride(object.GetHandle());
        else
            tree.RemoveObjShadowCascadeOverride(object.GetHandle());
    });
}

// Geometry. A handle that names a resource but finds none ends the call; a
// resource of another kind counts as none.

RZGeometry* SlotGeometry(const GO3dObj& object, uint32_t slot)
{
    const GO3dObjSourceInfo* info = object.sourceInfo;
    // The slot is checked against geomCount before the array is read. The result can still be null
    // for a slot inside the range whose geometry is empty.
    return info != nullptr && slot < info->geomCount ? info->geomInfos[slot].geometry : nullptr;
}

// The first designated object with a geometry in the slot.
template <class Get, class R>
R FirstGeometry(GameObjHandle handle, GetObjParams* params, uint32_t slot, R none, Get get)
{
    R result = none;
    if (gpGameObjMgrPtr == nullptr)
        return result;
    // The previous object is the cursor of the walk: null asks for the first match, and passing
    // the last one found asks for the next.
    for (GOGameObj* object = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_3DOBJ, false); object;
         object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_3DOBJ, false)) {
        if (RZGeometry* geometry = SlotGeometry(*static_cast<GO3dObj*>(object), slot))
            return get(*geometry);
    }
    return result;
}

void SetGeometryByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot, ResourceHandle geometry)
{
    const GLHeldResource held(geometry, CM_RESOURCE_GEOMETRY);
    // Stops a handle that should name a geometry but does not, so the objects keep what they have.
    // An empty handle is not unresolved and goes on to the walk.
    if (held.Unresolved())
        return;
    RZGeometry* model = held.As<RZGeometry>();
    GLForEach3dObj(handle, params, [model, slot](GO3dObj& object) {
        // kKeepHierarchy asks for the geometry to be replaced in this slot without giving up the
        // object's current hierarchy.
        object.AllocateGeometryHierarchy(model, GO3dObj::kKeepHierarchy, slot);
    });
}

void SetGeometry(GameObjHandle handle, GetObjParams* params, ResourceHandle geometry)
{
    SetGeometryByGeom(handle, params, 0, geometry);
}

ResourceHandle GeometryGetByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot)
{
    return FirstGeometry(handle, params, slot, kNoResourceHandle,
                         [](RZGeometry& geometry) { return geometry.GetHandle(); });
}

ResourceHandle GeometryGet(GameObjHandle handle, GetObjParams* params)
{
    return GeometryGetByGeom(handle, params, 0);
}

ResourceHandle HierarchyGet(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return kNoResourceHandle;
    for (GOGameObj* object = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_3DOBJ, false); object;
         object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_3DOBJ, false)) {
        const GO3dObjSourceInfo* info = static_cast<GO3dObj*>(object)->sourceInfo;
        // Objects without source info or hierarchy are passed over, so the answer may come from a
        // later object than the one other getters read.
        if (info != nullptr && info->hierarchy != nullptr)
            return info->hierarchy->GetHandle();
    }
    return kNoResourceHandle;
}

uint32_t GetNbLODsByGeom(GameObjHandle handle, GetObjParams* params, uint32_t slot)
{
    return FirstGeometry(handle, params, slot, 0u, [](RZGeometry& geometry) { return geometry.GetLODCount(); });
}

uint32_t GetNbLODs(GameObjHandle handle, GetObjParams* params)
{
    return GetNbLODsByGeom(handle, params, 0);
}

void HierarchyReset(GameObjHandle handle, GetObjParams* params, bool clearPose)
{
    GLForEach3dObj(handle, params, [clearPose](GO3dObj& object) { object.ResetHierarchy(clearPose); });
}

// An instance writes into the scratch source info, so its source keeps its
// overrides.
void LODSetDistanceOverride(GameObjHandle handle, GetObjParams* params, uint32_t lod, float distance)
{
    // The index is checked once before the walk because it addresses a fixed array of
    // kLodOverrides entries in each source info.
    if (lod >= GO3dObjSourceInfo::kLodOverrides)
        return;
    GLForEach3dObj(handle, params, [lod, distance](GO3dObj& object) {
        // Goes through GetSourceInfo and not the sourceInfo member, because the call is what
        // redirects an instance to its scratch copy.
        if (GO3dObjSourceInfo* info = object.GetSourceInfo())
            info->lodDistanceOverrides[lod] = distance;
    });
}

void LODClearDistanceOverrides(GameObjHandle handle, GetObjParams* params)
{
    GLForEach3dObj(handle, params, [](GO3dObj& object) {
        if (GO3dObjSourceInfo* info = object.GetSourceInfo()) {
            // Clearing means writing the kNoLodOverride marker into each entry; 0 would be an
            // ordinary distance.
            for (float& distance : info->lodDistanceOverrides)
                distance = GO3dObjSourceInfo::kNoLodOverride;
        }
    });
}

void GeometryLODSetDistance(ResourceHandle geometry, uint32_t lod, float distance)
{
    const GLHeldResource held(geometry, CM_RESOURCE_GEOMETRY);
    // Writes to the geometry resource itself, so the change reaches all objects that use it,
    // unlike LODSetDistanceOverride, which works per object. The test of held requires a geometry
    // that was really found, and the level must be below its count: with 3 levels, 0 to 2 are
    // accepted.
    if (held && lod < held.As<RZGeometry>()->GetLODCount())
        held.As<RZGeometry>()->SetLODDistance(lod, distance);
}

void SetEnableLodTransition(GameObjHandle handle, GetObjParams* params, bool on)
{
    // Negated because the flag stands for transitions being off.
    SetFlags3d(handle, params, kFlags3dNoLodTransition, !on);
}

void GetBSphere(GameObjHandle handle, GetObjParams* params, BUVector3* centre, float* radius)
{
    // Without an object neither output is written, so a caller should fill them beforehand if it
    // reads them in any case.
    if (const GO3dObj* object = GLFirst3dObj(handle, params))
        object->GetBoundingSphere(centre, radius);
}

void SetAccurateBSphereComputation(GameObjHandle handle, GetObjParams* params, bool on)
{
    GLForEach3dObj(handle, params, [on](GO3dObj& object) { object.BSphereActivate(on); });
}

bool IsAccurateBSphereComputation(GameObjHandle handle, GetObjParams* params)
{
    return GetFlags3d(handle, params, GO3dObjBC::kFlags3dAccurateSphere);
}

bool IsStaticHierarchy(GameObjHandle handle, GetObjParams* params)
{
    return GetFlags3d(handle, params, GO3dObjBC::kFlags3dStaticHierarchy);
}

uint32_t GetNbSubModel(ResourceHandle geometry)
{
    const GLHeldResource held(geometry, CM_RESOURCE_GEOMETRY);
    return held ? held.As<RZGeometry>()->GetSubModelCount() : 0;
}

// The whole record for a caller of the current size; the older, shorter
// record keeps its first eight bytes and gets no flag word.
bool GetSubModelInfo(ResourceHandle geometry, uint32_t index, SubModelInfo& out)
{
    const GLHeldResource held(geometry, CM_RESOURCE_GEOMETRY);
    // This points into the geometry's own data, so held must stay alive until the copy below is
    // finished.
    const SubModelInfo* stored = held ? held.As<RZGeometry>()->GetSubModelInfo(index) : nullptr;
    if (stored == nullptr)
        return false;
    // muiSize is an input here: the caller has to set it before the call, as it decides how much
    // of the record may be written.
    if (out.muiSize == SubModelInfo::kSize) {
        out = *stored;
        return true;
    }
    // Fields are copied one by one because the shorter record ends before the full one does; a
    // whole assignment would write past the caller's memory.
    for (unsigned row = 0; row < 4; ++row)
        out.maVectors[row] = stored->maVectors[row];
    out.muiGeometryCRC = stored->muiGeometryCRC;
    out.mauiWords[0] = stored->mauiWords[0];
    out.mauiWords[1] = stored->mauiWords[1];
    return true;
}

uint32_t GetGeomCount(GameObjHandle, GetObjParams*)
{
    return 1;
}

uint32_t AddAuxGeometry(GameObjHandle handle, GetObjParams* params, ResourceHandle geometry)
{
    const GLHeldResource held(geometry, CM_RESOURCE_GEOMETRY);
    // Tested before the object is looked up, so an unresolved geometry gives kNoIndex without
    // touching anything.
    if (held.Unresolved())
        return GLAPI3dObj::kNoIndex;
    GO3dObj* object = GLFirst3dObj(handle, params);
    return object != nullptr ? uint32_t(object->AddAuxGeometry(held.As<RZGeometry>())) : GLAPI3dObj::kNoIndex;
}

bool RemoveAuxGeometry(GameObjHandle handle, GetObjParams* params, uint32_t slot)
{
    GO3dObj* object = GLFirst3dObj(handle, params);
    return object != nullptr && object->RemoveAuxGeometry(slot);
}

// Instancing.

void InstanceUninstanciate(GameObjHandle handle, GetObjParams* params)
{
    GLForEach3dObj(handle, params, [](GO3dObj& object) { object.Uninstanciate(); });
}

uint32_t InstanciateFrom(GameObjHandle handle, GetObjParams* params, GameObjHandle source, GetObjParams* sourceParams)
{
    // The source is looked up once, before the targets are walked, and without one the targets
    // stay as they are.
    GO3dObj* from = GLFirst3dObj(source, sourceParams);
    if (from == nullptr)
        return 0;
    GLForEach3dObj(handle, params, [from](GO3dObj& object) {
        // The target designation may include the source, for example when both name the same
        // group; an object must not become an instance of itself.
        if (&object != from)
            object.InstanciateFrom(from);
    });
    // The result is 0 on both paths, so it does not tell whether anything was instanced.
    return 0;
}

uint32_t GetInstanceType(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, kNotInstanced, [](GO3dObj& object) {
        // The instance bit is tested first, so an object carrying both bits is reported as an
        // instance.
        if (object.flags3d & GO3dObjBC::kFlags3dInstance)
            return kInstance;
        return (object.flags3d & GO3dObjBC::kFlags3dInstanceSource) ? kInstanceSource : kNotInstanced;
    });
}

// Bones.

// Zeros for every output when the object or the bone is missing.
void BoneGetLocalPos(GameObjHandle handle, GetObjParams* params, uint32_t bone, BUVector3* x, BUVector3* y,
                     BUVector3* z, BUVector3* position)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    BUMatrix frame;
    // frame is only read when this is true; a missing bone gives zero vectors, even for the axes.
    const bool found = object != nullptr && object->GetBoneLocalMat(bone, frame);
    BUVector3* outputs[4] = {x, y, z, position};
    for (int row = 0; row < 4; ++row) {
        // Each output is optional: a caller that wants just the position, row 3, passes null for
        // the three axes.
        if (outputs[row] != nullptr)
            *outputs[row] = found ? frame.GetRow(row) : BUVector3(0.0f, 0.0f, 0.0f);
    }
}

void BoneSetLocalPos(GameObjHandle handle, GetObjParams* params, uint32_t bone, const BUVector3* up,
                     const BUVector3* at, const BUVector3* position)
{
    GLForEach3dObj(handle, params, [=](GO3dObj& object) { object.BoneSetLocalPos(bone, up, at, position); });
}

uint32_t BoneGetNb(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, 0u, [](GO3dObj& object) { return object.GetBoneCount(); });
}

// The parent frame's index in the frame array; a bone past the count, a
// root, or a parent outside the array answers 255.
uint32_t BoneGetParent(GameObjHandle handle, GetObjParams* params, uint32_t bone)
{
    const GO3dObj* object = GLFirst3dObj(handle, params);
    // A missing object gives a count of 0. The bone test below is then true for each bone and
    // returns before object is dereferenced.
    const unsigned count = object != nullptr ? object->GetBoneCount() : 0;
    if (bone >= count || object->sourceInfo->frames == nullptr)
        return GLAPI3dObj::kNoBone;
    const BUFrame* frames = object->sourceInfo->frames;
    const BUFrame* parent = frames[bone].mpParent;
    // A root's null parent fails this test too, so it needs no separate case. The upper bound is
    // exclusive: with 20 bones, frames + 19 is the last parent accepted.
    if (parent < frames || parent >= frames + count)
        return GLAPI3dObj::kNoBone;
    // The distance between the pointers is the index: a parent at frames + 2 answers 2.
    return uint32_t(parent - frames);
}

void BeginMultiBoneUpdate(GameObjHandle handle, GetObjParams* params)
{
    GLForEach3dObj(handle, params, [](GO3dObj& object) { object.BeginMultiBoneUpdate(); });
}

void EndMultiBoneUpdate(GameObjHandle handle, GetObjParams* params)
{
    GLForEach3dObj(handle, params, [](GO3dObj& object) { object.EndMultiBoneUpdate(); });
}

uint32_t FindConstraintGroupIndexFromCRC(GameObjHandle handle, GetObjParams* params, uint32_t crc)
{
    return FirstOr(handle, params, GLAPI3dObj::kNoIndex,
                   [crc](GO3dObj& object) { return uint32_t(object.FindConstraintGroupIDFromCRC(crc)); });
}

// Motion trails.

uint32_t FindMotionTrailIndexFromCRC(GameObjHandle handle, GetObjParams* params, uint32_t crc)
{
    // Refused early so that the value for no name cannot match a trail whose resource has no name.
    if (crc == kBUCRCNoName)
        return GLAPI3dObj::kNoIndex;
    GO3dObj* object = GLFirst3dObj(handle, params);
    const unsigned count = object != nullptr ? object->GetMotionTrailCount() : 0;
    for (unsigned i = 0; i < count; ++i) {
        const GRMotionTrail* trail = object->GetMotionTrail(i);
        // GetRes adds a reference that has to be given back, which the Release below does on both
        // outcomes of the comparison.
        RZResource* resource = trail != nullptr ? RZResourceMgrBC::GetRes(trail->GetResourceHandle(), false) : nullptr;
        // A trail without a loaded resource is skipped but still counted, so the index returned is
        // the trail's place in the object, as the other trail functions expect it.
        if (resource == nullptr)
            continue;
        // The name is compared before Release, since the resource may be gone once the reference
        // is given back.
        const bool named = resource->GetNameCRC() == crc;
        resource->Release();
        if (named)
            return i;
    }
    return GLAPI3dObj::kNoIndex;
}

uint32_t MotionTrailGetCount(GameObjHandle handle, GetObjParams* params)
{
    return FirstOr(handle, params, 0u, [](GO3dObj& object) { return object.GetMotionTrailCount(); });
}

void MotionTrailSetEnable(GameObjHandle handle, GetObjParams* params, bool on, uint32_t trail)
{
    GLForEach3dObj(handle, params, [on, trail](GO3dObj& object) { object.SetTrailEnable(on, trail); });
}

void MotionTrailSetPause(GameObjHandle handle, GetObjParams* params, bool on, uint32_t trail)
{
    GLForEach3dObj(handle, params, [on, trail](GO3dObj& object) { object.SetTrailPause(on, trail); });
}

void MotionTrailSetFollowAnimation(GameObjHandle handle, GetObjParams* params, bool on, uint32_t trail)
{
    GLForEach3dObj(handle, params, [on, trail](GO3dObj& object) { object.SetTrailFollowAnim(on, trail); });
}

void MotionTrailSetTimeScale(GameObjHandle handle, GetObjParams* params, float scale)
{
    GLForEach3dObj(handle, params, [scale](GO3dObj& object) { object.SetMotionTrailTimeScale(scale); });
}

float MotionTrailGetTimeScale(GameObjHandle handle, GetObjParams* params)
{
    // A missing object reads as scale 0, which looks the same as trails that were stopped by a
    // scale of 0.
    return FirstOr(handle, params, 0.0f, [](GO3dObj& object) { return object.GetMotionTrailTimeScale(); });
}

// Wraps the void class member in a function that returns a value, as the slot's type asks for. The
// 0 does not tell whether a child was attached.
uint32_t AddChildSlot(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child, GetObjParams* childParams,
                      uint32_t bone)
{
    GLAPI3dObj::AddChild(parent, parentParams, child, childParams, bone);
    return 0;
}

} // namespace

// The slots are split into four groups by subject; each group's function assigns its own slots, so
// a new slot belongs in the group that matches it.
void GLAPI3dObj::InitAPI()
{
    InitObjectSlots();
    InitShadowSlots();
    InitMaterialSlots();
    InitCopySlots();
}

void GLAPI3dObj::InitObjectSlots()
{
    mAPI.AddChild = &AddChildSlot;
    mAPI.IsVisible = &IsVisible;
    mAPI.SetFaceCamera = &SetFaceCamera;
    mAPI.GetLightEffectMask = &GetLightEffectMask;
    mAPI.AddLightEffectMask = &AddLightEffectMask;
    mAPI.RemoveLightEffectMask = &RemoveLightEffectMask;
    mAPI.SetRenderCamMask = &SetRenderCamMask;
    mAPI.GetRenderCamMask = &GetRenderCamMask;
    mAPI.SetClipDistance = &SetClipDistance;
    mAPI.SetFadeDistance = &SetFadeDistance;
    mAPI.SetFadeAndClipDistance = &SetFadeAndClipDistance;
    mAPI.GetClipDistance = &GetClipDistance;
    mAPI.GetFadeDistance = &GetFadeDistance;
    mAPI.SetGeometry = &SetGeometry;
    mAPI.GeometryGet = &GeometryGet;
    mAPI.HierarchyGet = &HierarchyGet;
    mAPI.HierarchyReset = &HierarchyReset;
    mAPI.LODSetDistanceOverride = &LODSetDistanceOverride;
    mAPI.LODClearDistanceOverrides = &LODClearDistanceOverrides;
    mAPI.GeometryLODSetDistance = &GeometryLODSetDistance;
    mAPI.GetNbLODs = &GetNbLODs;
    mAPI.SetEnableLodTransition = &SetEnableLodTransition;
    // The stub's template arguments repeat the slot's return and parameter types, so it fits the
    // slot and calling it resets nothing.
    mAPI.ResetLODTransition = &GLAPINotInit<void, GameObjHandle, GetObjParams*>;
    mAPI.GetBSphere = &GetBSphere;
    mAPI.SetAccurateBSphereComputation = &SetAccurateBSphereComputation;
    mAPI.IsAccurateBSphereComputation = &IsAccurateBSphereComputation;
    mAPI.InstanceUninstanciate = &InstanceUninstanciate;
    mAPI.InstanciateFrom = &InstanciateFrom;
    mAPI.GetInstanceType = &GetInstanceType;
    mAPI.SetObjectOpacity = &SetObjectOpacity;
    mAPI.GetObjectOpacity = &GetObjectOpacity;
    mAPI.GetNbSubModel = &GetNbSubModel;
    mAPI.GetSubModelInfo = &GetSubModelInfo;
    mAPI.GetCamDistance = &GetCamDistance;
    mAPI.GetVisibleCamDistance = &GetVisibleCamDistance;
    mAPI.IsVisibleInCam = &IsVisibleInCam;
    mAPI.SetObjectLightGridEnable = &SetObjectLightGridEnable;
    mAPI.GetObjectLightGridEnable = &GetObjectLightGridEnable;
    mAPI.FindConstraintGroupIndexFromCRC = &FindConstraintGroupIndexFromCRC;
    mAPI.IsStaticHierarchy = &IsStaticHierarchy;
    mAPI.SetRenderHeat = &SetRenderHeat;
    mAPI.GetRenderHeat = &GetRenderHeat;
    mAPI.SetScreenSpaceUVTransform = &SetScreenSpaceUVTransform;
    // Class members: game code also calls these three directly.
    mAPI.FindBoneIndexFromCRC = &GLAPI3dObj::FindBoneIndexFromCRC;
    mAPI.BoneGetWorldPos = &GLAPI3dObj::BoneGetWorldPos;
    mAPI.BoneSetWorldPos = &GLAPI3dObj::BoneSetWorldPos;
    mAPI.BoneGetLocalPos = &BoneGetLocalPos;
    mAPI.BoneSetLocalPos = &BoneSetLocalPos;
    mAPI.BoneGetNb = &BoneGetNb;
    mAPI.FindMotionTrailIndexFromCRC = &FindMotionTrailIndexFromCRC;
    mAPI.MotionTrailGetCount = &MotionTrailGetCount;
    mAPI.MotionTrailSetEnable = &MotionTrailSetEnable;
    mAPI.MotionTrailSetPause = &MotionTrailSetPause;
    mAPI.MotionTrailSetFollowAnimation = &MotionTrailSetFollowAnimation;
    mAPI.MotionTrailSetTimeScale = &MotionTrailSetTimeScale;
    mAPI.MotionTrailGetTimeScale = &MotionTrailGetTimeScale;
    mAPI.BoneGetParent = &BoneGetParent;
    mAPI.BeginMultiBoneUpdate = &BeginMultiBoneUpdate;
    mAPI.EndMultiBoneUpdate = &EndMultiBoneUpdate;
    mAPI.GetGeomCount = &GetGeomCount;
    mAPI.AddAuxGeometry = &AddAuxGeometry;
    mAPI.RemoveAuxGeometry = &RemoveAuxGeometry;
    mAPI.GetCamVelocityMaskObj = &GetCamVelocityMaskObj;
    mAPI.SetObjectCascadeShadowEnableOverride = &SetObjectCascadeShadowEnableOverride;
    mAPI.SetGeometryByGeom = &SetGeometryByGeom;
    mAPI.GeometryGetByGeom = &GeometryGetByGeom;
    mAPI.GetNbLODsByGeom = &GetNbLODsByGeom;
}

unsigned int GLAPI3dObj::FindBoneIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc)
{
    // kNoBone answers three cases alike: no name given, no object found, and no bone reported by
    // the model. Test for it before using the result as an index.
    if (crc == kBUCRCNoName)
        return kNoBone;
    const GO3dObj* model = GLFirst3dObj(handle, params);
    return model != nullptr ? model->FindBoneIndexFromCRC(crc) : kNoBone;
}

void GLAPI3dObj::BoneGetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, BUVector3* right,
                                 BUVector3* up, BUVector3* at, BUVector3* position)
{
    const GO3dObj* model = GLFirst3dObj(handle, params);
    BUMatrix frame;
    // A missing object or bone gives the identity frame: unit axes and position (0, 0, 0).
    // BoneGetLocalPos differs here, as it gives zeros for the axes as well.
    if (model == nullptr || !model->GetBoneWorldMat(bone, frame))
        frame.SetIdentity();
    BUVector3* outputs[4] = {right, up, at, position};
    for (int row = 0; row < 4; ++row) {
        // Rows 0 to 3 are right, up, at and position; null outputs are skipped.
        if (outputs[row] != nullptr)
            *outputs[row] = frame.GetRow(row);
    }
}

void GLAPI3dObj::BoneSetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, const BUVector3* up,
                                 const BUVector3* at, const BUVector3* position)
{
    // Applies to each designated object, while BoneGetWorldPos reads just the first, so a value
    // read back after a group write comes from one object of the group.
    GLForEach3dObj(handle, params, [=](GO3dObj& object) { object.BoneSetWorldPos(bone, up, at, position, false); });
}

// The next-query-result handle starts its walk over from the beginning.
void GLAPI3dObj::AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                          GetObjParams* childParams, unsigned int bone)
{
    // Only the first designated parent is used, and it must be a 3D object. The children may be of
    // other types and all the designated ones are attached.
    GOGameObj* parentObject = GLFirst3dObj(parent, parentParams);
    if (!parentObject)
        return;
    // The cached object is where the walk would resume. Without the reset, children before it
    // would be left out when the same parameters were already used in a query.
    if (child == kNextQueryResult && childParams != nullptr)
        childParams->mpCached = nullptr;
    // AttachToBone checks each child by itself, so one that is refused, such as an ancestor of the
    // parent, does not stop the others from being attached.
    gpGameObjMgrPtr->ForEachObj(child, childParams, GAMEOBJ_ALL, false, [parentObject, bone](GOGameObj* object) {
        AttachToBone(*parentObject, *object, bone);
    });
}
