#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/DynArray.h"

// A private copy of the local matrices of the bones that inverse kinematics
// may move, in slots sorted by bone index (parents before children). Solvers
// change the copies and mark them touched; ForceLocalMatricesUpdate writes
// only the touched bones back to the 3D object.
class NBonesIKSkeleton {
public:
    static constexpr int32_t kiNoSlot = -1;

    // Reads the named bones of the object; a name that is no bone of it
    // stands for the engine's no-bone index.
    void Initialize(GameObjHandle object, uint32_t count, const uint32_t* boneCrcs);

    // The slot of a 3D-object bone index, kiNoSlot when absent.
    int32_t GetSkeletonBoneIndex(uint32_t bone) const;
    // Marks the slot and every parent slot up to the top.
    void TouchFromToRoot(int32_t slot);
    // Writes every touched slot to its bone and clears the marks.
    void ForceLocalMatricesUpdate();
    // The order of the bone index sort.
    static bool CompareIndex(const void* a, const void* b);

    uint32_t GetCount() const { return mBones.GetCount(); }
    GameObjHandle GetObject() const { return mhObject; }
    uint32_t GetBone(int32_t slot) const { return mBones[Checked(slot)]; }
    int32_t GetParent(int32_t slot) const { return mParents[Checked(slot)]; }
    bool IsTouched(int32_t slot) const { return mTouched[Checked(slot)] != 0; }
    const BXMatrix4& GetLocalMatrix(int32_t slot) const { return mLocals[Checked(slot)]; }
    // Replaces the slot's local matrix and marks it touched.
    void SetLocalMatrix(int32_t slot, const BXMatrix4& local);
    // The bone's local matrix as the object has it now (its animation).
    BXMatrix4 ReadBoneLocalMatrix(uint32_t bone) const;

private:
    uint32_t Checked(int32_t slot) const;

    GameObjHandle mhObject = kNoGameObjHandle;
    DynArray<uint8_t> mTouched;
    DynArray<uint32_t> mBones;
    DynArray<int32_t> mParents;
    DynArray<BXMatrix4> mLocals;
};
