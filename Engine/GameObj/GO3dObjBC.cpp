/*
 * Drives a 3D object each frame and answers questions about its bounds, bones, LOD and loaded
 * materials. An update first lets newly loaded geometries be handled, then decides from
 * visibility, distance and accumulated time whether the animation handler advances, and passes the
 * resulting step on to the material animations. Model data is read through sourceInfo, which an
 * instance shares with its source, so the parts that advance or rebuild that data stop early for
 * instances. Bone edits write local matrices, then refresh the hierarchy and the frame, unless a
 * multi-bone update postpones both to its end.
 */
#include "Engine/GameObj/GO3dObjBC.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANUpdateInfo.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GORenderCamMask.h"
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Coming closer by more than this share of the last distance renews the delays.
constexpr float kApproachRatio = 0.75f;

// Grows a to hold b: kept when it holds b, b when b holds it, else the
// smallest sphere around both.
void MergeSpheres(BUSphere& a, const BUSphere& b)
{
    const BUVector3 towards = b.mCenter - a.mCenter;
    const float d = towards.Length();
    if (d + b.mRadius <= a.mRadius)
        return;
    if (d + a.mRadius <= b.mRadius) {
        a = b;
        return;
    }
    // Neither sphere holds the other here, so d is above 0 and the division below is defined. With
    // radii 1 and 1 and centres 4 apart, the radius becomes 3 and the centre moves (3 - 1) / 4 of
    // the way, which is 2 units.
    const float radius = (a.mRadius + b.mRadius + d) * 0.5f;
    a.mCenter += towards * ((radius - a.mRadius) / d);
    a.mRadius = radius;
}

// Y normalised, Z made perpendicular and normalised, X = Y x Z; each axis
// keeps the length its row had.
void Reorthonormalise(BUMatrix& m, const float (&lengths)[3])
{
    // Y keeps its direction and Z is bent to fit it, so Y wins when the two are not perpendicular.
    // X is wholly derived from them, and its old direction plays no part.
    BUVector3 y = m.GetRow(1);
    y.SetLength(1.0f);
    BUVector3 z = m.GetRow(2);
    z -= y * y.Dot(z);
    z.SetLength(1.0f);
    const BUVector3 x = y ^ z;
    m.SetRow(0, x * lengths[0]);
    m.SetRow(1, y * lengths[1]);
    m.SetRow(2, z * lengths[2]);
}

} // namespace

GO3dObjBC::GO3dObjBC(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_3DOBJ)
{
    clipSphere.mpObject = this;
    // Bones parented to the owner frame get their world matrices in model space because this frame
    // is the identity; the object's own world matrix is applied separately when a bone is read or
    // set in the world.
    ownerFrame.mWorld.SetIdentity();
    ownerFrame.mLocal.SetIdentity();
}

GO3dObjBC::~GO3dObjBC()
{
    delete advanced;
}

// The clip sphere is stored in world space, so it has to be computed again whenever the frame
// changes.
void GO3dObjBC::NotifyUpdateFrame()
{
    ComputeBoundingVolume();
}

GO3dObjSourceInfo* GO3dObjBC::GetSourceInfo()
{
    // An instance must not change its source through this getter, so it gets one static info
    // shared by all instances. Writes to it do not reach the model, and the pointer is null if
    // that single allocation failed.
    if (!IsInstance())
        return ownSourceInfo;
    // Never destroyed: what it holds may outlive the resource manager.
    static GO3dObjSourceInfo* sInfo = ::new (std::nothrow) GO3dObjSourceInfo;
    return sInfo;
}

unsigned GO3dObjBC::GetBoneCount() const
{
    return sourceInfo && sourceInfo->hierarchy ? sourceInfo->hierarchy->GetNodeCount() : 0;
}

ANAnimationHandler* GO3dObjBC::GetAnimHandler()
{
    GO3dObjSourceInfo* info = GetSourceInfo();
    return info ? info->animHandler : nullptr;
}

ANAnimationHandler* GO3dObjBC::GetAnimHandlerPtr() const
{
    return ownSourceInfo ? ownSourceInfo->animHandler : nullptr;
}

// Needs a sourceInfo, as there is no null check; GetAnimHandlerInstancePtr is the variant for
// objects that may have none. Both read the shared data, so an instance sees its source's handler,
// while GetAnimHandlerPtr looks only at the object's own info.
ANAnimationHandler* GO3dObjBC::GetAnimHandlerInstance() const
{
    return sourceInfo->animHandler;
}

