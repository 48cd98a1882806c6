// The passes that draw 3D objects for one camera: the visible objects
// (opaque parts drawn, transparent parts queued, instances drawn by their
// masters) and the sky domes.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/3ds/Device/GRCmdCache.h"
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

// The LOD record's part groups: opaque, fading, transparent.
constexpr unsigned kOpaqueParts = 0, kFadingParts = 1, kTransparentParts = 2;
// The pass flags 3D objects are drawn with: opaque part, a master's
// instances at a LOD other than its own, sky dome.
constexpr unsigned kObjectOpaquePass = GO3dObjImp::kPassOpaque;
constexpr unsigned kObjectInstancesPass = 0x40000 | GO3dObjImp::kPassOpaque;
constexpr unsigned kDomePass = 0x2A;
constexpr float kDomeDepth = 1.0f;
constexpr float kDefaultDepthNear = 0.0f, kDefaultDepthFar = 1.0f;

// 1 up to start, 0 from end on, linear in between.
float FadeBetween(float s, float start, float end)
{
    // Testing the end first keeps the division from seeing a zero or negative span: with start at
    // or beyond end, one of the two returns is always taken. From 10 to 20, a value of 12.5 gives
    // 0.75.
    if (s >= end)
        return 0.0f;
    if (s <= start)
        return 1.0f;
    return 1.0f - (s - start) / (end - start);
}

// The slot-0 geometry of what the object draws, when it has been handled
// since its last change and is loaded.
RZGeometry* DrawableGeometry(const GO3dObj& object)
{
    const GO3dObjSourceInfo* source = object.sourceInfo;
    if (source == nullptr || source->geomCount == 0)
        return nullptr;
    const GO3dObjGeomInfo& slot = source->geomInfos[0];
    // An object that draws its own geometry waits for the slot's pending work. An instance
    // compares the change count it last saw with the slot's: having seen 3 while the slot is at 4,
    // it isn't drawn until it catches up.
    const bool current = object.IsInstance() ? object.geomInstanceInfos != nullptr &&
                                                   object.geomInstanceInfos[0].seenChangeCount == slot.changeCount
                                             : slot.pending == 0;
    return current && slot.geometry != nullptr && slot.geometry->IsResLoadedQuick() ? slot.geometry : nullptr;
}

// One material with the flag is enough to send the object's whole entry to the second list; empty
// material slots are skipped.
bool UsesListB(const RZGeometry& geometry)
{
    for (unsigned i = 0; i < geometry.GetMaterialCount(); ++i) {
        const GRMaterial* material = geometry.GetMaterial(i);
        if (material != nullptr && (material->GetFlags() & GRMaterialImp::kFlagListB))
            return true;
    }
    return false;
}

void SetDepthMap(float nearValue, float farValue)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.depthNear, nearValue, kDirtyCommon, GRRenderState::kCommonDepthMap);
    c.Set(c.mCommon.depthFar, farValue, kDirtyCommon, GRRenderState::kCommonDepthMap);
}

} // namespace

// What the objects pass works out for one visible object.
struct GRGraphicsMgrImp::ObjectView {
    GO3dObj* object;
    RZGeometry* geometry;
    int lod;
    const RZGeomLOD* record;
};

bool GRGraphicsMgrImp::SelectObject(GO3dObj& object, float distance, const GRCamera& camera, ObjectView& view)
{
    if (object.clipDistance > 0.0f && distance > object.clipDistance)
        return false;
    if ((object.flags & GOGameObj::kActiveNotRemovedMask) != GOGameObj::kFlagsFullyActive)
        return false;
    view.geometry = DrawableGeometry(object);
    if (view.geometry == nullptr || (object.clipSphere.muiRenderCamMask & camera.muiRenderCamMask) == 0)
        return false;
    if (object.opacity == 0.0f || (object.flags3d & GO3dObjBC::kFlags3dNotDrawn))
        return false;
    view.lod = object.GetLOD(distance, 0);
    // A negative LOD means that nothing is to be drawn. It is tested before the cast to unsigned,
    // which would turn it into a huge index.
    view.record = view.lod >= 0 ? view.geometry->GetLOD(unsigned(view.lod)) : nullptr;
    if (view.record == nullptr)
        return false;
    view.object = &object;
    // Stamped only for objects that passed every test, so a rejected one keeps the LOD and frame
    // of its last selection.
    object.lastLod = uint8_t(view.lod);
    object.lastLodFrame = int32_t(muiFrameCounter);
    return true;
}

