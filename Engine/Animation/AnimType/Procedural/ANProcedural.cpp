/*
 * Creates procedural animations from play records and runs them either inside the animation tree
 * or in a pass before or after physics. Create checks the record, builds the object, starts it
 * and, if it belongs to a physics pass, links it into the handler's list. Update is called for the
 * tree node in each case; for a linked procedural it only notes the frame and weight, which
 * UpdatePhase needs later in the same frame. Both routes end in UpdateAnim and UpdateProc, which
 * write bones to an output buffer through helpers such as StartTransform and WriteBone. Stop must
 * undo the links before the object is destroyed.
 */
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

#include <cmath>
#include <new>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralAutoAddInertia.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralBanking.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralIK.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralInertia.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcInertia.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralMultiBoneTrack.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralPhoneme.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Where a kind may run: Post is linked after physics whatever its flags say, TreeOrFlags follows
// either physics flag, and TreeOrPre heeds only the one for before physics. With no matching flag,
// the last two stay in the tree.
enum class Phase { Tree, TreeOrPre, TreeOrFlags, Post };

uint32_t CurrentFrame()
{
    // Without an engine manager the frame is 0 on both sides of the comparison in UpdatePhase, so
    // the physics passes still run.
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

// A record shorter than its kind's is refused.
bool Fits(const AnimCueParams* params, unsigned int size)
{
    return params->mHeader.muiSize >= size;
}

// Every record of a targeted kind (at most four): a valid target and a
// bone of the skeleton.
template <class Record, uint32_t Record::*Bone>
bool ValidateTargets(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    // The records are read as an array stepping by sizeof(Record), so they must lie packed at
    // exactly that size. The member pointer picks which bone field is checked for each kind.
    if (!Fits(params, sizeof(Record)) || count > AnimCueProcBoneTrack::kMaxRecords)
        return false;
    const auto* records = static_cast<const Record*>(params);
    for (unsigned int i = 0; i < count; ++i) {
        if (!ANProcTargetInfo::ValidateTarget(records[i].mTarget) ||
            !ANValidation::ValidateBone(handler, records[i].*Bone))
            return false;
    }
    return true;
}

// Null means an unknown tag, a record that failed its checks or an allocation that failed; Create
// treats all three alike. The phase may already be set in that case and is then ignored.
ANProcedural* Make(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count, Phase& phase)
{
    switch (params->mHeader.muiTag) {
    case ANRecordTag::kProcBoneTrack:
        phase = Phase::TreeOrFlags;
        if (!ValidateTargets<AnimCueProcBoneTrack, &AnimCueProcBoneTrack::muiTrackBone>(handler, params, count))
            return nullptr;
        return new (std::nothrow) ANProceduralBoneTrack;
    case ANRecordTag::kProcMultiBoneTrack:
        phase = Phase::TreeOrFlags;
        if (!ValidateTargets<AnimCueProcMultiBoneTrack, &AnimCueProcMultiBoneTrack::muiLastBone>(handler, params,
                                                                                                count))
            return nullptr;
        return new (std::nothrow) ANProceduralMultiBoneTrack;
    case ANRecordTag::kProcIK:
        phase = Phase::Post;
        if (!ValidateTargets<AnimCueProcIK, &AnimCueProcIK::muiEndBone>(handler, params, count))
            return nullptr;
        return new (std::nothrow) ANProceduralIK;
    case ANRecordTag::kProcUser: {
        phase = Phase::TreeOrFlags;
        if (!Fits(params, sizeof(AnimCueProcParams)))
            return nullptr;
        auto* user = new (std::nothrow) ANProceduralUser;
        // The plain head is enough for this kind; the message id is read only when the record is
        // long enough to hold it.
        if (user != nullptr && Fits(params, sizeof(AnimCueProcUser)))
            user->SetMessageId(static_cast<const AnimCueProcUser*>(params)->muiMessageId);
        return user;
    }
    case ANRecordTag::kProcBanking:
        phase = Phase::Post;
        if (!Fits(params, sizeof(AnimCueProcBanking)) ||
            !ANValidation::ValidateBone(handler, static_cast<const AnimCueProcBanking*>(params)->muiLeanBone))
            return nullptr;
        return new (std::nothrow) ANProceduralBanking;
    case ANRecordTag::kProcAutoAdd:
        phase = Phase::TreeOrPre;
        if (!Fits(params, AnimCueProcAutoAdd::kShortSize))
            return nullptr;
        return new (std::nothrow) ANProceduralAutoAdd;
    case ANRecordTag::kProcInertia:
        phase = Phase::Post;
        if (!Fits(params, sizeof(AnimCueProcInertia)))
            return nullptr;
        return new (std::nothrow) ANProceduralInertia;
    case ANRecordTag::kProcAutoAddInertia:
        phase = Phase::Post;
        if (!Fits(params, sizeof(AnimCueProcAutoAddInertia)))
            return nullptr;
        return new (std::nothrow) ANProceduralAutoAddInertia;
    case ANRecordTag::kProcPhoneme:
        phase = Phase::TreeOrFlags;
        if (!Fits(params, sizeof(AnimCueProcParams)))
            return nullptr;
        return new (std::nothrow) ANProceduralPhoneme;
    default:
        return nullptr;
    }
}

} // namespace

