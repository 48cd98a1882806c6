/*
 * Plays a keyframed animation by reading its record stream forward to the node's time and keeping
 * the current keys per bone. Play binds an animation and prepares the stream position, then the
 * bone keys, then the root motion, which needs the bone map found with the keys. Update hands over
 * to CreateJobs, which pushes read jobs until no record is due, while JobReadKFTerminate moves the
 * stream position on. FillBuffer does the same work once, through a slot on the stack, to sample a
 * pose.
 */
#include "Engine/Animation/AnimType/ANAnimationKF.h"

#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimPlayInfo.h"
#include "Engine/Animation/Jobs/ANJobMoveByAnim.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Animation/Jobs/ANJobsMgrBC.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZAnimMap.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ANAnimationKF, 16> ANAnimationKF::sPool;

namespace {

// Below this rate an angular velocity is found from a series.
constexpr float kMinRate = 0.001f;
// Below this the rotation counts as none.
constexpr float kMinAxisScale = 0.0001f;
// Second term of sin(a/2)/a = 1/2 - a*a/48, the expansion used for small angles.
constexpr float kSeriesFactor = 1.0f / 48.0f;
// Key arrays from the heap are aligned like the transforms they feed.
constexpr std::align_val_t kKeyAlign{16};
// Skeleton node flags that keep a bone's rest translation when retargeting.
constexpr uint16_t kKeepSetA = 0x1;
constexpr uint16_t kKeepSetB = 0x2;

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

void SetBit(uint8_t* set, unsigned int bit)
{
    // Eight bones to a byte: bone 10 sets mask 0x04 in byte 1.
    set[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
}

} // namespace

ANAnimationKF::~ANAnimationKF()
{
    // StopKF leaves the keys and the root motion allocated so that the next Play can reuse them,
    // which is why they are freed separately here.
    StopKF();
    delete mpRootMotion;
    FreeKeys();
}

RZHAnim* ANAnimationKF::GetAnim() const
{
    return static_cast<RZHAnim*>(GetResource());
}

float ANAnimationKF::GetDuration() const
{
    const RZHAnim* animation = GetAnim();
    return animation != nullptr ? animation->GetDuration() : 0.0f;
}

void ANAnimationKF::Play(ANAnimationHandler& handler, AnimPlayInfo& info)
{
    auto* animation = static_cast<RZHAnim*>(info.mpAnimation);
    const RZHAnim* current = GetAnim();
    if (current != nullptr && current->GetHandle() == animation->GetHandle()) {
        if (!mKFData.Init(handler, *animation, (muiFlags & kFlagCutsceneKeys) != 0))
            Stop(handler);
        mBones.ResetBonesValues();
        // The slot keeps the reference it already holds.
        if (!info.mbOwns)
            animation->Release();
    } else {
        // The old animation has to go first, because its discardable data is released through the
        // resource pointer that is replaced next.
        Stop(handler);
        // mbOwns means the request keeps its reference and will release it, so the slot takes one
        // of its own; otherwise the request's reference passes to the slot.
        if (info.mbOwns)
            SetResource(animation);
        else
            AdoptResource(animation);
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->AcquireDiscardableData(animation, RZ_DISCARDABLE_PRIORITY_LOW, false);
        mKFData.Init(handler, *animation, (info.muiFlags & kFlagCutsceneKeys) != 0);
    }
    mCamera.Initialize(*animation);
    InitializeKFData(handler, false);
    MoveByAnimInit(handler);
    // Comes last because stopping the old animation left the state at stopped, and this sets it to
    // playing.
    ANAnimSlot::Play(handler, info);
}

void ANAnimationKF::Stop(ANAnimationHandler&)
{
    StopKF();
}

void ANAnimationKF::StopKF()
{
    mCamera.Terminate();
    RZHAnim* animation = GetAnim();
    // Must precede SetResource, which may drop the last reference to the animation.
    if (animation != nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(animation, false);
    SetResource(nullptr);
    mpBoneMap = nullptr;
    mucState = kStateStopped;
}

void ANAnimationKF::FreeKeys()
{
    if (mBones.mpBones != nullptr) {
        if (mbKeysInWork)
            WorkBuffer().Free(mBones.muiCount * sizeof(ANBoneKF), mBones.mpBones);
        else
            ::operator delete[](mBones.mpBones, kKeyAlign);
    }
    mBones.mpBones = nullptr;
    mBones.muiCount = 0;
    mbKeysInWork = false;
}

// Provides one ANBoneKF per entry of the animation's bone map for this skeleton. The existing
// array is kept when its count and its home, heap or work buffer, still fit.
void ANAnimationKF::InitializeKFData(ANAnimationHandler& handler, bool useWorkBuffer)
{
    RZHAnim* animation = GetAnim();
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (animation == nullptr || hierarchy == nullptr || hierarchy->GetNodeCount() == 0 ||
        animation->GetBoneTrackCount() == 0) {
        FreeKeys();
        mpBoneMap = nullptr;
    } else {
        mpBoneMap = animation->GetBonesMap(hierarchy);
        const uint32_t count = mpBoneMap != nullptr ? mpBoneMap->muiCount : 0;
        if (count != mBones.muiCount || mbKeysInWork != useWorkBuffer) {
            FreeKeys();
            const unsigned int bytes = count * sizeof(ANBoneKF);
            void* block = nullptr;
            // When the work buffer is too full the heap is used instead; mbKeysInWork then stays
            // false, as FreeKeys left it, so the block is later deleted and not returned to the
            // work buffer.
            if (useWorkBuffer && bytes <= WorkBuffer().FreeBytes()) {
                block = WorkBuffer().Get(bytes);
                mbKeysInWork = true;
            } else if (count != 0) {
                block = ::operator new[](bytes, kKeyAlign, std::nothrow);
            }
            mBones.mpBones = static_cast<ANBoneKF*>(block);
            // A failed allocation counts as zero bones, so the loops over the keys do nothing.
            mBones.muiCount = block != nullptr ? count : 0;
        }
        // Needed for a fresh block, which is raw storage, as well as for keys left by an earlier
        // play.
        mBones.ResetBonesValues();
        if (!(animation->GetHeaderFlags() & kAnimAdditive))
            KeepRestTranslations(*hierarchy);
    }
    mSphere.Reset();
}

// A bone keyed with rotations only stays where the skeleton puts it: its
// translation starts at the rest translation, not at the origin of its
// parent. Additive animations add nothing where they have no key.
void ANAnimationKF::KeepRestTranslations(const RZHierarchy& hierarchy)
{
    const CMTransforms* rest = hierarchy.GetNodeTransforms();
    for (uint32_t i = 0; i < mBones.muiCount; ++i) {
        const uint32_t bone = mpBoneMap->mpTable[i];
        if (bone >= hierarchy.GetNodeCount())
            continue;
        const BUVector3 local = hierarchy.GetNodes()[bone].mLocal.GetRow(3);
        const float translation[3] = {local.x, local.y, local.z};
        const float* from = rest != nullptr ? rest[bone].mafTranslation : translation;
        ANKFChannel<3>& channel = mBones.mpBones[i].mTranslation;
        std::memcpy(channel.mafStart, from, sizeof channel.mafStart);
        // Start and end are both set, so interpolating between them gives the rest translation
        // until a key is read.
        std::memcpy(channel.mafEnd, from, sizeof channel.mafEnd);
    }
}

void ANAnimationKF::MoveByAnimInit(ANAnimationHandler& handler)
{
    const RZHAnim* animation = GetAnim();
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    uint32_t bone = ANRootMotion::kNoBone;
    if (animation != nullptr && (animation->GetHeaderFlags() & kAnimRootMotion) && mpBoneMap != nullptr)
        bone = mpBoneMap->GetIndex(animation->GetMoveBone(), animation, false);
    // Only a bone hanging from the object's own frame moves the object.
    const bool moves = bone != RZAnimMap::kNone && hierarchy != nullptr && bone < hierarchy->GetNodeCount() &&
                       hierarchy->GetNodes()[bone].muiParent == CMHierarchyNode::kNoParent;
    // Root motion left from an earlier animation must not outlive it.
    if (!moves) {
        delete mpRootMotion;
        mpRootMotion = nullptr;
        return;
    }
    if (mpRootMotion == nullptr)
        mpRootMotion = new (std::nothrow) ANRootMotion;
    if (mpRootMotion == nullptr)
        return;
    mpRootMotion->Reset();
    mpRootMotion->muiBone = bone;
}

int ANAnimationKF::Update(ANAnimationHandler& handler, ANUpdateNode& node)
{
    ANAnimBuffer* buffer = node.mpBuffer;
    // Set or cleared on each update, so a flag left in the buffer by an earlier writer does not
    // carry over.
    if (GetType() == ANIMTYPE_KF_ADD)
        buffer->muiState |= ANAnimBuffer::kStateAdditive;
    else
        buffer->muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateAdditive);
    return CreateJobs(handler, node, buffer);
}

void ANAnimationKF::PrepareOut(ANAnimationHandler& handler, ANUpdateNode& node, ANAnimBuffer* buffer,
                               ANJobReadKF_OUT& out)
{
    out.mfTime = node.mfNewTime;
    if (mpBoneMap != nullptr && mBones.mpBones != nullptr) {
        out.muiBoneCount = mBones.muiCount;
        out.mpBoneMap = mpBoneMap->mpTable;
        out.mpBones = mBones.mpBones;
    }
    out.mpSphere = &mSphere;
    out.mpBuffer = buffer;
    out.mpSlot = this;
    out.mpHandler = &handler;
    out.mpAnim = GetAnim();
    if (out.mpAnim != nullptr)
        SetupRetargeting(handler, *out.mpAnim, out);
}

// Retargeting applies when the animation was made on another skeleton that
// is loaded, and either skeleton asks for it.
void ANAnimationKF::SetupRetargeting(ANAnimationHandler& handler, const RZHAnim& animation, ANJobReadKF_OUT& out)
{
    const RZHierarchy* object = handler.GetHierarchy();
    if (object == nullptr || gpResourceMgrPtr == nullptr)
        return;
    auto* authoring = static_cast<RZHierarchy*>(
        gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_HIERARCHY, animation.GetSkeletonCRC(), false));
    if (authoring == nullptr)
        return;
    if ((authoring->GetFlags() | object->GetFlags()) & RZHierarchy::kFlagAnimMasks) {
        out.muiFlags |= ANJobReadKF_OUT::kRetarget;
        const float reference = authoring->GetScale();
        // A handler scale of 1.8 and an authoring scale of 1.2 give 1.5; an authoring scale of 0
        // or less is left out, which avoids dividing by zero.
        out.mfRetargetScale = reference > 0.0f ? handler.mfRetargetScale / reference : handler.mfRetargetScale;
        out.mpRestTransforms = object->GetNodeTransforms();
        const unsigned int bones = authoring->GetNodeCount();
        // Bones past the sets' capacity stay unmarked, so ApplyRetargeting scales them.
        const unsigned int limit = ANJobReadKF_OUT::kBoneSetBytes * 8;
        for (unsigned int i = 0; i < bones && i < limit; ++i) {
            const uint16_t flags = authoring->GetNodes()[i].muiFlags;
            if (flags & kKeepSetA)
                SetBit(out.maKeepA, i);
            else if (flags & kKeepSetB)
                SetBit(out.maKeepB, i);
        }
    }
    // The lookup's reference ends here; out holds copied flags and a pointer into the object's
    // skeleton, nothing from this one.
    authoring->Release();
}

