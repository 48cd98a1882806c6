/*
 * Gives a user evaluation the matrices of bones 0 to n - 1 in several spaces and carries its
 * changes back into the pose. Init must succeed before a matrix is asked for or set; Terminate
 * ends the evaluation and returns the memory. Each getter recomputes only what its stale flag asks
 * for, climbing to the parent where needed, and Set makes one space the source from which the
 * others are derived again. Bone indices are not checked by the getters or Set, so callers ask Has
 * first.
 */
#include "Engine/Animation/AnimType/Procedural/ANProcUserData.h"

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

MMWorkBuffer& Work()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

unsigned int TableBytes(unsigned int count)
{
    return count * static_cast<unsigned int>(sizeof(ANProcUserData::Bone));
}

} // namespace

bool ANProcUserData::Init(ANAnimationHandler& handler, const unsigned int* list, unsigned int length,
                          ANAnimBuffer* buffer)
{
    // A table already made in this handling goes back first: game code may
    // begin again.
    Terminate(false);
    // A failure from here on leaves the table empty, so Has is false for every bone.
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (length == 0 || hierarchy == nullptr || list[length - 1] >= hierarchy->GetNodeCount())
        return false;
    // The last entry must be the highest, since it alone sets the size: a list of 2, 5, 9 makes
    // ten records, 0 to 9, so that the bones between are there as well.
    const unsigned int count = list[length - 1] + 1;
    auto* bones = static_cast<Bone*>(Work().Get(TableBytes(count)));
    if (bones == nullptr)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int parent = hierarchy->GetNodes()[i].muiParent;
        bones[i].muiFlags = kAllStale;
        // A parent outside the table, as for a root, becomes kNoParent, which ends the climb in
        // GetObjSpaceMat.
        bones[i].muiParent = parent < count ? parent : kNoParent;
    }
    mpHandler = &handler;
    muiCount = count;
    mpBones = bones;
    mpBuffer = buffer;
    return true;
}

// Exact only for a matrix without scale or shear, where the transposed rotation is its inverse.
// With no rotation, a translation of (1, 2, 3) becomes (-1, -2, -3).
BUMatrix ANProcUserData::RigidInverse(const BUMatrix& m)
{
    BUMatrix out;
    out.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m.m[c][r];
    const BUVector3 t = m.GetRow(3);
    out.SetRow(3, -out.RotateVector(t));
    return out;
}

// A bone the user has not set takes its local matrix from the pose buffer. For a set bone it is
// derived backwards from the space that is still current, by taking out the parent or, for a root,
// the object's placement.
const BUMatrix& ANProcUserData::GetLocalMat(unsigned int bone)
{
    Bone& b = mpBones[bone];
    if ((b.muiFlags & kLocalStale) == 0)
        return b.mLocal;
    b.muiFlags &= ~kLocalStale;
    BUMatrix inverse;
    if ((b.muiFlags & kUserSet) && b.muiParent != kNoParent) {
        if (b.muiFlags & kWorldStale) {
            GetObjSpaceMat(b.muiParent).Invert(inverse);
            b.mObj.Multiply(b.mLocal, inverse);
        } else {
            b.mWorld.Multiply(b.mLocal, GetWorldInvMat(b.muiParent));
        }
    } else if ((b.muiFlags & kUserSet) && (b.muiFlags & kObjStale) == 0) {
        b.mLocal = b.mObj;
    } else if ((b.muiFlags & kUserSet) && (b.muiFlags & kWorldStale) == 0) {
        BUMatrix object;
        ANProcTargetInfo::GetObjectMatWS(*mpHandler, object);
        object.Invert(inverse);
        b.mWorld.Multiply(b.mLocal, inverse);
    } else {
        ANUtils::GetLocalMatrix(*mpHandler, *mpBuffer, bone, &b.mLocal);
    }
    return b.mLocal;
}

