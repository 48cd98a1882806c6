/*
 * Runs a motion trail that follows an owner object or is fed single positions, and keeps its box
 * in the clip tree. PreUpdate decides whether the trail may sample and corrects the time step;
 * Update then hands the owner's matrices to mSystem, which holds the frames, and takes the new box
 * back. SuperSample adds extra frames once a first one exists. A copy samples nothing: it derives
 * its box from its source, which counts its copies. InitGL, AddGLPosition and UpdateGLTrail run a
 * trail from given positions instead.
 */
#include "Engine/Graphics/FX/GRMotionTrailBC.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/GRMotionTrailUpdateParams.h"
#include "Engine/Resources/RZResourceMgrBC.h"

namespace {

uint32_t TrailEngineFrame()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

const GO3dObjBC* AsObject(const GOGameObj* owner)
{
    // The type is checked before the cast, so an owner of another kind gives null.
    return owner != nullptr && owner->type == GAMEOBJ_3DOBJ ? static_cast<const GO3dObjBC*>(owner) : nullptr;
}

} // namespace

GRMotionTrailBC::GRMotionTrailBC()
{
    mClipBox.mpTrail = this;
    mLastFrameMat.SetIdentity();
}

GRMotionTrailBC::~GRMotionTrailBC()
{
    Release();
}

// Can run again from the destructor: both pointers are cleared once their counts are given back,
// so neither count drops twice.
void GRMotionTrailBC::Release()
{
    ReturnClipEntry();
    if (mpSource != nullptr) {
        BU_ASSERT(mpSource->muiCopyCount > 0, "a copy's source counts it");
        --mpSource->muiCopyCount;
    }
    mpSource = nullptr;
    if (mpResource != nullptr)
        mpResource->Release();
    mpResource = nullptr;
}

void GRMotionTrailBC::InitFromLoadInfo(GOGameObj* owner, const GRMotionTrailLoadInfo& info)
{
    mpOwner = owner;
    muiFlags = info.muiFlags & kLoadFlags;
    muiResource = info.muiResource;
    // Takes the stored bits as a float without converting the number: 0x3F800000 becomes 1.0.
    mfValue = std::bit_cast<float>(info.muiValue);
    // A larger count in the data would run past maiBones and maOffsets.
    muiBoneCount = std::min<uint32_t>(info.muiBoneCount, GRMotionTrailLoadInfo::kMaxBones);
    for (uint32_t i = 0; i < GRMotionTrailLoadInfo::kMaxBones; ++i) {
        maiBones[i] = i < muiBoneCount ? int32_t(info.mauiBones[i]) : kNoBone;
        maOffsets[i] = info.maOffsets[i];
    }
    mSystem.SetPoints(muiBoneCount, maOffsets);
    // Enabled trails start sampling through Enable.
    const bool enable = (muiFlags & kFlagEnabled) != 0;
    // Enable returns at once when this flag is set, so it has to be cleared first or the set-up
    // there would be skipped.
    muiFlags &= ~kFlagEnabled;
    if (enable)
        Enable();
}

void GRMotionTrailBC::InitCopy(GOGameObj* owner, GRMotionTrailBC* source)
{
    BU_ASSERT(source != nullptr && source != this, "a copy is made of another trail");
    BU_ASSERT(mpSource == nullptr, "a trail is a copy of one source at most");
    mpOwner = owner;
    mpSource = source;
    // While this count is not zero the source is not paused by distance; Release takes it down
    // again.
    ++source->muiCopyCount;
    // The copy takes over the source's enabled state directly, without going through Enable.
    muiFlags = source->muiFlags | kFlagCopy;
    muiResource = source->muiResource;
    mfValue = source->mfValue;
    muiBoneCount = source->muiBoneCount;
    std::copy_n(source->maiBones, GRMotionTrailLoadInfo::kMaxBones, maiBones);
    std::copy_n(source->maOffsets, GRMotionTrailLoadInfo::kMaxBones, maOffsets);
    mfOpacityOverride = source->mfOpacityOverride;
    mSystem.SetPoints(muiBoneCount, maOffsets);
}

