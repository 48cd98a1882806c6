/*
 * Builds a frozen pose that makes up for a jump of the object, then delivers the two together.
 * InitTransition gathers world matrices, overrides some, and ReexpressUnder turns them into locals
 * under the new placement. Finish keeps that placement pending until UpdateProc applies it once.
 * The pose lives in mpProcBuffer, which has to be obtained through GetBufferProc and filled before
 * CurrentWorlds or ReexpressUnder runs.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionBone.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTransitionRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralTransition.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Animation/Utils/ANWorkMatrices.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// The axes are the orientation's rows.
BUMatrix MatrixOf(const BUMatrix3& orientation, const BUVector3& position)
{
    // Translation sits in row 3, so a bone's world matrix is its local times its parent's world.
    BUMatrix m;
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
        m.SetRow(row, BUVector3(orientation.m[row][0], orientation.m[row][1], orientation.m[row][2]));
    m.SetRow(3, position);
    return m;
}

} // namespace

bool ANProceduralTransitionBone::InitTransition(ANAnimationHandler& handler, ANAnimCue* cue,
                                                const AnimCueParams& params, AnimPlayInfo& request)
{
    const auto& record = static_cast<const AnimCueProcTransitionBone&>(params);
    if (cue == nullptr || !ANProceduralTransition::Accepts(params, ANRecordTag::kProcTransitionBone,
                                                           sizeof(AnimCueProcTransitionBone), params.mfTransitionTime))
        return false;
    mbPlaceThird = (params.muiFlags & AnimCueProcTransitionBone::kFlagPlaceThird) != 0;
    const uint8_t kind = ANProceduralTransition::NormalisedKind(params.mucTransition);
    // The destination is settled before the pose is built, so request may already be filled when a
    // missing buffer or hierarchy makes this return false. The caller has to go by the result.
    if (!ANProceduralTransition::ValidateDestination(handler, cue, params, kind, params.mfTransitionTime, request))
        return false;
    ANAnimBuffer* pose = GetBufferProc(handler);
    const unsigned int bones = handler.GetBoneCount();
    ANWorkMatrices worlds(bones);
    if (pose == nullptr || handler.GetHierarchy() == nullptr || (bones != 0 && worlds.Get() == nullptr))
        return false;
    ANJobsBlend::ResetUpdate(*pose);
    cue->CopyCurrentBuffer_HACK(handler, pose);
    CurrentWorlds(handler, worlds.Get());
    // Overrides go in between reading the worlds and re-expressing them. An unlisted child of a
    // placed bone therefore stays put, as its local is worked out against the parent's new matrix.
    // Indices past the skeleton are skipped, and a bone listed twice takes its last entry.
    for (uint32_t i = 0; record.mpBones != nullptr && i < record.muiBoneCount; ++i) {
        const AnimTransBone& placed = record.mpBones[i];
        if (placed.muiBone < bones)
            worlds.Get()[placed.muiBone] = MatrixOf(placed.mOrientation, placed.mPosition);
    }
    const BUMatrix placement = MatrixOf(record.mTargetOrientation, record.mTargetPosition);
    ReexpressUnder(handler, placement, worlds.Get());
    Finish(handler, params, placement);
    return true;
}

void ANProceduralTransitionBone::CurrentWorlds(ANAnimationHandler& handler, BUMatrix* worlds)
{
    // The array needs room for the handler's full bone count. The object must still stand at its
    // old placement, which is one reason its move is put off.
    for (unsigned int bone = 0; bone < handler.GetBoneCount(); ++bone)
        ANUtils::ComputeWorldMatrix(handler, mpProcBuffer, bone, &worlds[bone]);
}

void ANProceduralTransitionBone::ReexpressUnder(ANAnimationHandler& handler, const BUMatrix& placement,
                                                const BUMatrix* worlds)
{
    const CMHierarchyNode* nodes = handler.GetHierarchy()->GetNodes();
    // The handler and the buffer may disagree on the count; the smaller keeps both arrays in
    // range.
    const unsigned int bones = handler.GetBoneCount() < mpProcBuffer->muiBoneCount ? handler.GetBoneCount()
                                                                                   : mpProcBuffer->muiBoneCount;
    BUMatrix inverse;
    placement.Invert(inverse);
    // Parents are inverted from the worlds array, not from locals already written, so the bone
    // order doesn't matter. For unrotated bones, a parent at x = 5 and a child at x = 7 give a
    // local of 2. Bone 0 at x = 4 under a placement at x = 10 gets -6, which lands on 4 again once
    // the object has moved.
    for (unsigned int bone = 0; bone < bones; ++bone) {
        const unsigned int parent = nodes[bone].muiParent;
        BUMatrix parentInverse;
        if (bone != 0 && parent < bones)
            worlds[parent].Invert(parentInverse);
        BUMatrix local;
        // A bone whose parent index is out of range is treated like bone 0 and hangs directly from
        // the placement.
        worlds[bone].Multiply(local, bone != 0 && parent < bones ? parentInverse : inverse);
        CMTransforms transforms;
        ANUtils::TransformsFromMatrix(local, transforms);
        WriteBone(*mpProcBuffer, bone, transforms);
    }
    mpProcBuffer->muiState = ANAnimBuffer::kStateWritten;
}

void ANProceduralTransitionBone::Finish(ANAnimationHandler& handler, const AnimCueParams& params,
                                        const BUMatrix& placement)
{
    // Moving the object now would show the old pose at the new place until the first evaluation,
    // so the move waits for UpdateProc.
    mPlacement = placement;
    mbPlacementPending = true;
    ANProcedural::PlayProc(handler, &params, 1);
    // The source is evaluated in the transition's tree, never in a phase.
    muiFlags &= ~(kFlagPostPhysic | kFlagPrePhysic);
}

int ANProceduralTransitionBone::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    // Without a buffer the placement stays pending, so the object doesn't move without its
    // matching pose.
    if (mpProcBuffer == nullptr)
        return 0;
    // The move happens in the evaluation that first outputs the re-expressed pose; apart, the
    // bones would jump by the object's displacement. The flag is cleared even when there is no
    // object, which drops the placement.
    if (mbPlacementPending) {
        mbPlacementPending = false;
        if (handler.GetObject() != nullptr)
            handler.GetObject()->SetPos(mPlacement, true, true, mbPlaceThird);
    }
    ANJobsBlend::Replace(*update.mpOutput, *mpProcBuffer);
    return 1;
}