// Climbs recursively until it meets a bone whose object-space matrix is current or one without a
// parent, so asking for one bone also fills in the ancestors it passes.
const BUMatrix& ANProcUserData::GetObjSpaceMat(unsigned int bone)
{
    Bone& b = mpBones[bone];
    if ((b.muiFlags & kObjStale) == 0)
        return b.mObj;
    if (b.muiParent == kNoParent)
        b.mObj = GetLocalMat(bone);
    else
        GetLocalMat(bone).Multiply(b.mObj, GetObjSpaceMat(b.muiParent));
    b.muiFlags &= ~kObjStale;
    return b.mObj;
}

const BUMatrix& ANProcUserData::GetWorldMat(unsigned int bone)
{
    Bone& b = mpBones[bone];
    if ((b.muiFlags & kWorldStale) == 0)
        return b.mWorld;
    BUMatrix object;
    ANProcTargetInfo::GetObjectMatWS(*mpHandler, object);
    GetObjSpaceMat(bone).Multiply(b.mWorld, object);
    b.muiFlags &= ~kWorldStale;
    return b.mWorld;
}

const BUMatrix& ANProcUserData::GetWorldInvMat(unsigned int bone)
{
    Bone& b = mpBones[bone];
    if (b.muiFlags & kInvStale) {
        b.mInv = RigidInverse(GetWorldMat(bone));
        b.muiFlags &= ~kInvStale;
    }
    return b.mInv;
}

// The matrix is first brought up to date in the chosen space, so that rows not passed in keep
// their present values. After that only this space counts as current: setting in Object space
// leaves the flags at 0x1D, which is local, world and inverse stale plus kUserSet.
void ANProcUserData::Set(unsigned int bone, Space space, const BUMatrix3* rotation, const BUVector3* position)
{
    Bone& b = mpBones[bone];
    BUMatrix* target = nullptr;
    uint32_t current = 0;
    switch (space) {
    case Space::Local:
        GetLocalMat(bone);
        target = &b.mLocal;
        current = kLocalStale;
        break;
    case Space::Object:
        GetObjSpaceMat(bone);
        target = &b.mObj;
        current = kObjStale;
        break;
    case Space::World:
        GetWorldMat(bone);
        target = &b.mWorld;
        current = kWorldStale;
        break;
    }
    if (rotation != nullptr) {
        for (int r = 0; r < 3; ++r)
            target->SetRow(r, BUVector3(rotation->m[r][0], rotation->m[r][1], rotation->m[r][2]));
    }
    if (position != nullptr)
        target->SetRow(3, *position);
    b.muiFlags = ((b.muiFlags | kAllStale) & ~current) | kUserSet;
    SetDirtyChildren(bone);
}

void ANProcUserData::SetDirtyChildren(unsigned int bone)
{
    // One upward pass reaches all descendants only because a parent's index is lower than its
    // children's: each bone sees its parent's flags already updated.
    for (unsigned int j = bone + 1; j < muiCount; ++j) {
        const uint32_t parent = mpBones[j].muiParent;
        if (parent != kNoParent && (mpBones[parent].muiFlags & (kLocalStale | kObjStale | kWorldStale)))
            mpBones[j].muiFlags |= kObjStale | kWorldStale | kInvStale;
    }
}

void ANProcUserData::Terminate(bool write)
{
    if (mpBones == nullptr)
        return;
    for (unsigned int i = 0; write && i < muiCount; ++i) {
        ANAnimBuffer& buffer = *mpBuffer;
        if ((mpBones[i].muiFlags & kUserSet) == 0) {
            // Bones the user left alone are dropped from the buffer's changed bits; bone 10, for
            // example, is bit 2 of byte 1.
            buffer.mpChanged[i >> 3] &= static_cast<uint8_t>(~(1u << (i & 7)));
            continue;
        }
        BUVector3 scale;
        BUQuaternion rotation;
        BUVector3 translation;
        GetLocalMat(i).Decompose(scale, rotation, translation);
        ANProcedural::WriteBone(buffer, i,
                                CMTransforms{{translation.x, translation.y, translation.z},
                                             {rotation.x, rotation.y, rotation.z, rotation.w},
                                             {scale.x, scale.y, scale.z}});
    }
    // The size must match the one Init asked for, so the count is reset only afterwards.
    Work().Free(TableBytes(muiCount), mpBones);
    mpBones = nullptr;
    muiCount = 0;
}