void GRGraphicsMgrImp::PushInstance(GO3dObj& instance, unsigned lod, GRCamera* camera)
{
    GO3dObjImp* master = instance.instanceSource;
    if (master == nullptr)
        return;
    // Must come before the linking: the first stamp of a pass resets the master's lists and would
    // wipe an instance already added. This also brings in masters that aren't visible themselves.
    StampMaster(*master);
    instance.UpdateFaceCamMtx(camera, lod);
    instance.instancing.nextInstance = master->instancing.lists[lod];
    master->instancing.lists[lod] = &instance;
}

void GRGraphicsMgrImp::StampMaster(GO3dObjImp& master)
{
    GO3dObjImp::Instancing& block = master.instancing;
    // A matching stamp means that the master was met earlier in this pass. Resetting it again
    // would lose its instances, and linking it again would make the chain of masters loop.
    if (block.frameStamp == muiObjectPassStamp)
        return;
    block = GO3dObjImp::Instancing{};
    // The stamp and the link are set after the reset, which would otherwise clear them.
    block.frameStamp = muiObjectPassStamp;
    block.nextMaster = mpMasters;
    mpMasters = &master;
}

void GRGraphicsMgrImp::DrawOpaquePart(const ObjectView& view, GRCamera* camera)
{
    GO3dObj& object = *view.object;
    if (object.flags3d & GO3dObjBC::kFlags3dInstance) {
        PushInstance(object, unsigned(view.lod), camera);
    } else if (object.flags3d & GO3dObjBC::kFlags3dInstanceSource) {
        StampMaster(object);
        // Recorded, not drawn: instances later in the visible list may still join, and DrawMasters
        // compares each list's LOD with this one.
        object.instancing.ownLod = view.lod;
    } else {
        GRObjectDraw::Draw(&object, unsigned(view.lod), camera, 1.0f, kObjectOpaquePass, GO3DOBJ_RENDER_NORMAL);
    }
}

// Each master draws its instances with its own opaque part; the lists are
// emptied after, so that no later pass drawing the master walks them.
void GRGraphicsMgrImp::DrawMasters(GRCamera* camera)
{
    for (GO3dObjImp* master = mpMasters; master != nullptr; master = master->instancing.nextMaster)
        for (unsigned lod = 0; lod < GO3dObjBC::kMaxLods; ++lod)
            if (master->instancing.lists[lod] != nullptr) {
                // With ownLod 1, the instances listed at LOD 1 go through the normal opaque pass
                // and those at LOD 2 through the instances pass.
                const bool own = int32_t(lod) == master->instancing.ownLod;
                GRObjectDraw::Draw(static_cast<GO3dObj*>(master), lod, camera, 1.0f,
                                   own ? kObjectOpaquePass : kObjectInstancesPass, GO3DOBJ_RENDER_NORMAL);
                master->instancing.lists[lod] = nullptr;
            }
    mpMasters = nullptr;
}

void GRGraphicsMgrImp::RenderObject(GO3dObj& object, float distance, GRCamera* camera, float widthPerDistance,
                                    GRTransparencyList* listA, GRTransparencyList* listB, float& closest)
{
    ObjectView view;
    if (!SelectObject(object, distance, *camera, view))
        return;
    const BUSphere& sphere = object.clipSphere.GetBoundingVolume();
    // Distance from the camera to the sphere's surface, zero inside it, scaled by the tangent of
    // half the field of view. A centre 12 away with radius 2 gives 10 at 90 degrees and about 5.8
    // at 60, so zooming in makes an object count as nearer.
    const float s = std::max(0.0f, (camera->mPosition - sphere.mCenter).Length() - sphere.mRadius) * widthPerDistance;
    closest = std::min(closest, s);
    // Follows the minimum as it falls; a pass in which no object is selected leaves the former
    // value.
    mfLastFrameClosest = closest;

    const bool hasFade = (object.flags3d & GO3dObjBC::kFlags3dLodFade) || view.record->mauiCounts[kFadingParts] != 0;
    float lodFade = 1.0f;
    if (hasFade) {
        const GO3dObjAdvanced* advanced = object.advanced;
        // Without advanced data both bounds are FLT_MAX, so the LOD fade stays at 1.
        lodFade = FadeBetween(s, advanced ? advanced->distances[0] : FLT_MAX, advanced ? advanced->distances[1] : FLT_MAX);
    }
    const bool lodTranslucent = hasFade && lodFade * object.opacity < 1.0f;
    const float distFade = FadeBetween(s, object.fadeDistance, object.clipDistance);
    const bool distTranslucent = distFade * object.opacity < 1.0f;

    if (view.record->mauiCounts[kTransparentParts] != 0 || distTranslucent || lodTranslucent) {
        TransSortEntry entry;
        entry.mucKind = TransSortEntry::k3dObject;
        entry.mpObject = &object;
        entry.mfKey = sphere.mCenter.Dot(camera->mWorld.GetRow(BUMatrix::kForwardRow));
        entry.mfValue1 = distFade;
        entry.mValue2.mui = uint32_t(view.lod);
        entry.mValue3.mf = lodFade;
        (UsesListB(*view.geometry) ? listB : listA)->Add(entry);
    }
    // An object can be both queued and drawn here. At opacity 1 and distFade 0.6, one without LOD
    // fade is left to its queue entry, while one whose lodFade is still 1 has its opaque part
    // drawn now as well. With distFade at 1, the opaque part is drawn even when lodFade is 0.4.
    if (view.record->mauiCounts[kOpaqueParts] == 0 || (distTranslucent && (!hasFade || lodTranslucent)))
        return;
    DrawOpaquePart(view, camera);
}