bool GRMotionTrailBC::InitGL(ResourceHandle resource, float value)
{
    muiResource = resource;
    mfValue = value;
    muiBoneCount = 1;
    maiBones[0] = kNoBone;
    maOffsets[0] = BUVector3();
    mSystem.SetPoints(1, maOffsets);
    // Failing here comes before the flags are set and the clip entry is taken.
    if (resource == kNoResourceHandle || FetchResource() == nullptr)
        return false;
    muiFlags = kFlagEnabled;
    mLastFrameMat.SetIdentity();
    mSystem.SetLastOwner(mLastFrameMat);
    InitFromRez();
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableObjBox*>(&mClipBox), kClipKind);
    return true;
}

// Looks the resource up on first use and keeps it. A failed lookup leaves mpResource null, so the
// next call tries again.
RZMotionTrail* GRMotionTrailBC::FetchResource()
{
    if (mpResource == nullptr && muiResource != kNoResourceHandle) {
        RZResource* resource = RZResourceMgrBC::GetRes(muiResource, false);
        if (resource != nullptr && resource->GetType() != CM_RESOURCE_MOTION_TRAIL) {
            // The reference is given back here because a resource of the wrong type is not kept.
            resource->Release();
            resource = nullptr;
        }
        mpResource = static_cast<RZMotionTrail*>(resource);
        if (mpResource != nullptr)
            AllocArrays(mpResource->GetCapacity(), false);
    }
    return mpResource;
}

bool GRMotionTrailBC::InitFromRez()
{
    RZMotionTrail* resource = FetchResource();
    if (resource == nullptr)
        return false;
    AllocArrays(resource->GetCapacity(), false);
    return true;
}

// Each allocation also renews the previous owner matrix, so the system continues from where the
// owner is now.
void GRMotionTrailBC::AllocArrays(uint32_t capacity, bool reset)
{
    mSystem.AllocArrays(capacity, reset);
    UpdateLastFrameMat();
}

void GRMotionTrailBC::UpdateLastFrameMat()
{
    // A copy keeps another matrix in mLastFrameMat, the one TakeSourceBox stores, and
    // OwnerMatrices needs an owner.
    if ((muiFlags & kFlagCopy) || mpOwner == nullptr)
        return;
    OwnerMatrices(mLastFrameMat, nullptr);
    mSystem.SetLastOwner(mLastFrameMat);
}

void GRMotionTrailBC::Enable()
{
    if (muiFlags & kFlagEnabled)
        return;
    // Disable freed the arrays, so they are made again here. If the resource is not fetched yet,
    // FetchResource allocates them later.
    if (mpResource != nullptr)
        AllocArrays(mpResource->GetCapacity(), false);
    UpdateLastFrameMat();
    mSystem.ClearVertexCount();
    muiFlags |= kFlagEnabled;
}

void GRMotionTrailBC::Disable()
{
    muiFlags &= ~kFlagEnabled;
    // Time saved while waiting for the animation would otherwise be added to the first step after
    // the next Enable.
    mfPendingStep = 0.0f;
    mSystem.Free();
}

void GRMotionTrailBC::SetPause(bool pause)
{
    const bool resuming = mucPaused != 0 && !pause;
    mucPaused = pause ? 1 : 0;
    // The owner may have moved during the pause, so the previous matrix is renewed when the trail
    // resumes, not on repeated calls with the same state.
    if (resuming && (muiFlags & kFlagCopy) == 0)
        UpdateLastFrameMat();
    mSystem.ClearSuperSampleClock();
    mSystem.ClearLatestSuperSamples();
}

void GRMotionTrailBC::SetFollowAnim(bool follow)
{
    muiFlags = follow ? (muiFlags | kFlagFollowAnim) : (muiFlags & ~kFlagFollowAnim);
}