ANAnimationHandler* GO3dObjBC::GetAnimHandlerInstancePtr() const
{
    return sourceInfo ? sourceInfo->animHandler : nullptr;
}

// ---- Per frame ----

// A cutscene driving the object gives the time step; with none this frame
// only the sound position follows.
void GO3dObjBC::Update(float dt)
{
    ComputeScreenspaceUVTransform();
    const ANAnimationHandler* handler = GetAnimHandlerInstancePtr();
    // An attached cutscene that is not playing has no resource handle, and the object then falls
    // through to the normal step.
    if (handler != nullptr && handler->mpCutSceneObject != nullptr &&
        handler->mpCutSceneObject->GetPlayingID() != kNoResourceHandle) {
        const float step = handler->mpCutSceneObject->GetDeltaT();
        if (step != 0.0f)
            UpdateObj(step);
        else if (soundEmittersHead != nullptr)
            Update2SoundPos(false);
        return;
    }
    UpdateObj(dt);
}

bool GO3dObjBC::IsVisibleToActiveCameras() const
{
    const GRClipEntrySphereObj* entry = clipSphere.GetEntry();
    return entry && (entry->muiVisibleCamMask & MainCamVisibilityMask()) != 0;
}

// A haloed object keeps animating while only its halo is in view.
bool GO3dObjBC::IsHaloSeenByActiveCameras() const
{
    const GRClipEntrySphereObj* entry = clipSphere.GetEntry();
    return entry && (entry->muiOccludedCamMask & MainCamVisibilityMask()) != 0;
}

// An object without a clip entry reads as infinitely far. DecideUpdate recognises that value and
// computes a distance instead, while UpdateAnims treats it as being past any positive limit.
float GO3dObjBC::CameraDistance() const
{
    const GRClipEntrySphereObj* entry = clipSphere.GetEntry();
    return entry ? entry->mfNearestDistance : FLT_MAX;
}

// The throttling decision of one update; forced when a cutscene plays the
// object or it follows its parent.
bool GO3dObjBC::DecideUpdate(float dt, bool& forced)
{
    GO3dObjSourceInfo& info = *sourceInfo;
    GEUpdateFrequencyData& data = info.updateFrequency;
    const ANAnimationHandler* handler = info.animHandler;
    forced = (handler && handler->mpCutSceneObject) || (flags & kFlagFollowParent);
    if (forced) {
        // A forced update replaces the accumulated time rather than adding to it, so time left
        // over from throttled frames is not played on top of this step.
        data.mfAccumulatedTime = dt;
        return true;
    }
    const bool delays = (info.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays) != 0;
    bool visible = false;
    float distance = 0.0f;
    if (delays) {
        visible = IsVisibleToActiveCameras();
        distance = CameraDistance();
        if (distance == FLT_MAX)
            ComputeClippingDistance(distance);
    }
    if (!visible && (haloFlags & kHaloShown) && !(haloFlags & kHaloBlend))
        visible = IsHaloSeenByActiveCameras();
    const int curve = visible ? 0 : 1;
    // Beyond the cut-off the frame's time is not accumulated, so the animation resumes where it
    // stopped instead of jumping ahead. Without delays, distance is still 0 here and passes any
    // cut-off that is not negative.
    if (distance > info.updateFrequencyParams.curves[curve].cutOffDistance)
        return false;
    if (!delays) {
        data.mfAccumulatedTime += dt;
        return true;
    }
    // Delays renewed on approach apply from the next frame.
    const float delay = visible ? data.mfDelayA : data.mfDelayB;
    // With a last distance of 100, coming nearer than 75 renews the delays and restarts the
    // accumulation, so a delay chosen for far away does not hold on. The kept flag blocks this
    // until the next handler update clears it.
    if (!(info.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyKept) &&
        kApproachRatio * data.mfLastDistance > distance) {
        data.mfAccumulatedTime = 0.0f;
        data.ComputeDelays(distance);
    }
    data.mfAccumulatedTime += dt;
    // The first throttled update goes through at once, so the object does not wait a whole delay
    // before its first pose.
    if (!(info.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyStarted)) {
        info.updateFrequencyFlags |= GO3dObjSourceInfo::kFrequencyStarted;
        return true;
    }
    if (data.mfTimeLimit <= data.mfAccumulatedTime)
        return true;
    // The load factor stretches the delay: a delay of 0.1 with a factor of 2 waits until 0.2 has
    // accumulated. The time limit tested above is not scaled, so it caps the wait under any load.
    const float loadFactor = gpEngineMgrPtr ? gpEngineMgrPtr->GetLoadFactor() : 1.0f;
    return delay * loadFactor <= data.mfAccumulatedTime;
}