ANProcedural::~ANProcedural()
{
    // There is no handler here, so the object cannot take itself out of the physics lists; that
    // has to happen earlier, through Stop or UnlinkPhases.
    ReleaseProcResources();
}

void ANProcedural::ReleaseProcResources()
{
    SetResource(nullptr);
    Buffer::ReleaseBuffer(mpProcBuffer);
    // Cleared because this runs from Stop and again from the destructor, and the buffer must be
    // given back once.
    mpProcBuffer = nullptr;
}

ANProcedural* ANProcedural::Create(ANAnimationHandler& handler, ANAnimCue&, const AnimCueParams* params,
                                   unsigned int count)
{
    if (params == nullptr || count == 0)
        return nullptr;
    Phase phase = Phase::Tree;
    ANProcedural* procedural = Make(handler, params, count, phase);
    if (procedural == nullptr)
        return nullptr;
    // PlayProc comes before Register because it overwrites muiFlags, and the phase bit that
    // Register adds would be lost.
    procedural->PlayProc(handler, params, count);
    const uint32_t flags = params->muiFlags;
    // After physics wins when both flags are set, so a procedural is linked into one list at most.
    // A bone track with both flags goes only into the list for after physics, while IK lands there
    // with neither.
    if (phase == Phase::Post || (phase == Phase::TreeOrFlags && (flags & kFlagPostPhysic)))
        procedural->Register(handler, true);
    else if ((phase == Phase::TreeOrFlags || phase == Phase::TreeOrPre) && (flags & kFlagPrePhysic))
        procedural->Register(handler, false);
    return procedural;
}

void ANProcedural::PlayProc(ANAnimationHandler&, const AnimCueParams* params, unsigned int)
{
    SetResource(gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetAnimProcRes(GetType()) : nullptr);
    mucState = kStatePlaying;
    // The flags come from the first record alone, even when several were passed.
    muiFlags = params->muiFlags;
}

void ANProcedural::Play(ANAnimationHandler&, AnimPlayInfo&) {}

// Puts the procedural at the head of its list. The object manager is told only when the list was
// empty, so an object is announced once however many procedurals it has; Unlink withdraws it when
// the last one goes.
void ANProcedural::Register(ANAnimationHandler& handler, bool post)
{
    muiFlags = ANValidation::ValidateAnimFlags(muiFlags | (post ? kFlagPostPhysic : kFlagPrePhysic));
    ANProcedural*& head = post ? handler.mpPostPhysicList : handler.mpPrePhysicList;
    // Has to be read before head is changed below.
    const bool wasEmpty = head == nullptr;
    (post ? mpNextPost : mpNextPre) = head;
    head = this;
    GO3dObjBC* object = handler.GetObject();
    if (!wasEmpty || object == nullptr || gpGameObjMgrPtr == nullptr)
        return;
    if (post)
        gpGameObjMgrPtr->AddPostPhysicAnim(object);
    else
        gpGameObjMgrPtr->AddPrePhysicAnim(object);
}