// Needs an owner. Pass null for bones when only the owner matrix is wanted; otherwise the array
// must have room for every point of the system.
void GRMotionTrailBC::OwnerMatrices(BUMatrix& owner, BUMatrix* bones) const
{
    owner = mpOwner->worldMatrix;
    if (bones == nullptr)
        return;
    const GO3dObjBC* object = AsObject(mpOwner);
    const BUFrame* frames = object != nullptr && object->sourceInfo != nullptr ? object->sourceInfo->frames : nullptr;
    const unsigned boneCount = object != nullptr ? object->GetBoneCount() : 0;
    BU_ASSERT(mSystem.GetPointCount() <= GRMotionTrailLoadInfo::kMaxBones, "a trail point per bone slot");
    for (uint32_t i = 0; i < mSystem.GetPointCount(); ++i) {
        const int32_t bone = maiBones[i];
        // A negative index, one past the skeleton or an owner without frames gives the identity,
        // so each point gets a defined matrix.
        if (frames != nullptr && bone >= 0 && unsigned(bone) < boneCount)
            bones[i] = frames[bone].mWorld;
        else
            bones[i].SetIdentity();
    }
}

bool GRMotionTrailBC::OwnerActive() const
{
    // One comparison tests both conditions: all the fully-active bits are set and both pause bits
    // are clear.
    return mpOwner != nullptr && (mpOwner->flags & (GOGameObj::kFlagsFullyActive | GOGameObj::kFlagPaused |
                                                    GOGameObj::kFlagPackagePaused)) == GOGameObj::kFlagsFullyActive;
}

// A trail that does not follow an animation counts as updated. Otherwise the owner's handler must
// have run in this very frame, and an owner without a handler gives false.
bool GRMotionTrailBC::FollowedAnimationUpdated() const
{
    if ((muiFlags & kFlagFollowAnim) == 0)
        return true;
    const GO3dObjBC* object = AsObject(mpOwner);
    const ANAnimationHandler* handler = object != nullptr ? object->GetAnimHandlerInstancePtr() : nullptr;
    return handler != nullptr && handler->muiLastUpdateFrame == TrailEngineFrame();
}

