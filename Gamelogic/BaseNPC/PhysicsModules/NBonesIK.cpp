/*
 * Poses one bone chain so that its end reaches a target. Compute turns the hip, asks the shared
 * model for the pose whose reach equals the target distance, aims the chain root at the target and
 * hands the local matrices to WriteLocal, which stores them in the skeleton's copies. SetBonesList
 * and SetModel have to come first, because a solve needs both the slots and a model with the same
 * bone count.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIK.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKModel.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKSkeleton.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"

namespace {

// Turns a frame about directions given in its own space: rotation first.
BXMatrix4 TurnInOwnSpace(const BXQuaternion& q, const BXMatrix4& frame)
{
    BXMatrix4 turn;
    q.ToRotationMatrix(turn);
    return turn * frame;
}

} // namespace

void NBonesIK::SetBonesList(NBonesIKSkeleton* skeleton, uint32_t count, const uint32_t* boneCrcs)
{
    mpSkeleton = skeleton;
    mChain.Initialize(count);
    const GameObjHandle object = skeleton->GetObject();
    // A bone the skeleton lacks still takes its place as kiNoSlot, so that chain indices keep
    // matching the model's bones.
    for (uint32_t i = 0; i < mChain.GetCount(); ++i)
        mChain[i] = skeleton->GetSkeletonBoneIndex(gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, boneCrcs[i]));
}

void NBonesIK::SetHip(int32_t slot, const BXMatrix4& restFrame)
{
    miHipSlot = slot;
    mHipRest = restFrame;
}

BXMatrix4 NBonesIK::GetRestLocalMatrix(uint32_t index) const
{
    const int32_t slot = mChain[index];
    return slot != NBonesIKSkeleton::kiNoSlot ? mpSkeleton->GetLocalMatrix(slot) : BXMatrix4::sIdentity;
}

BXMatrix4 NBonesIK::TurnHip(const BXVector3& target, const BXMatrix4& frame)
{
    if (miHipSlot == NBonesIKSkeleton::kiNoSlot)
        return frame;
    const BXMatrix4 hip = mHipRest * frame;
    BXVector3 local = hip.GlobalToLocalPoint(target);
    // Dropping x leaves a turn about the hip's own x axis, from its -z axis toward the target.
    local.x = 0.0f;
    BXQuaternion q;
    q.SetAsTransform(BXVector3::sUnitInvZ, local);
    const BXMatrix4 turnedLocal = TurnInOwnSpace(q, mHipRest);
    WriteLocal(miHipSlot, turnedLocal);
    return turnedLocal * frame;
}

void NBonesIK::Compute(const BXVector3& target, const BXMatrix4& frame, BXVector3* outEnd, BXVector3* outCentre,
                       float shorten, float bend)
{
    // A leg whose chain length differs from the shared model's cannot use it.
    if (mfIKFactor == 0.0f || mpModel == nullptr || mpModel->IsEmpty() || mpModel->GetBoneCount() != mChain.GetCount())
        return;
    // The solve continues from the turned hip, so distance and aim are measured after its turn.
    const BXMatrix4 hip = TurnHip(target, frame);

    const BXMatrix4 root = mpModel->GetBaseFrame() * hip;
    const BXVector3 toTarget = target - root.GetTranslation();
    float distance = toTarget.Length();
    const BXVector3 direction = distance < kfNoLength ? BXVector3::sZero : toTarget * (1.0f / distance);
    const bool shortened = std::fabs(shorten) >= kfNoLength;
    // With the target 10 away and shorten 2, the pose is chosen for a reach of 8; moving the root
    // 2 toward the target below closes the gap.
    if (shortened)
        distance -= shorten;

    BXMatrix4 first;
    BXVector3 end;
    BXVector3 centre;
    const float t = mpModel->ComputeLerpCoef(distance, first, end, centre, NBonesIKModel::LERP_END);
    mfSolvedDistance = distance;
    // 0 is straight and 1 fully curled: reaches of 2 to 10 and a distance of 4 give 6 / 8 = 0.75.
    mfCurlRatio = std::clamp((mpModel->GetMaxReach() - distance) * mpModel->GetInvRange(), 0.0f, 1.0f);

    BXMatrix4 chainRoot = first * hip;
    if (shortened)
        chainRoot.SetTranslation(chainRoot.GetTranslation() + direction * shorten);
    // The bend comes before the aim, which then brings the displaced end back onto the line to the
    // target.
    if (bend != 0.0f) {
        const float c = std::cos(bend);
        const float s = std::sin(bend);
        const BXVector3 y = chainRoot.GetRow(1);
        const BXVector3 z = chainRoot.GetRow(2);
        chainRoot.SetRow(1, y * c - z * s);
        chainRoot.SetRow(2, y * s + z * c);
    }
    BXQuaternion aim;
    aim.SetAsTransform(end, chainRoot.GlobalToLocalPoint(target));
    chainRoot = TurnInOwnSpace(aim, chainRoot);
    mEnd = chainRoot.TransformPoint(end);
    mCentre = chainRoot.TransformPoint(centre);
    if (outEnd != nullptr)
        *outEnd = mEnd;
    if (outCentre != nullptr)
        *outCentre = mCentre;

    WriteLocal(mChain[0], BXMatrix4(hip, chainRoot));
    for (uint32_t j = 1; j < mChain.GetCount(); ++j) {
        BXMatrix4 local;
        mpModel->ComputeBoneMatrix(local, j, t);
        WriteLocal(mChain[j], local);
    }
}

void NBonesIK::WriteLocal(int32_t slot, const BXMatrix4& local)
{
    if (slot == NBonesIKSkeleton::kiNoSlot)
        return;
    if (mfIKFactor >= 1.0f) {
        mpSkeleton->SetLocalMatrix(slot, local);
        return;
    }
    BXMatrix4 blended;
    // The blend starts from the object's current pose, not from the stored copy, so repeated
    // solves do not build on their own results.
    blended.Lerp(mpSkeleton->ReadBoneLocalMatrix(mpSkeleton->GetBone(slot)), local, mfIKFactor);
    mpSkeleton->SetLocalMatrix(slot, blended);
}