void ANProcedural::Unlink(ANAnimationHandler& handler, bool post)
{
    // Walking the links themselves, not the nodes, lets the head be removed like any other entry.
    // A procedural that is not in the list changes nothing.
    ANProcedural** link = post ? &handler.mpPostPhysicList : &handler.mpPrePhysicList;
    while (*link != nullptr && *link != this)
        link = post ? &(*link)->mpNextPost : &(*link)->mpNextPre;
    if (*link == nullptr)
        return;
    *link = post ? mpNextPost : mpNextPre;
    (post ? mpNextPost : mpNextPre) = nullptr;
    GO3dObjBC* object = handler.GetObject();
    if ((post ? handler.mpPostPhysicList : handler.mpPrePhysicList) != nullptr || object == nullptr ||
        gpGameObjMgrPtr == nullptr)
        return;
    if (post)
        gpGameObjMgrPtr->RemovePostPhysicAnim(object);
    else
        gpGameObjMgrPtr->RemovePrePhysicAnim(object);
}

// Only one list is searched, as Create links into one at most. With dropFlags the phase bit goes
// too, and Update then evaluates the procedural in the tree again.
void ANProcedural::UnlinkPhases(ANAnimationHandler& handler, bool dropFlags)
{
    if (muiFlags & kFlagPostPhysic) {
        Unlink(handler, true);
        if (dropFlags)
            muiFlags &= ~kFlagPostPhysic;
    } else if (muiFlags & kFlagPrePhysic) {
        Unlink(handler, false);
        if (dropFlags)
            muiFlags &= ~kFlagPrePhysic;
    }
}

void ANProcedural::Stop(ANAnimationHandler& handler)
{
    // Unlinking comes first, while the phase flags still tell which list to search and before the
    // buffer is released.
    UnlinkPhases(handler, false);
    ReleaseProcResources();
    ANAnimSlot::Stop(handler);
}

void ANProcedural::UpdateTarget(ANAnimationHandler&, const AnimCueParams*, unsigned int) {}

// Left of a procedural in the tree is the pose it works from; the first
// child of a blender has none, so it works from its own (reset) buffer
// and thereby from the bones as they stand.
int ANProcedural::Update(ANAnimationHandler& handler, ANUpdateNode& node)
{
    // Noted before the early return, because UpdatePhase skips a procedural whose frame is not the
    // current one and uses this weight for its blend.
    muiFrame = CurrentFrame();
    mfProcWeight = node.mfWeight;
    if (muiFlags & (kFlagPostPhysic | kFlagPrePhysic))
        return 0;
    ANProcUpdate update{ANProcUpdate::kPhaseTree, node.mfTimeStep, node.mfWeight,
                        node.mpBaseBuffer != nullptr ? node.mpBaseBuffer : node.mpBuffer, node.mpBuffer};
    const int written = UpdateAnim(handler, update);
    // The kind bits of the job are kept and only its state is replaced: run when bones were
    // written, new when there is nothing to take.
    node.muiJob = (node.muiJob & ANUpdateNode::kJobKindMask) |
                  (written != 0 ? ANUpdateNode::kJobStateRun : ANUpdateNode::kJobStateNew);
    return written != 0 ? 1 : 0;
}

int ANProcedural::UpdatePrePhysic(ANAnimationHandler& handler, float step)
{
    return UpdatePhase(handler, step, false);
}

int ANProcedural::UpdatePostPhysic(ANAnimationHandler& handler, float step)
{
    return UpdatePhase(handler, step, true);
}