void GRGraphicsMgrImp::RenderObjects(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB)
{
    if (gpClippingMgrPtr == nullptr)
        return;
    uint32_t count = 0;
    const GRObjClipResult* visible =
        gpClippingMgrPtr->GetVisibleClippableObjs(GRCLIPOBJ_3DOBJ, camera->muiClipCamHandle, &count);
    if (count == 0)
        return;
    // Masters met in an earlier pass are reset, never walked.
    ++muiObjectPassStamp;
    mpMasters = nullptr;
    mRenderer.BeginVtxAttribMaterial();
    const float widthPerDistance = std::tan(BUMath::kHalf * camera->mfFov);
    float closest = FLT_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        GO3dObjBC* object = static_cast<GO3dObjClipSphere*>(visible[i].mpClippable)->mpObject;
        RenderObject(*static_cast<GO3dObj*>(object), visible[i].mfDistance, camera, widthPerDistance, listA, listB,
                     closest);
    }
    // Waits until the loop has gone through every visible object, as the instance lists are
    // complete only then, and stays before the closing EndVtxAttribMaterial because it draws
    // objects too.
    DrawMasters(camera);
    mRenderer.EndVtxAttribMaterial();
}

// The current logic instance's object stands for its own handle; the query
// handle has no record to be resolved by here.
GO3dObj* GRGraphicsMgrImp::DomeObject(GameObjHandle handle)
{
    if (handle == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return nullptr;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    return static_cast<GO3dObj*>(GO3dObjBC::Of(object));
}

void GRGraphicsMgrImp::RenderDomes(GRCamera* camera)
{
    const GRGraphicsMgr& manager = static_cast<const GRGraphicsMgr&>(*this);
    if (manager.GetDomeCount() == 0)
        return;
    const GOCamera* owner = camera->mpOwner;
    // Domes are drawn without fog unless the owning camera asks for it; a camera without an owner
    // counts as not asking. The same flag decides afterwards whether the camera's fog is put back.
    const bool fogOff = owner == nullptr || owner->domeFog == 0;
    if (fogOff)
        SetFog(nullptr);
    // Domes lie on the far plane.
    SetDepthMap(kDomeDepth, kDomeDepth);
    mRenderer.BeginVtxAttribMaterial();
    for (uint32_t i = 0; i < manager.GetDomeCount(); ++i) {
        // Domes don't go through SelectObject: besides being found, a dome only has to match the
        // camera mask, and it is drawn at LOD 0 whatever its distance.
        GO3dObj* dome = DomeObject(manager.GetDome(i).handle);
        if (dome != nullptr && (dome->clipSphere.muiRenderCamMask & camera->muiRenderCamMask) != 0)
            GRObjectDraw::Draw(dome, 0, camera, 1.0f, kDomePass, GO3DOBJ_RENDER_NORMAL);
    }
    mRenderer.EndVtxAttribMaterial();
    // The mapping stays in force for later draws; left at 1 and 1, it would put them on the far
    // plane too.
    SetDepthMap(kDefaultDepthNear, kDefaultDepthFar);
    if (fogOff)
        SetFog(camera);
}