void GO3dObjBC::UpdateObj(float dt)
{
    GOGameObj::Update(dt);
    // Slots are handled before the instance test, since instances also keep per-slot data of their
    // own, such as the cube map lists.
    static_cast<GO3dObj*>(this)->GeometriesLoaded();
    // An instance shares its model data, and advancing it here as well would move the source's
    // animations more than once per frame.
    if (IsInstance() || !sourceInfo)
        return;
    flags3d &= ~kFlags3dClearedEachUpdate;
    float step = dt;
    // Without a handler there is no throttling: update stays true and step stays dt, so material
    // animations run every frame.
    bool update = true;
    if (ANAnimationHandler* handler = sourceInfo->animHandler)
        update = UpdateHandler(*handler, dt, step);
    UpdateMaterialAnims(dt, step, update);
}

bool GO3dObjBC::UpdateHandler(ANAnimationHandler& handler, float dt, float& step)
{
    bool forced = false;
    if (!DecideUpdate(dt, forced))
        return false;
    GEUpdateFrequencyData& data = sourceInfo->updateFrequency;
    // The time must be taken before it is cleared, as it is the whole step owed since the last
    // update. Three skipped frames and this one at 0.02 each give a step of 0.08, which also goes
    // back to the caller for the material animations.
    const float accumulated = data.mfAccumulatedTime;
    data.mfAccumulatedTime = 0.0f;
    sourceInfo->updateFrequencyFlags &= ~GO3dObjSourceInfo::kFrequencyKept;
    if (sourceInfo->updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays)
        data.ComputeDelays(CameraDistance());
    step = accumulated;
    if (handler.muiFlags & ANAnimationHandler::kFlagAnimationEnabled)
        UpdateAnims(accumulated);
    return true;
}

void GO3dObjBC::UpdateMaterialAnims(float dt, float step, bool update)
{
    const bool everyFrame = (flags3d & kFlags3dMaterialAnimsEveryFrame) != 0;
    if (!update && !everyFrame)
        return;
    // Material animations that run every frame take dt even when the handler has just updated. The
    // accumulated step would count again the frames they have already played.
    const float time = everyFrame ? dt : step;
    for (unsigned slot = 0; slot < sourceInfo->geomCount; ++slot) {
        const GO3dObjGeomInfo& info = sourceInfo->geomInfos[slot];
        if (!info.materialInfos || !info.animatedMaterials || info.pending || !info.geometry)
            continue;
        RZGeometry& geometry = *info.geometry;
        const bool loaded = geometry.IsResLoadedQuick();
        for (unsigned i = 0; i < info.animatedMaterialCount; ++i) {
            const GeomMaterialInfo* material = info.materialInfos[info.animatedMaterials[i]];
            ANMaterialAnim* player = material ? material->animPlayer : nullptr;
            if (!player)
                continue;
            // The player works on the geometry's materials and can only advance while these are
            // loaded. A player still enabled on an unloaded geometry is stopped instead.
            if (loaded)
                player->Update(time, geometry.GetMaterials(), geometry.GetMaterialCount(), handle);
            else if (player->GetFlags() & ANMaterialAnim::kFlagEnabled)
                player->Stop(false, false);
        }
    }
}

// Motion trails would split a long step into sub-steps; this object has
// none, so the handler advances once by the whole step.
void GO3dObjBC::UpdateAnims(float dt)
{
    // Both early returns come after UpdateHandler has cleared the accumulated time, so the skipped
    // step is dropped and the pose later continues from where it was. The material animations
    // still receive that step.
    if ((flags3d & kFlags3dAnimateOnlyVisible) && !IsVisibleToActiveCameras())
        return;
    const float limit = sourceInfo->animDistanceLimit;
    if (limit > 0.0f && CameraDistance() > limit)
        return;
    ANAnimationHandler* handler = sourceInfo->animHandler;
    ANUpdateInfo info;
    info.mFinalize.mfFrameTime = handler->mfSpeed * dt;
    info.mFinalize.mfSubStepTime = info.mFinalize.mfFrameTime;
    handler->UpdateBegin(info);
    handler->Update(info);
    handler->UpdateEnd(info);
    flags3d |= kFlags3dPoseChanged;
}