// Evaluates from the tree's finished pose into the procedural's own buffer, then merges the result
// back into the tree. Nothing happens when Update did not run this frame, when a blended
// procedural has zero weight or when either buffer is missing.
int ANProcedural::UpdatePhase(ANAnimationHandler& handler, float step, bool post)
{
    const uint32_t phaseFlag = post ? kFlagPostPhysic : kFlagPrePhysic;
    const uint32_t blendFlag = post ? kFlagPostPhysicBlend : kFlagPrePhysicBlend;
    if ((muiFlags & phaseFlag) == 0 || muiFrame != CurrentFrame() ||
        ((muiFlags & blendFlag) && mfProcWeight == 0.0f))
        return 0;
    ANAnimBuffer* tree = handler.GetTopTree().GetBuffer(handler);
    ANAnimBuffer* own = GetBufferProc(handler);
    if (tree == nullptr || own == nullptr)
        return 0;
    ANProcUpdate update{post ? ANProcUpdate::kPhasePost : ANProcUpdate::kPhasePre, step, mfProcWeight, tree, own};
    if (UpdateAnim(handler, update) == 0)
        return 0;
    // The weight counts only with the blend flag: at 0.3 the result is blended in with that flag
    // and replaces the tree's bones without it.
    if ((muiFlags & blendFlag) && mfProcWeight < 1.0f)
        ANJobsBlend::Blend(*tree, *tree, own, mfProcWeight);
    else
        ANJobsBlend::Replace(*tree, *own);
    return 1;
}

int ANProcedural::UpdateAnim(ANAnimationHandler& handler, ANProcUpdate& update)
{
    // The output is cleared first because StartTransform prefers bones found there, and ones left
    // from an earlier evaluation would be taken for new results.
    ANJobsBlend::ResetUpdate(*update.mpOutput);
    return UpdateProc(handler, update);
}

int ANProcedural::UpdateProc(ANAnimationHandler&, ANProcUpdate&)
{
    // Zero means nothing was written, so the callers leave the pose alone.
    return 0;
}

// Made on first use and kept until ReleaseProcResources, so procedurals that stay in the tree
// never reach this allocation through UpdatePhase. A failed attempt returns null and is tried
// again on the next call.
ANAnimBuffer* ANProcedural::GetBufferProc(ANAnimationHandler& handler)
{
    if (mpProcBuffer == nullptr) {
        ANBufferSizes sizes;
        Buffer::GetBufferSizes(handler, sizes);
        mpProcBuffer = Buffer::GetBufferFromMemory(handler, false, sizes);
    }
    return mpProcBuffer;
}

float ANProcedural::GetAngle(const BUQuaternion& a, const BUQuaternion& b)
{
    // Dividing by a's squared length allows for drift in a, but b must be of unit length. Rounding
    // can push the quotient just past 1, where acos gives NaN, hence the clamp. A quotient of
    // 0.7071 gives 2 * 0.7854, a quarter turn; the result runs from 0 to two pi.
    const float w = a.Dot(b) / a.Dot(a);
    return 2.0f * std::acos(std::fmax(-1.0f, std::fmin(1.0f, w)));
}

// Besides storing the transform, this widens the buffer's range of changed bones: with 4 to 9
// present, writing bone 12 makes it 4 to 12, while an empty buffer gets 12 to 12.
void ANProcedural::WriteBone(ANAnimBuffer& out, unsigned int bone, const CMTransforms& transforms)
{
    // Must be worked out before the written state is set below, or a first write would be measured
    // against a meaningless range.
    const bool empty = !out.IsWritten() || out.muiFirstChanged > out.muiLastChanged;
    out.mpTransforms[bone] = transforms;
    out.SetChanged(bone);
    out.muiState |= ANAnimBuffer::kStateWritten;
    out.muiFirstChanged = empty || bone < out.muiFirstChanged ? bone : out.muiFirstChanged;
    out.muiLastChanged = empty || bone > out.muiLastChanged ? bone : out.muiLastChanged;
}

// The output is looked at first so that several changes to one bone in the same evaluation build
// on each other. After it come the input pose, the skeleton's rest pose and, with no rest pose,
// the identity with unit scale.
CMTransforms ANProcedural::StartTransform(ANAnimationHandler& handler, const ANProcUpdate& update, unsigned int bone)
{
    if (update.mpOutput->IsPresent(bone))
        return update.mpOutput->mpTransforms[bone];
    if (update.mpInput != nullptr && update.mpInput->IsPresent(bone))
        return update.mpInput->mpTransforms[bone];
    const CMTransforms* rest = handler.GetHierarchy()->GetNodeTransforms();
    return rest != nullptr ? rest[bone] : CMTransforms{{}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
}
