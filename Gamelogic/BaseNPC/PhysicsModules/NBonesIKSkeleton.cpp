/*
 * Holds working copies of bone matrices between the solvers and the 3D object. Initialize fills
 * the slots from the object, solvers change the copies through SetLocalMatrix, and
 * ForceLocalMatricesUpdate sends the marked ones back. Slots follow the sorted bone indices, not
 * the order of the names passed in, so callers find theirs with GetSkeletonBoneIndex.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKSkeleton.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIUtil.h"

void NBonesIKSkeleton::Initialize(GameObjHandle object, uint32_t count, const uint32_t* boneCrcs)
{
    mhObject = object;
    mTouched.Initialize(count);
    mBones.Initialize(count);
    mParents.Initialize(count);
    mLocals.Initialize(count);
    if (mBones.GetCount() != count || mLocals.GetCount() != count)
        return;
    for (uint32_t i = 0; i < count; ++i)
        mBones[i] = gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, boneCrcs[i]);
    // Sorting comes before the parent lookup, because parents are stored as slots and a later sort
    // would move them.
    gpAPIUtil->QuickSort(&CompareIndex, mBones.begin(), sizeof(uint32_t), count);
    for (uint32_t i = 0; i < count; ++i) {
        // A parent outside the list becomes kiNoSlot, which ends the walk in TouchFromToRoot.
        mParents[i] = GetSkeletonBoneIndex(gpAPI3dObj->BoneGetParent(object, nullptr, mBones[i]));
        mTouched[i] = 0;
        mLocals[i] = ReadBoneLocalMatrix(mBones[i]);
    }
}

int32_t NBonesIKSkeleton::GetSkeletonBoneIndex(uint32_t bone) const
{
    for (uint32_t i = 0; i < mBones.GetCount(); ++i) {
        if (mBones[i] == bone)
            return static_cast<int32_t>(i);
    }
    return kiNoSlot;
}

void NBonesIKSkeleton::TouchFromToRoot(int32_t slot)
{
    // Parents sort before their children, so the walk always ends.
    for (uint32_t guard = 0; slot != kiNoSlot; ++guard) {
        BU_ASSERT(guard < mBones.GetCount(), "bone parents form a loop");
        mTouched[Checked(slot)] = 1;
        slot = mParents[slot];
    }
}

void NBonesIKSkeleton::ForceLocalMatricesUpdate()
{
    for (uint32_t i = 0; i < mBones.GetCount(); ++i) {
        if (mTouched[i] == 0)
            continue;
        // Clearing the mark leaves the bone to its animation until something touches the slot
        // again.
        mTouched[i] = 0;
        // A slot that was only touched sends the copy it already held, which replaces the bone's
        // animated pose.
        const BXVector3 up = mLocals[i].GetRow(1);
        const BXVector3 at = mLocals[i].GetRow(2);
        const BXVector3 position = mLocals[i].GetTranslation();
        gpAPI3dObj->BoneSetLocalPos(mhObject, nullptr, mBones[i], &up, &at, &position);
    }
}

bool NBonesIKSkeleton::CompareIndex(const void* a, const void* b)
{
    return *static_cast<const uint32_t*>(a) < *static_cast<const uint32_t*>(b);
}

void NBonesIKSkeleton::SetLocalMatrix(int32_t slot, const BXMatrix4& local)
{
    const uint32_t index = Checked(slot);
    mLocals[index] = local;
    mTouched[index] = 1;
}

// Takes a bone index of the 3D object, not a slot.
BXMatrix4 NBonesIKSkeleton::ReadBoneLocalMatrix(uint32_t bone) const
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    gpAPI3dObj->BoneGetLocalPos(mhObject, nullptr, bone, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

uint32_t NBonesIKSkeleton::Checked(int32_t slot) const
{
    BU_ASSERT(slot >= 0 && static_cast<uint32_t>(slot) < mBones.GetCount(), "skeleton slot outside the skeleton");
    return static_cast<uint32_t>(slot);
}