// Data, size and offset are fetched again on each pass, because a finished read moves the offset
// and NextChunk changes the chunk. The size is read after CurrentData, which refreshes it.
int ANAnimationKF::CreateJobs(ANAnimationHandler& handler, ANUpdateNode& node, ANAnimBuffer* buffer)
{
    ANJobReadKF_OUT out;
    PrepareOut(handler, node, buffer, out);
    RZHAnim* animation = out.mpAnim;
    for (;;) {
        if (node.mfWeight + node.mfMoveWeight == 0.0f)
            out.muiFlags |= ANJobReadKF_OUT::kNoBufferWrite;
        else
            out.muiFlags &= ~ANJobReadKF_OUT::kNoBufferWrite;
        const uint8_t* data = animation != nullptr ? mKFData.CurrentData(handler, *animation) : nullptr;
        const uint32_t size = mKFData.muiChunkSize;
        const uint32_t offset = mKFData.muiOffset;
        // The offset test comes first because the subtraction is unsigned and would wrap for an
        // offset past the end.
        const bool hasRecord = data != nullptr && offset <= size && size - offset >= ANJobsKF::kFrameHeaderBytes;
        float recordTime = 0.0f;
        if (hasRecord)
            std::memcpy(&recordTime, data + offset, sizeof(recordTime));
        // With the next record at 0.50 and the node at 0.48 nothing is due: a job without input is
        // pushed and the position stays for a later update.
        if (!hasRecord || recordTime > out.mfTime) {
            ANJobsMgrBC::PushJobReadKF(node, nullptr, out);
            break;
        }
        node.mucState = ANUpdateNode::kStateNeeded;
        const ANJobReadKF_IN in{out.mfTime, animation->GetFramePeriod(), 0, size - offset, data + offset, this};
        const int result = ANJobsMgrBC::PushJobReadKF(node, &in, out);
        if (result == kReadDone || result == kReadStopped)
            break;
        if (result == kReadChunkExhausted && !NextChunk(handler))
            break;
    }
    ANJobsMgrBC::PushJobSendMsg(handler, node, *this);
    ANJobsMgrBC::PushJobMoveByAnim(handler, node, *this, buffer);
    return 1;
}