void GRMotionTrailBC::ReturnClipEntry()
{
    if (mClipBox.mpEntry != nullptr && gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

void GRMotionTrailBC::FollowClipEntry(bool registered)
{
    // Enable and Disable leave the clip tree alone; the entry is taken or returned here, from the
    // flag and the owner's registration.
    const bool wanted = registered && (muiFlags & kFlagEnabled) != 0;
    if (wanted && mClipBox.mpEntry == nullptr && gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableObjBox*>(&mClipBox), kClipKind);
    else if (!wanted)
        ReturnClipEntry();
}

// The source's box seen from this owner: through the source owner's frame
// into this one's.
void GRMotionTrailBC::TakeSourceBox()
{
    const GRMotionTrailBC& source = *mpSource;
    // The unsigned difference holds when the frame counter wraps: 2 minus 0xFFFFFFFF is 3. With a
    // source that has not updated recently, the copy keeps its last box.
    if (source.mpOwner == nullptr || mpOwner == nullptr ||
        TrailEngineFrame() - source.muiLastUpdateFrame > kCopyBoxFrames)
        return;
    BUMatrix inverse, move;
    source.mpOwner->worldMatrix.Invert(inverse);
    inverse.Multiply(move, mpOwner->worldMatrix);
    const BUBox& from = source.mClipBox.GetBoundingVolume();
    BUBox box;
    move.TransformPoint(box.mCenter, from.mCenter);
    const BUVector3 h = from.mHalfExtents;
    // Sums the absolute share of each half extent along one axis, so the new box encloses the
    // turned one. A quarter turn about z makes half extents (2, 1, 3) into (1, 2, 3).
    auto turned = [&](int column) {
        return std::fabs(move.m[0][column]) * h.x + std::fabs(move.m[1][column]) * h.y +
               std::fabs(move.m[2][column]) * h.z;
    };
    box.mHalfExtents = BUVector3(turned(0), turned(1), turned(2));
    mClipBox.SetBoundingVolume(box);
    // For a copy this holds the move between the two owners, not an owner matrix.
    mLastFrameMat = move;
}

// Returns true when the trail is ready to sample; step then holds the time to use, including any
// saved from waiting frames.
bool GRMotionTrailBC::PreUpdate(float& step)
{
    const bool registered = mpOwner != nullptr && (mpOwner->flags & GOGameObj::kFlagRegistered) != 0;
    // Comes before the early return so that a trail whose owner is no longer registered gives its
    // clip entry back.
    FollowClipEntry(registered);
    if (!registered)
        return false;
    if (muiFlags & kFlagCopy) {
        if (mpSource != nullptr)
            TakeSourceBox();
        return false;
    }
    // Undoes the time scale: a step of 0.01 at scale 0.5 becomes 0.02. A scale of zero is left out
    // because it cannot be divided by.
    if ((muiFlags & kFlagUnscaledTime) && gpEngineMgrPtr != nullptr && gpEngineMgrPtr->GetTimeScale() > 0.0f)
        step /= gpEngineMgrPtr->GetTimeScale();
    if (!FollowedAnimationUpdated()) {
        // Time is saved, not lost: two waiting steps of 0.016 and a third that samples give 0.048.
        mfPendingStep += step;
        return false;
    }
    if ((muiFlags & kFlagEnabled) == 0) {
        mSystem.RecordFlags(muiFlags);
        return false;
    }
    RZMotionTrail* resource = FetchResource();
    if (resource == nullptr)
        return false;
    step += mfPendingStep;
    mfPendingStep = 0.0f;
    if (resource->GetCapacity() != mSystem.GetFrames().GetCapacity())
        AllocArrays(resource->GetCapacity(), true);
    if (OwnerActive())
        return true;
    // An inactive or paused owner leaves neither vertices nor super-sample time behind.
    mSystem.ClearVertexCount();
    mSystem.ClearSuperSampleClock();
    return false;
}

bool GRMotionTrailBC::IsPausedByDistance() const
{
    // A pause distance of zero turns the test off. A trail with copies keeps running, since they
    // need its box to be recent.
    if (mpResource == nullptr || mpResource->GetValues().pauseDistance == 0.0f || muiCopyCount != 0 ||
        mpOwner == nullptr)
        return false;
    GRClippableObjSphere* sphere = mpOwner->GetOwnClipSphere();
    const GRClipEntrySphereObj* entry = sphere != nullptr ? sphere->GetEntry() : nullptr;
    return entry != nullptr && entry->mfNearestDistance > mpResource->GetValues().pauseDistance;
}

void GRMotionTrailBC::Update(float step, GRMotionTrailUpdateParams* params)
{
    if (mpResource == nullptr || mpOwner == nullptr)
        return;
    GRMotionTrailUpdateParams own;
    // A caller that passes its own parameters can read the results from them; otherwise a local
    // set is used.
    GRMotionTrailUpdateParams& p = params != nullptr ? *params : own;
    BUMatrix bones[GRTrailSystem::kMaxPoints];
    OwnerMatrices(p.owner, bones);
    p.bones = bones;
    p.box = mClipBox.GetBoundingVolume();
    p.step = step;
    p.paused = mucPaused != 0;
    p.pausedByDistance = IsPausedByDistance();
    // Copies compare this number in TakeSourceBox to tell whether the box is recent.
    muiLastUpdateFrame = TrailEngineFrame();
    mSystem.RecordFlags(muiFlags);
    mSystem.Update(&p, mpResource->GetValues());
    mLastFrameMat = p.owner;
    mClipBox.SetBoundingVolume(p.box);
    // The array is local to this call, so the caller's parameters must not keep a pointer to it.
    p.bones = nullptr;
}

void GRMotionTrailBC::UpdateGLTrail(float dt)
{
    RZMotionTrail* resource = mpResource;
    if (resource == nullptr)
        return;
    const RZMotionTrail::Values& data = resource->GetValues();
    if (resource->GetCapacity() != mSystem.GetFrames().GetCapacity())
        AllocArrays(resource->GetCapacity(), true);
    // A position adds one frame at most: the flag is cleared at the end, also while the trail is
    // paused.
    if (mucPaused == 0 && (muiFlags & kFlagGLPositionPending))
        mSystem.AddFrameAt(data, false, &mPendingGLPosition, data.frameLife, dt, false);
    mSystem.UpdateFrames(data, dt);
    mSystem.WrapUScroll(data);
    BUBox box;
    float length = 0.0f;
    mSystem.UpdateClippingBBoxAndMotionTrailLength(box, mPendingGLPosition, length);
    mClipBox.SetBoundingVolume(box);
    muiFlags &= ~kFlagGLPositionPending;
}

// Only the last position given before UpdateGLTrail counts; an earlier one is overwritten.
void GRMotionTrailBC::AddGLPosition(const BUVector3& position)
{
    mPendingGLPosition = position;
    muiFlags |= kFlagGLPositionPending;
}

float GRMotionTrailBC::GetSampleFreqForSS() const
{
    return (muiFlags & kFlagEnabled) && mpResource != nullptr ? mpResource->GetValues().sampleFrequency : 0.0f;
}

void GRMotionTrailBC::SuperSample(float, unsigned, float step)
{
    // Demands in one test that the trail is enabled and is not a copy.
    if ((muiFlags & (kFlagEnabled | kFlagCopy)) != kFlagEnabled || mucPaused != 0 || mpResource == nullptr)
        return;
    const RZMotionTrail::Values& data = mpResource->GetValues();
    // Extra frames need an existing newest frame and room among the latest super samples. Trails
    // that sample by distance get none here.
    if (mSystem.GetNewest() == nullptr || !OwnerActive() ||
        mSystem.GetLatestSuperSampleCount() >= GRTrailSystem::kLatestSuperSamples || IsPausedByDistance() ||
        !FollowedAnimationUpdated() || (data.flags & RZMotionTrail::kFlagDistanceSampling))
        return;
    mSystem.AddSuperSampleTime(step);
    BUMatrix owner, bones[GRTrailSystem::kMaxPoints];
    OwnerMatrices(owner, bones);
    mSystem.AddFrame(data, false, bones, data.frameLife, step, true);
}

float GRMotionTrailBC::GetOpacity(const RZMotionTrail* resource, const GRCamera* camera, float distance) const
{
    // An override wins outright: neither distance nor length changes it.
    if (mfOpacityOverride != kNoOpacityOverride)
        return mfOpacityOverride;
    if (resource == nullptr)
        return 1.0f;
    const RZMotionTrail::Values& data = resource->GetValues();
    float opacity = 1.0f;
    bool screenCamera = false;
    // The distance fade applies only to a camera that sits in one of the screen slots.
    for (unsigned slot = 0; gpCameraMgrPtr != nullptr && slot < GRCameraMgr::kScreens; ++slot)
        screenCamera = screenCamera || (camera != nullptr && gpCameraMgrPtr->GetCameraInSlot(slot) ==
                                                                 static_cast<const GRCameraBC*>(camera));
    const float start = data.fadeStartDistance, end = data.fadeEndDistance;
    // With start 10 and end 30, a distance of 15 gives 0.75. The test also ensures that end is
    // greater than start, so the division is never by zero.
    if (screenCamera && start > 0.0f && end > 0.0f && start < distance && distance <= end)
        opacity = (end - distance) / (end - start);
    const float length = mSystem.GetLength();
    // With a minimum of 1 and a full length of 3, a length of 2 halves the opacity. Equal limits
    // return 0 before the division is reached.
    if (length <= data.fullLength) {
        if (length <= data.minLength)
            return 0.0f;
        opacity *= (length - data.minLength) / (data.fullLength - data.minLength);
    }
    return opacity;
}

void GRMotionTrailBC::GetColorFactorAndSection(float x, float& factor, unsigned int& section) const
{
    // A copy may have no resource of its own and then reads its source's.
    const RZMotionTrail* resource = mpResource != nullptr ? mpResource : (mpSource ? mpSource->mpResource : nullptr);
    if (resource == nullptr) {
        factor = 1.0f;
        section = 0;
        return;
    }
    const float* ends = resource->GetValues().sectionEnds;
    section = RZMotionTrail::kSections - 1;
    // Finds the first section whose end is not below x. With ends starting 0.2 and 0.5, x = 0.35
    // falls in section 1 with a factor of 0.5.
    for (unsigned i = 0; i < RZMotionTrail::kSections; ++i) {
        if (x <= ends[i]) {
            section = i;
            break;
        }
    }
    // Past the last end, the last section applies at its full factor.
    if (x > ends[RZMotionTrail::kSections - 1]) {
        factor = 1.0f;
        return;
    }
    BU_ASSERT(section < RZMotionTrail::kSections, "the section is one of the resource's");
    const float start = section == 0 ? 0.0f : ends[section - 1];
    const float end = ends[section];
    // A section of no width takes 1 instead of dividing by zero.
    factor = end == start ? 1.0f : (x - start) / (end - start);
}