void GO3dObjBC::UpdateChilds()
{
    for (GOGameObj* child = firstChild; child; child = child->nextSibling)
        child->UpdateFrame();
}

void GO3dObjBC::UpdateInstance()
{
    UpdateChilds();
    // The held flag is dropped only after the children have updated, so they still see it set on
    // their parent.
    flags &= ~kFlagHeld;
}

void GO3dObjBC::UpdateStatic()
{
    UpdateChilds();
    flags &= ~kFlagHeld;
}

void GO3dObjBC::AnimSetUpdateFrequencyParams(const UpdateFrequencyParams& params)
{
    if (GO3dObjSourceInfo* info = GetSourceInfo())
        info->SetUpdateFrequencyParams(params);
}

// ---- Bounds ----

BUSphere GO3dObjBC::ModelSphere() const
{
    // Only slot 0 counts. Without a geometry there, a sphere of the fallback radius around the
    // model's origin is used, so callers get a usable volume before anything is attached.
    BUSphere sphere(BUVector3(0.0f, 0.0f, 0.0f), kFallbackRadius);
    const RZGeometry* geometry = sourceInfo && sourceInfo->geomCount ? sourceInfo->geomInfos[0].geometry : nullptr;
    if (geometry) {
        const float* s = geometry->GetBoundingSphere();
        sphere = BUSphere(BUVector3(s[0], s[1], s[2]), s[3]);
    }
    worldMatrix.TransformPoint(sphere.mCenter, sphere.mCenter);
    return sphere;
}

// The handler's own world sphere belongs to animation; until it lands the
// model's sphere stands for it.
void GO3dObjBC::ComputeBoundingVolume()
{
    clipSphere.SetBoundingVolume(ModelSphere());
}

void GO3dObjBC::GetBoundingSphere(BUVector3* centre, float* radius) const
{
    // An object without a clip entry has no stored volume, so its sphere is worked out on the
    // spot. Either output may be null when the caller needs only the other.
    const BUSphere sphere = clipSphere.mpEntry ? clipSphere.GetBoundingVolume() : ModelSphere();
    if (centre)
        *centre = sphere.mCenter;
    if (radius)
        *radius = sphere.mRadius;
}

// Works down through active 3D children whose shadow flags say on or caster; a child that fails
// the test is skipped together with everything below it. The result starts from the object's own
// clip volume.
void GO3dObjBC::ComputeBSphereWithChildren(BUSphere& sphere) const
{
    sphere = clipSphere.GetBoundingVolume();
    for (const GOGameObj* child = firstChild; child; child = child->nextSibling) {
        if (child->type != GAMEOBJ_3DOBJ || !child->IsActive())
            continue;
        const GO3dObjBC& object = static_cast<const GO3dObjBC&>(*child);
        const uint32_t shadowFlags = object.sourceInfo ? object.sourceInfo->shadowParams.flags : 0;
        if (!(shadowFlags & (GOShadowSourceParams::kFlagOn | GOShadowSourceParams::kFlagCaster)))
            continue;
        BUSphere inner;
        object.ComputeBSphereWithChildren(inner);
        const BUVector3 towards = inner.mCenter - sphere.mCenter;
        const float d = towards.Length();
        // l is how far the child's sphere reaches past this one along the line between the
        // centres. With radius 2 and a child of radius 1 at distance 3, l is 2: the radius grows
        // to 3 and the centre moves by 1.
        const float l = inner.mRadius + d - sphere.mRadius;
        if (l <= 0.0f)
            continue;
        // Below this distance the direction between the centres is too short to divide by, so the
        // sphere is centred on the child instead.
        if (d >= kMinGrowDistance) {
            sphere.mRadius += l * 0.5f;
            sphere.mCenter += towards * (l * 0.5f / d);
        } else {
            sphere = BUSphere(inner.mCenter, inner.mRadius + d);
        }
    }
}