// After the last chunk the read position stays at its end, so the bones
// keep their final keys and nothing is read again.
bool ANAnimationKF::NextChunk(const ANAnimationHandler& handler)
{
    const RZHAnim* animation = GetAnim();
    if (animation == nullptr || mKFData.muiChunk + 1u >= mKFData.ChunkCount(handler, *animation))
        return false;
    // The index moves on even if the new chunk's bytes are not there yet, so a later update tries
    // this same chunk again.
    ++mKFData.muiChunk;
    mKFData.muiOffset = 0;
    return mKFData.CurrentData(handler, *animation) != nullptr && mKFData.muiChunkSize != 0;
}

int ANAnimationKF::JobReadKFTerminate(ANJobReadKF_OUT& out, int state)
{
    mCamera.JobReadKFTerminate(out.mpAnim, out);
    if (out.muiFlags & ANJobReadKF_OUT::kRetarget)
        ApplyRetargeting(out);
    if (out.miConsumed > 0) {
        mKFData.muiOffset += static_cast<uint32_t>(out.miConsumed);
        // Reset so that a second pass with the same out does not count these bytes again.
        out.miConsumed = ANJobReadKF_OUT::kNothingRead;
        // At offset 900 of a 1000-byte chunk, 100 consumed bytes reach the end, and exhaustion is
        // reported whatever state says.
        if (mKFData.muiOffset >= mKFData.muiChunkSize)
            return kReadChunkExhausted;
    }
    return state == kReadState2 ? kReadState2 : kReadDone;
}

