/*
 * Turns the direction from a point on the character to a target into strengths for additive
 * animations. PlayProc copies the record, loads the slots through AddAnim and seeds mSaved.
 * UpdateProc then measures a horizontal and a vertical angle, picks one slot for each and passes
 * both to WriteChoice, which fills the output through UpdateAnimWithFactor. The chosen slots and
 * their factors are remembered, so Replay can rebuild the same pose when the step is zero. Free
 * returns the slots' resources, both from Stop and from the destructor.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralAutoAdd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/Procedural/ANProcMath.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// The axis must be of unit length. With v = (3, 4, 0) and axis = (0, 1, 0) the dot is 4 and (3, 0,
// 0) remains.
BUVector3 WithoutAlong(const BUVector3& v, const BUVector3& axis)
{
    return v - axis * v.Dot(axis);
}

// acos(|u . w|) for unit vectors, exact near 0 where acos is not.
float UnsignedAngle(const BUVector3& u, const BUVector3& w)
{
    // The absolute dot folds the result into 0 to pi/2: directions 150 degrees apart give 30. The
    // callers recover the lost sign from separate dot products.
    return std::atan2((u ^ w).Length(), std::fabs(u.Dot(w)));
}

} // namespace

ANProceduralAutoAdd::~ANProceduralAutoAdd()
{
    // Needed even though Stop frees too: once the base destructor runs, this class's overrides are
    // no longer reached. After a Stop the slots are already empty and this does nothing.
    Free();
}

void ANProceduralAutoAdd::Free()
{
    for (ANProcAAInfo& slot : maSlots) {
        if (slot.mpResource == nullptr)
            continue;
        // The data goes back before the reference, while the resource is still held. Without a
        // manager the reference is dropped all the same.
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(slot.mpResource, false);
        slot.mpResource->Release();
        // Clearing the slot is what makes a second Free harmless.
        slot = ANProcAAInfo();
    }
}

void ANProceduralAutoAdd::Stop(ANAnimationHandler& handler)
{
    Free();
    ANProcedural::Stop(handler);
}

// The slot must be below kSlots. The old animation is given up before the new handle is checked,
// so a refused handle leaves the slot empty rather than unchanged.
bool ANProceduralAutoAdd::AddAnim(ANAnimationHandler& handler, unsigned int slot, ResourceHandle animation)
{
    ANProcAAInfo& info = maSlots[slot];
    if (info.mpResource != nullptr) {
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(info.mpResource, false);
        info.mpResource->Release();
    }
    info = ANProcAAInfo();
    float duration = 0.0f;
    bool additive = false;
    RZResource* resource = ANValidation::ValidateResourceType(handler, animation, false, duration, additive);
    if (resource == nullptr)
        return false;
    if (resource->GetType() != CM_RESOURCE_HANIM || !additive) {
        // A successful validation hands over a reference, which has to be returned when the
        // animation is refused.
        resource->Release();
        return false;
    }
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(resource, RZ_DISCARDABLE_PRIORITY_LOW, false);
    info.mpResource = resource;
    // The time starts at the full duration, and the aiming code does not advance it, so
    // UpdateAnimWithFactor samples each pose at the animation's end.
    info.mfTime = duration;
    return true;
}

void ANProceduralAutoAdd::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    const auto& record = *static_cast<const AnimCueProcAutoAdd*>(params);
    if (record.mHeader.muiSize >= sizeof(AnimCueProcAutoAdd)) {
        mRecord = record;
    } else {
        // A shorter record ends before the offset mode and the options, so only its own bytes are
        // copied and those two fields get neutral values.
        std::memcpy(static_cast<void*>(&mRecord), &record, AnimCueProcAutoAdd::kShortSize);
        mRecord.mucOffsetMode = AnimCueProcAutoAdd::kOffsetNone;
        mRecord.muiOptions = 0;
    }
    ANProcedural::PlayProc(handler, params, count);
    for (unsigned int slot = 0; slot < kSlots; ++slot) {
        // A failed load is not an error here: the slot stays empty and UpdateAnimWithFactor later
        // skips it.
        if (mRecord.maSlots[slot].muiAnimation != kNoResourceHandle)
            AddAnim(handler, slot, mRecord.maSlots[slot].muiAnimation);
    }
    BUMatrix frame;
    ComputeTargettingMatrix(handler, frame);
    // Gives the reaction speed limit a starting point and direction. UpdateProc refreshes only the
    // origin itself.
    mSaved.mOrigin = frame.GetRow(3);
    mSaved.mDirection = frame.GetRow(2);
}

void ANProceduralAutoAdd::ComputeTargettingMatrix(ANAnimationHandler& handler, BUMatrix& out) const
{
    // An index outside the skeleton selects the object's own matrix instead of a bone's.
    if (mRecord.muiTargetingBone < handler.GetBoneCount())
        ANUtils::ComputeModelWorldMatrix(handler, mRecord.muiTargetingBone, false, &out);
    else
        ANProcTargetInfo::GetObjectMatWS(handler, out);
    const float* o = mRecord.mafTargetingOffset;
    const BUVector3 offset(o[0], o[1], o[2]);
    BUVector3 position = out.GetRow(3);
    switch (mRecord.mucOffsetMode) {
    case AnimCueProcAutoAdd::kOffsetObject: {
        BUMatrix object;
        ANProcTargetInfo::GetObjectMatWS(handler, object);
        // The position is replaced, not shifted: the point depends on the object alone, and the
        // bone contributes only its axes.
        object.TransformPoint(position, offset);
        break;
    }
    case AnimCueProcAutoAdd::kOffsetWorld:
        position += offset;
        break;
    case AnimCueProcAutoAdd::kOffsetBone:
        out.TransformPoint(position, offset);
        break;
    default:
        break;
    }
    // The position is kept apart until here, so that the bone mode transforms the offset with the
    // unshifted matrix.
    out.SetRow(3, position);
}

bool ANProceduralAutoAdd::UpdateAnimWithFactor(ANAnimationHandler& handler, ANAnimBuffer* buffer, unsigned int slot,
                                               float factor)
{
    ANProcAAInfo& info = maSlots[slot];
    // The negated comparison also turns away a NaN factor.
    if (info.mpResource == nullptr || !(factor >= kMinFactor))
        return false;
    if (ANUtils::FillBufferWithAnim(handler, *buffer, info.mpResource->GetHandle(), info.mfTime) == 0)
        return false;
    buffer->muiState |= ANAnimBuffer::kStateAdditive;
    buffer->mfWeight = factor;
    // Stored only after a successful fill, for Replay to reuse.
    info.mfLastFactor = factor;
    return true;
}

bool ANProceduralAutoAdd::WriteChoice(ANAnimationHandler& handler, ANProcUpdate& update, int side, float sideFactor,
                                      int vertical, float verticalFactor)
{
    ANAnimBuffer& out = *update.mpOutput;
    const float weight = std::clamp(update.mfWeight, 0.0f, 1.0f);
    if (side != kNoSlot && UpdateAnimWithFactor(handler, &out, static_cast<unsigned int>(side), sideFactor)) {
        miLastSide = side;
        ANAnimBuffer* work = Buffer::GetBuffer(handler);
        if (work == nullptr) {
            // With no scratch buffer the side pose goes out alone. Its weight is factor times
            // update weight: 0.5 and 0.8 give 0.4.
            out.mfWeight *= weight;
            return true;
        }
        ANJobsBlend::ResetUpdate(*work);
        if (vertical != kNoSlot && UpdateAnimWithFactor(handler, work, static_cast<unsigned int>(vertical),
                                                        verticalFactor)) {
            miLastVertical = vertical;
            ANJobsBlend::AddAdd(out, out, work, kCombineWeight);
            // Assigned rather than multiplied: the combined pose carries only the update's weight,
            // unlike the single-pose paths.
            out.mfWeight = weight;
        } else {
            out.mfWeight *= weight;
        }
        Buffer::ReleaseBuffer(work);
        return true;
    }
    // Reached when no side pose was written, so the vertical one can fill the output directly
    // without a scratch buffer.
    if (vertical == kNoSlot ||
        !UpdateAnimWithFactor(handler, &out, static_cast<unsigned int>(vertical), verticalFactor))
        return false;
    out.mfWeight *= weight;
    miLastVertical = vertical;
    return true;
}

// With no remembered slot both factors are 0 and WriteChoice returns false, leaving the output
// reset.
bool ANProceduralAutoAdd::Replay(ANAnimationHandler& handler, ANProcUpdate& update)
{
    ANJobsBlend::ResetUpdate(*update.mpOutput);
    const int side = miLastSide;
    const int vertical = miLastVertical;
    const float sideFactor = side != kNoSlot ? maSlots[side].mfLastFactor : 0.0f;
    const float verticalFactor = vertical != kNoSlot ? maSlots[vertical].mfLastFactor : 0.0f;
    return WriteChoice(handler, update, side, sideFactor, vertical, verticalFactor);
}

int ANProceduralAutoAdd::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    if (update.mfWeight == 0.0f)
        return 0;
    update.muiPhase &= ~ANProcUpdate::kEvaluated;
    if (update.mfStep == 0.0f)
        return Replay(handler, update) ? 1 : 0;
    BUMatrix object;
    ANProcTargetInfo::GetObjectMatWS(handler, object);
    BUVector3 x = object.GetRow(0);
    const BUVector3 y = object.GetRow(1);
    BUVector3 z = object.GetRow(2);
    // Makes the object's x axis the forward one. Taking -z as the side axis keeps the frame
    // right-handed with y unchanged.
    if (mRecord.muiOptions & AnimCueProcAutoAdd::kOptionForwardX) {
        const BUVector3 forward = x;
        x = -z;
        z = forward;
    }
    BUMatrix frame;
    ComputeTargettingMatrix(handler, frame);
    mSaved.mOrigin = frame.GetRow(3);
    ANProcTargetInfo info(ANProcTargetInfo::kNoBone, update.mpInput);
    if (!info.ComputeTargetWorld(handler, mRecord.mTarget))
        return 0;
    info.AdjustTargetToReactionSpeed(mRecord.mTarget, update.mfStep, mSaved);
    BUVector3 v = info.mTarget - mSaved.mOrigin;
    if (v.Length() < kMinDistance)
        return 0;
    ANProcMath::Normalise(v);
    BUVector3 h = WithoutAlong(v, y);
    // Since v has unit length, this cuts off directions within about 1.8 degrees of the vertical,
    // where the horizontal angle has no meaning.
    if (h.LengthSq() < kMinHorizontalSq)
        return 0;
    ANProcMath::Normalise(h);
    // Dropping the side component leaves the elevation in the y-z plane. When the target lies
    // within about 24 degrees of the side axis that remainder is too short to be steady, so the
    // elevation is measured in the x-y plane instead.
    BUVector3 p = WithoutAlong(v, x);
    BUVector3 reference = z;
    if (p.Length() < kMinVertical) {
        p = WithoutAlong(v, z);
        reference = x;
    }
    if (!ANProcMath::Normalise(p))
        return 0;
    const float verticalAngle = UnsignedAngle(p, reference);
    const int vertical = v.Dot(y) >= 0.0f ? AnimCueProcAutoAdd::kSlotUp : AnimCueProcAutoAdd::kSlotDown;
    const float horizontalAngle = UnsignedAngle(h, z);
    const int side = v.Dot(x) < 0.0f ? AnimCueProcAutoAdd::kSlotSideMinusX : AnimCueProcAutoAdd::kSlotSidePlusX;
    ANJobsBlend::ResetUpdate(*update.mpOutput);
    miLastSide = miLastVertical = kNoSlot;
    // The factor grows linearly up to the slot's full angle: an angle of 0.5 with a full angle of
    // 1 gives 0.5, and with 0.4 it is held at 1.
    const float sideFactor = std::clamp(horizontalAngle / mRecord.maSlots[side].mfFullAngle, 0.0f, 1.0f);
    const float verticalFactor = std::clamp(verticalAngle / mRecord.maSlots[vertical].mfFullAngle, 0.0f, 1.0f);
    return WriteChoice(handler, update, side, sideFactor, vertical, verticalFactor) ? 1 : 0;
}

// Only the target changes; animations, options and the saved direction stay, so the aim continues
// from where it was. A target that fails validation leaves the old one in use.
void ANProceduralAutoAdd::UpdateTarget(ANAnimationHandler&, const AnimCueParams* params, unsigned int count)
{
    if (params == nullptr || count == 0 || params->mHeader.muiSize < AnimCueProcAutoAdd::kShortSize)
        return;
    const ProceduralTarget& target = static_cast<const AnimCueProcAutoAdd*>(params)->mTarget;
    if (ANProcTargetInfo::ValidateTarget(target))
        mRecord.mTarget = target;
}