// Every member of the shadow group counts with its own children, so the result covers the group
// from this object onwards, not the members before it.
void GO3dObjBC::ComputeShadowBSphere(BUSphere& sphere) const
{
    ComputeBSphereWithChildren(sphere);
    // Chains are kept free of cycles by SetShadowGroupNext.
    for (const GO3dObjBC* next = advanced ? advanced->shadowGroupNext : nullptr; next;
         next = next->advanced ? next->advanced->shadowGroupNext : nullptr) {
        BUSphere other;
        next->ComputeBSphereWithChildren(other);
        MergeSpheres(sphere, other);
    }
}

namespace {

const GO3dObjBC* NextInShadowGroup(const GO3dObjBC* member)
{
    return member->advanced ? member->advanced->shadowGroupNext : nullptr;
}

bool InShadowChain(const GO3dObjBC* chain, const GO3dObjBC* object)
{
    for (; chain; chain = NextInShadowGroup(chain))
        if (chain == object)
            return true;
    return false;
}

} // namespace

// Appends next's whole chain to the end of this one: with A to B here and C to D behind next, B is
// linked to C. Refused for null, when the chains share a member, or when a record cannot be had;
// the links are then unchanged.
bool GO3dObjBC::SetShadowGroupNext(GO3dObj* next)
{
    if (!next)
        return false;
    // Chains stay free of cycles: no member of this chain may be in next's.
    GO3dObjBC* last = this;
    for (const GO3dObjBC* member = this; member; member = NextInShadowGroup(member)) {
        if (InShadowChain(next, member))
            return false;
        last = const_cast<GO3dObjBC*>(member);
    }
    // Both records are fetched before anything is linked, so a failure cannot leave a half-made
    // link. Often they are the same record, when this object is itself the last of its chain.
    GO3dObjAdvanced* record = GetOrCreateAdvanced();
    GO3dObjAdvanced* tail = last->GetOrCreateAdvanced();
    if (!record || !tail)
        return false;
    tail->shadowGroupNext = next;
    next->flags3d |= kFlags3dShadowGrouped;
    return true;
}

// Marks everything below the object but not the object itself, which is why the recursion starts
// at the children.
void GO3dObjBC::FlagChildrenAsShadowGrouped()
{
    for (GOGameObj* child = firstChild; child; child = child->nextSibling) {
        if (child->type == GAMEOBJ_3DOBJ)
            static_cast<GO3dObjBC*>(child)->Set3dObjFlagsRecursive(kFlags3dShadowGrouped);
    }
}

GO3dObjAdvanced* GO3dObjBC::GetOrCreateAdvanced()
{
    if (advanced)
        return advanced;
    BUScopedLock lock(GO3dObjAdvanced::sStaticAdvancedCritical);
    // Tested again under the lock, because another thread may have created the record while this
    // one waited; a second one would leak the first.
    if (!advanced) {
        advanced = new GO3dObjAdvanced;
        if (advanced)
            advanced->shadow.owner = static_cast<GO3dObj*>(this);
    }
    return advanced;
}

void GO3dObjBC::BSphereActivate(bool on)
{
    if (!on) {
        flags3d &= ~kFlags3dAccurateSphere;
        return;
    }
    flags3d |= kFlags3dAccurateSphere;
    if (!IsInstance() && sourceInfo && sourceInfo->animHandler)
        sourceInfo->animHandler->ResetAnimBSphere();
}

// Gives -1 for an inactive object, a bad slot or an empty one. Otherwise it picks the last LOD
// whose threshold is not above the distance: with thresholds 0, 10 and 30, distance 15 gives 1 and
// distance 50 gives 2. A distance below the first threshold still gives 0.
int GO3dObjBC::GetLOD(float distance, unsigned slot) const
{
    if (!IsActive() || !sourceInfo || slot >= sourceInfo->geomCount || !sourceInfo->geomInfos[slot].geometry)
        return -1;
    const RZGeometry& geometry = *sourceInfo->geomInfos[slot].geometry;
    const unsigned count = geometry.GetLODCount() < kMaxLods ? geometry.GetLODCount() : kMaxLods;
    if (count == 0)
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        // A negative override means that the geometry's own distance applies; 0 is a real
        // override.
        const float override = sourceInfo->lodDistanceOverrides[i];
        const float threshold = override >= 0.0f ? override : geometry.GetLODDistance(i);
        if (threshold > distance)
            return i == 0 ? 0 : static_cast<int>(i) - 1;
    }
    return static_cast<int>(count) - 1;
}