void ANAnimationKF::ApplyRetargeting(ANJobReadKF_OUT& out) const
{
    if ((out.muiFlags & ANJobReadKF_OUT::kNoBufferWrite) || out.mpBoneMap == nullptr)
        return;
    ANAnimBuffer& buffer = *out.mpBuffer;
    const RZHierarchy* hierarchy = out.mpHandler->GetHierarchy();
    for (uint32_t i = 0; i < out.muiBoneCount; ++i) {
        const uint32_t bone = out.mpBoneMap[i];
        if (bone == ANJobsKF::kUnmapped || bone >= buffer.muiBoneCount || bone >= hierarchy->GetNodeCount())
            continue;
        float* translation = buffer.mpTransforms[bone].mafTranslation;
        const bool keep = bone < ANJobReadKF_OUT::kBoneSetBytes * 8 && (out.InSetA(bone) || out.InSetB(bone));
        for (unsigned int k = 0; k < 3; ++k) {
            // A kept bone takes the object's rest translation; the others, and kept bones when
            // there are no rest transforms, are scaled, so 0.4 at scale 1.5 becomes 0.6.
            if (keep && out.mpRestTransforms != nullptr)
                translation[k] = out.mpRestTransforms[bone].mafTranslation[k];
            else
                translation[k] *= out.mfRetargetScale;
        }
    }
}

void ANAnimationKF::SetKFTime(ANAnimationHandler& handler, ANAnimBuffer*, float newTime, float oldTime)
{
    // A step forward needs no work here, because CreateJobs reads on to the new time.
    if (newTime >= oldTime)
        return;
    const RZHAnim* animation = GetAnim();
    // A step back rewinds to chunk 0, and the next update reads forward from there; if the first
    // chunk has no bytes the slot stops.
    if (animation == nullptr || !mKFData.Init(handler, *animation, mKFData.mucFromCutscene != 0))
        Stop(handler);
}