// ---- Bones ----

GO3dObjBC* GO3dObjBC::Of(GOGameObj* object)
{
    return object && object->type == GAMEOBJ_3DOBJ ? static_cast<GO3dObjBC*>(object) : nullptr;
}

const GO3dObjBC* GO3dObjBC::Of(const GOGameObj* object)
{
    return object && object->type == GAMEOBJ_3DOBJ ? static_cast<const GO3dObjBC*>(object) : nullptr;
}

// The single gate for bone writes: null for static objects, for missing frames and for a bone past
// the count. Callers take null as a reason to do nothing.
BUFrame* GO3dObjBC::WritableFrame(unsigned bone)
{
    if (IsStatic() || !sourceInfo || !sourceInfo->frames || bone >= GetBoneCount())
        return nullptr;
    return &sourceInfo->frames[bone];
}

void GO3dObjBC::AfterBoneChange(unsigned bone)
{
    // Inside a multi-bone update the local matrix is already written, and EndMultiBoneUpdate does
    // the costly refresh once for all bones.
    if (flags3d & kFlags3dMultiBoneUpdate)
        return;
    if (flags3d & kFlags3dOwnsHandler)
        UpdateHierarchy(bone, true);
    UpdateFrame();
}

void GO3dObjBC::BoneSetLocalPos(unsigned bone, const BUVector3* axisY, const BUVector3* axisZ,
                                const BUVector3* position)
{
    BUFrame* frame = WritableFrame(bone);
    if (!frame)
        return;
    flags3d |= kFlags3dPoseChanged;
    BUMatrix& local = frame->mLocal;
    // Measured before the axes are replaced, so the bone keeps its scale whatever length the new
    // axes have. A new Y of length 5 on a row of length 2 ends up with length 2.
    const float lengths[3] = {local.GetRow(0).Length(), local.GetRow(1).Length(), local.GetRow(2).Length()};
    if (axisY)
        local.SetRow(1, *axisY);
    if (axisZ)
        local.SetRow(2, *axisZ);
    Reorthonormalise(local, lengths);
    if (position)
        local.SetRow(3, *position);
    AfterBoneChange(bone);
}

void GO3dObjBC::BoneSetWorldPos(unsigned bone, const BUVector3* axisY, const BUVector3* axisZ,
                                const BUVector3* position, bool)
{
    BUFrame* frame = WritableFrame(bone);
    // A bone without a parent frame has nothing to be converted against and is left as it is.
    if (!frame || !frame->mpParent)
        return;
    // The parent's world matrix (the owner frame is the identity in model
    // space), inverted by dividing its axes by their squared lengths and
    // transposing.
    BUMatrix parentWorld;
    frame->mpParent->mWorld.Multiply(parentWorld, worldMatrix);
    BUVector3 rows[3];
    for (int r = 0; r < 3; ++r) {
        rows[r] = parentWorld.GetRow(r);
        const float lengthSq = rows[r].LengthSq();
        // A parent axis of (2, 0, 0) becomes (0.5, 0, 0), so a world offset of 6 along it turns
        // into 3 in the parent's space. A collapsed axis becomes zero instead of causing a
        // division by zero.
        rows[r] *= lengthSq > 0.0f ? 1.0f / lengthSq : 0.0f;
    }
    auto toParent = [&](const BUVector3& v) { return BUVector3(v.Dot(rows[0]), v.Dot(rows[1]), v.Dot(rows[2])); };
    const BUVector3 translation = parentWorld.GetRow(3);
    const BUVector3 y = axisY ? toParent(*axisY) : BUVector3();
    const BUVector3 z = axisZ ? toParent(*axisZ) : BUVector3();
    // Only the position has the parent's translation removed, since axes are directions. Arguments
    // that were null are passed on as null, so those parts of the bone are not replaced.
    const BUVector3 p = position ? toParent(*position - translation) : BUVector3();
    BoneSetLocalPos(bone, axisY ? &y : nullptr, axisZ ? &z : nullptr, position ? &p : nullptr);
}

bool GO3dObjBC::GetBoneLocalMat(unsigned bone, BUMatrix& out) const
{
    if (!sourceInfo || !sourceInfo->frames || bone >= GetBoneCount())
        return false;
    out = sourceInfo->frames[bone].mLocal;
    return true;
}

bool GO3dObjBC::GetBoneWorldMat(unsigned bone, BUMatrix& out) const
{
    if (!sourceInfo || !sourceInfo->frames || bone >= GetBoneCount())
        return false;
    // The stored bone matrix is in model space, and the object's world matrix takes it into the
    // world. On failure out is left untouched.
    sourceInfo->frames[bone].mWorld.Multiply(out, worldMatrix);
    return true;
}

void GO3dObjBC::BeginMultiBoneUpdate()
{
    flags3d |= kFlags3dMultiBoneUpdate;
}

void GO3dObjBC::EndMultiBoneUpdate()
{
    // One flag marks the update, so nested begins are not counted: the first end closes them all,
    // and an end without a begin does nothing.
    if (!(flags3d & kFlags3dMultiBoneUpdate))
        return;
    flags3d &= ~kFlags3dMultiBoneUpdate;
    if (flags3d & kFlags3dOwnsHandler)
        UpdateHierarchy(0, true);
    UpdateFrame();
}

void GO3dObjBC::UpdateHierarchy(unsigned bone, bool)
{
    if ((flags3d & kFlags3dOwnsHandler) && ownSourceInfo && ownSourceInfo->animHandler)
        ownSourceInfo->animHandler->HierarchyUpdate(bone, false);
}

// The handler's reset to the bind pose belongs to animation; here it only
// clears the changed-pose mark.
void GO3dObjBC::ResetHierarchy(bool clearPose)
{
    if (clearPose)
        flags3d &= ~kFlags3dPoseChanged;
}

void GO3dObjBC::MorphsReset()
{
    if (IsStatic() || !ownSourceInfo)
        return;
    for (unsigned slot = 0; slot < ownSourceInfo->geomCount; ++slot) {
        GO3dObjGeomInfo& info = ownSourceInfo->geomInfos[slot];
        if (!info.geometry || !info.morphWeights)
            continue;
        for (unsigned i = 0; i < info.geometry->GetMorphCount(); ++i)
            info.morphWeights[i] = 0.0f;
    }
}

int GO3dObjBC::FindConstraintGroupIDFromCRC(unsigned crc) const
{
    const RZHierarchy* hierarchy = sourceInfo ? sourceInfo->hierarchy : nullptr;
    if (!hierarchy)
        return -1;
    for (unsigned i = 0; i < hierarchy->GetGroupCount(); ++i) {
        if (hierarchy->GetGroups()[i].muiNameCRC == crc)
            return static_cast<int>(i);
    }
    return -1;
}

unsigned GO3dObjBC::FindBoneIndexFromCRC(unsigned crc) const
{
    const RZHierarchy* hierarchy = sourceInfo ? sourceInfo->hierarchy : nullptr;
    return hierarchy ? hierarchy->FindBoneIndexFromCRC(crc, false) : RZHierarchy::kNoBone;
}

// Only adds bits. A child that is not a 3D object ends its branch, so 3D objects hanging below
// such a child are not reached.
void GO3dObjBC::Set3dObjFlagsRecursive(unsigned bits)
{
    flags3d |= bits;
    for (GOGameObj* child = firstChild; child; child = child->nextSibling) {
        if (child->type == GAMEOBJ_3DOBJ)
            static_cast<GO3dObjBC*>(child)->Set3dObjFlagsRecursive(bits);
    }
}

// ---- Loaded geometry ----

void GO3dObjBC::ReleaseCubeMapList(unsigned slot)
{
    if (slot >= geomInstanceCount)
        return;
    GO3dObjGeomInstanceInfo& info = geomInstanceInfos[slot];
    // Frees the array of pointers only, not what they point to. Clearing the pointer and count
    // makes a repeated call harmless.
    delete[] static_cast<void**>(info.cubeMaps);
    info.cubeMaps = nullptr;
    info.cubeMapCount = 0;
}