int ANAnimationKF::UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if ((mSphere.muiFlags & ANSphereKF::kPresent) == 0 || hierarchy == nullptr)
        return 0;
    const float* from = mSphere.mafStart;
    float values[4];
    for (unsigned int i = 0; i < 4; ++i)
        values[i] = from[i];
    if (mSphere.muiFlags & ANSphereKF::kInterpolate) {
        const float length = mSphere.mfEndTime - mSphere.mfStartTime;
        // A start key later than the slot's time, or a span without length, gives 1 and so the end
        // key.
        const float u = length > 0.0f && mSphere.mfStartTime <= mfTime
                            ? ANJobsKF::LinearInterpolation(mfTime, mSphere.mfStartTime, length)
                            : 1.0f;
        for (unsigned int i = 0; i < 4; ++i)
            values[i] = u >= 1.0f ? mSphere.mafEnd[i] : from[i] + (mSphere.mafEnd[i] - from[i]) * u;
    }
    // The sphere follows the skeleton's first bone, at its rest translation.
    const CMTransforms* rest = hierarchy->GetNodeTransforms();
    const float* reference = rest != nullptr ? rest[0].mafTranslation : nullptr;
    sphere.mCenter = BUVector3(values[0], values[1], values[2]);
    if (reference != nullptr)
        sphere.mCenter += BUVector3(reference[0], reference[1], reference[2]);
    sphere.mRadius = values[3];
    return 1;
}

BUVector3 ANAnimationKF::MoveByAnimGetAngularVelocity(const BUQuaternion& rotation, float dt)
{
    // Rounding can push w slightly past 1, where acos gives NaN.
    const float w = std::fmin(std::fmax(rotation.w, -1.0f), 1.0f);
    const float angle = 2.0f * std::acos(w);
    const float rate = angle / dt;
    const float k = rate >= kMinRate ? std::sin(angle / 2.0f) / rate : dt * 0.5f - dt * kSeriesFactor * angle * angle;
    // Also catches a dt of 0, for which k comes out as 0, before the divisions.
    if (k < kMinAxisScale)
        return BUVector3(0.0f, 0.0f, 0.0f);
    return BUVector3(rotation.x / k, rotation.y / k, rotation.z / k);
}

int ANAnimationKF::FillBuffer(ANAnimationHandler& handler, ANAnimBuffer* buffer, const AnimCueParams& params)
{
    RZResource* resource = RZResourceMgrBC::GetRes(params.muiCue, false);
    if (resource == nullptr)
        return 0;
    if (resource->GetType() != CM_RESOURCE_HANIM) {
        resource->Release();
        return 0;
    }
    auto* animation = static_cast<RZHAnim*>(resource);
    ANAnimationKF slot;
    slot.AdoptResource(animation);
    slot.mKFData.Init(handler, *animation, (params.muiFlags & kFlagCutsceneKeys) != 0);
    // The keys serve this call alone, so they come from the work buffer when it has room.
    slot.InitializeKFData(handler, true);
    ANJobsBlend::ResetUpdate(*buffer);
    if (animation->GetHeaderFlags() & kAnimAdditive)
        buffer->muiState |= ANAnimBuffer::kStateAdditive;
    else
        buffer->muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateAdditive);
    const float duration = animation->GetDuration();
    ANUpdateNode node;
    // Clamped to the animation: -1 becomes 0, and 5 in a 2-second animation becomes 2. Reading
    // runs from the stream's start to this time.
    node.mfNewTime = params.mfStartTime < 0.0f ? 0.0f : std::fmin(params.mfStartTime, duration);
    node.mfWeight = 1.0f;
    node.mfMoveWeight = 1.0f;
    node.mpBuffer = buffer;
    const int result = slot.CreateJobs(handler, node, buffer);
    slot.FreeKeys();
    // This slot acquired no discardable data. Dropping the resource now leaves StopKF, run by the
    // destructor, with no animation to release such data for.
    slot.SetResource(nullptr);
    slot.mpBoneMap = nullptr;
    return result;
}