// Materials have no flag byte of their own yet: a material counts as ready
// once its resources are preloaded.
void GO3dObjBC::GeometryLoaded(unsigned slot)
{
    if (!sourceInfo || slot >= sourceInfo->geomCount || slot >= geomInstanceCount)
        return;
    const RZGeometry* geometry = sourceInfo->geomInfos[slot].geometry;
    // Released before the geometry is tested, so a slot that has lost its geometry does not keep a
    // list sized for the old one.
    ReleaseCubeMapList(slot);
    if (!geometry)
        return;
    const unsigned materials = geometry->GetMaterialCount();
    GO3dObjGeomInstanceInfo& info = geomInstanceInfos[slot];
    // One zeroed block of kCubeMapTextures pointers per material. If memory runs out, the count
    // stays 0 to match the null list.
    info.cubeMaps = new (std::nothrow) void* [materials * kCubeMapTextures] {};
    info.cubeMapCount = info.cubeMaps ? static_cast<uint8_t>(materials) : 0;
    // The cube map list belongs to each object, but the ready mark and the animated list are built
    // only by the object that is not an instance.
    if (IsInstance())
        return;
    bool allReady = true;
    for (unsigned i = 0; i < materials; ++i) {
        const GRMaterial* material = geometry->GetMaterial(i);
        allReady = allReady && material && material->IsAllResPreloaded();
    }
    if (allReady)
        flags3d |= kFlags3dMaterialsReady;
    BuildAnimatedMaterials(slot);
}

void GO3dObjBC::GeometryUnloaded(unsigned slot)
{
    ReleaseCubeMapList(slot);
    // Goes through the object's own info, so an instance cannot free the list that its source
    // still uses.
    if (ownSourceInfo && slot < ownSourceInfo->geomCount)
        FreeAnimatedMaterials(ownSourceInfo->geomInfos[slot]);
}

void GO3dObjBC::FreeAnimatedMaterials(GO3dObjGeomInfo& info)
{
    delete[] info.animatedMaterials;
    info.animatedMaterials = nullptr;
    info.animatedMaterialCount = 0;
}

// The materials with animations (or marked as animated) are listed for the
// update, and the first animation of each that starts on load is played.
void GO3dObjBC::BuildAnimatedMaterials(unsigned slot)
{
    GO3dObjGeomInfo& info = sourceInfo->geomInfos[slot];
    // A geometry can load again, so the old list is freed first. This also sets the count to 0,
    // which the filling loop below uses as its write position.
    FreeAnimatedMaterials(info);
    const RZGeometry& geometry = *info.geometry;
    const auto animated = [&geometry](unsigned i) {
        const GRMaterial* material = geometry.GetMaterial(i);
        return material && (material->GetAnimationCount() != 0 || (material->GetFlags() & kMaterialAnimated));
    };
    const unsigned materials = std::min(geometry.GetMaterialCount(), kMaxAnimatedMaterials);
    unsigned count = 0;
    // The first pass sizes the array and the second fills it. Both use the same test over the same
    // range, so the writes stay within the allocated entries.
    for (unsigned i = 0; i < materials; ++i)
        count += animated(i) ? 1 : 0;
    if (count == 0)
        return;
    info.animatedMaterials = new (std::nothrow) uint16_t[count];
    if (!info.animatedMaterials)
        return;
    for (unsigned i = 0; i < materials; ++i) {
        if (!animated(i))
            continue;
        info.animatedMaterials[info.animatedMaterialCount++] = static_cast<uint16_t>(i);
        StartFirstAnimation(i, slot);
    }
}

void GO3dObjBC::StartFirstAnimation(unsigned material, unsigned slot)
{
    // The caller has already passed this material through its test for animated ones, which
    // rejects null.
    const GRMaterial* record = sourceInfo->geomInfos[slot].geometry->GetMaterial(material);
    for (unsigned a = 0; a < record->GetAnimationCount(); ++a) {
        const uint32_t value = record->GetAnimation(a)->GetValue();
        if (!(value & GRMaterialAnimation::kValueStartOnLoad))
            continue;
        const unsigned flags = (value & GRMaterialAnimation::kValueLoop) | ANMaterialAnim::kPlayNoRestart;
        // The handle has the animation in its low bits and the material above the shift: with a
        // shift of 16, animation 1 of material 3 is 0x00030001. The return that follows keeps any
        // later start-on-load animation of this material from being played too.
        static_cast<GO3dObj*>(this)->MaterialAnimPlay(a | material << kMaterialAnimHandleShift, flags,
                                                      kNoGameObjHandle, nullptr, slot);
        return;
    }
}
