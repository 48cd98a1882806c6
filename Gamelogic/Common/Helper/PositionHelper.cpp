/*
 * Resolves a place in the world at the moment it is asked for. The constructors start from the
 * default one and hand over to Init or ReadArgs, which fill in the object, bone, offset, offset
 * type and orientation. GetPos and GetOri then read the current frame from the engine, so nothing
 * here caches a position. Without an object, mOffset is itself the world point; with one, it is
 * added to the base point in axes chosen by the offset type. The offset flag must match mOffset,
 * since GetPos turns the offset only when the flag is set.
 */
#include "Gamelogic/Common/Helper/PositionHelper.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"

namespace {

// An offset of at most this squared length counts as none.
constexpr float kfNoOffsetSquared = 1e-6f;
// The second form of "no bone".
constexpr uint32_t kuiNoBoneWord = 0xFFFFFFFFu;

} // namespace

PositionHelper::PositionHelper()
    : mOrientation(BXMatrix3::sZero),
      mhObject(GOGameObj::kNoHandle),
      meOffsetType(Enums::POSITIONOFFSET_WORLD),
      muiBone(kuiNoBone),
      muiFlags(0)
{}

PositionHelper::PositionHelper(const BXVector3& point) : PositionHelper()
{
    Init(point);
}

PositionHelper::PositionHelper(GameObjHandle object, const BXVector3* offset, Enums::PositionOffsetType_e type,
                               const BXMatrix3* orientation)
    : PositionHelper(object, kuiNoBone, offset, type, orientation)
{}

PositionHelper::PositionHelper(GameObjHandle object, unsigned int bone, const BXVector3* offset,
                               Enums::PositionOffsetType_e type, const BXMatrix3* orientation)
    : PositionHelper()
{
    Init(object, bone, offset, type, orientation);
}

// Delegating first matters here: ReadArgs ORs into muiFlags, so the flags need to start at 0.
PositionHelper::PositionHelper(const ParamDescBlocks::PositionHelperArgs* args) : PositionHelper()
{
    ReadArgs(args);
}

PositionHelper& PositionHelper::operator=(const ParamDescBlocks::PositionHelperArgs* args)
{
    ReadArgs(args);
    return *this;
}

// The squared length saves a square root, so the limit is a length of about 0.001: (0.0005, 0, 0)
// gives 2.5e-7 and no flag, (0.01, 0, 0) gives 1e-4 and the flag.
uint8_t PositionHelper::OffsetFlag(const BXVector3& offset)
{
    return offset.SquaredLength() > kfNoOffsetSquared ? kuiFlagHasOffset : 0;
}

// The fields a record ends before keep their "none" values.
void PositionHelper::ReadArgs(const ParamDescBlocks::PositionHelperArgs* args)
{
    using ParamDescBlocks::PositionHelperArgs;
    const uint32_t objectName =
        args ? args->ReadField<uint32_t>(PositionHelperArgs::kObjectOffset, PositionHelperArgs::kNone)
             : PositionHelperArgs::kNone;
    const uint32_t boneName = args ? args->ReadField<uint32_t>(PositionHelperArgs::kBoneOffset, PositionHelperArgs::kNone)
                                   : PositionHelperArgs::kNone;
    float offset[3] = {};
    for (int i = 0; args && i < 3; ++i)
        offset[i] = args->ReadField<float>(PositionHelperArgs::kOffsetOffset + 4 * i, 0.0f);
    mOffset = BXVector3(offset[0], offset[1], offset[2]);
    meOffsetType = static_cast<Enums::PositionOffsetType_e>(
        args ? args->ReadField<uint32_t>(PositionHelperArgs::kTypeOffset, Enums::POSITIONOFFSET_WORLD)
             : Enums::POSITIONOFFSET_WORLD);
    mhObject = objectName != PositionHelperArgs::kNone ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName)
                                                       : GOGameObj::kNoHandle;
    // A bone index has meaning only within an object, so the name is looked up after the object
    // has been found and is dropped without one.
    muiBone = (mhObject != GOGameObj::kNoHandle && boneName != PositionHelperArgs::kNone)
                  ? GLAPI3dObj::FindBoneIndexFromCRC(mhObject, nullptr, boneName)
                  : kuiNoBone;
    // The record carries no orientation, so with the identity here an offset of type 3 ends up
    // applied in world axes.
    mOrientation = BXMatrix3::sIdentity;
    muiFlags |= OffsetFlag(mOffset);
}

void PositionHelper::Init(const BXVector3& point)
{
    mOffset = point;
    mOrientation = BXMatrix3::sIdentity;
    mhObject = GOGameObj::kNoHandle;
    muiBone = kuiNoBone;
    meOffsetType = Enums::POSITIONOFFSET_WORLD;
    muiFlags = OffsetFlag(point);
}

void PositionHelper::Init(GameObjHandle object, unsigned int bone, const BXVector3* offset,
                          Enums::PositionOffsetType_e type, const BXMatrix3* orientation)
{
    mhObject = object;
    muiBone = bone;
    mOffset = offset ? *offset : BXVector3::sZero;
    meOffsetType = type;
    mOrientation = orientation ? *orientation : BXMatrix3::sIdentity;
    muiFlags = OffsetFlag(mOffset);
}

// Recomputes the flags from the offset instead of copying them from the other helper.
void PositionHelper::Init(const PositionHelper& other)
{
    Init(other.mhObject, other.muiBone, &other.mOffset, other.meOffsetType, &other.mOrientation);
}

// Offset, type, orientation and flags stay; the bone is reset because its index belonged to the
// previous object.
void PositionHelper::SetObjHandle(GameObjHandle object)
{
    mhObject = object;
    muiBone = kuiNoBone;
}

bool PositionHelper::HasBone() const
{
    return muiBone != kuiNoBone && muiBone != kuiNoBoneWord;
}

BXVector3 PositionHelper::GetPos() const
{
    BXVector3 out;
    GetPos(out);
    return out;
}

void PositionHelper::GetPos(BXVector3& out) const
{
    if (mhObject == GOGameObj::kNoHandle) {
        out = mOffset;
        return;
    }
    BXVector3 axes[3];
    BXVector3 base;
    if (HasBone())
        GLAPI3dObj::BoneGetWorldPos(mhObject, nullptr, muiBone, &axes[0], &axes[1], &axes[2], &base);
    else
        GLAPIGameObj::GetPos(mhObject, nullptr, &axes[0], &axes[1], &axes[2], &base);
    // An offset too small for the flag is still added, just not turned, whatever its type.
    if (meOffsetType == Enums::POSITIONOFFSET_WORLD || !(muiFlags & kuiFlagHasOffset)) {
        out = base + mOffset;
        return;
    }
    if (meOffsetType == Enums::POSITIONOFFSET_ORIENTATION) {
        out = base + mOffset * mOrientation;
        return;
    }
    // Bone axes for type 2 with a bone; the object's for type 1 and type 2
    // without one.
    if (meOffsetType != Enums::POSITIONOFFSET_BONE && HasBone())
        GLAPIGameObj::GetPos(mhObject, nullptr, &axes[0], &axes[1], &axes[2], nullptr);
    // Each offset component scales one axis. With axes (0, 1, 0), (-1, 0, 0), (0, 0, 1) and offset
    // (2, 1, 0) the result is base + (-1, 2, 0). For type 1 with a bone only the axes were
    // replaced by the object's; base is still the bone's position.
    out = base + axes[0] * mOffset.x + axes[1] * mOffset.y + axes[2] * mOffset.z;
}

// Neither mOrientation nor the offset type plays a part here; they only affect GetPos.
void PositionHelper::GetOri(BXMatrix3& out) const
{
    if (mhObject == GOGameObj::kNoHandle) {
        out = BXMatrix3::sIdentity;
        return;
    }
    BXVector3 axes[3];
    if (HasBone())
        GLAPI3dObj::BoneGetWorldPos(mhObject, nullptr, muiBone, &axes[0], &axes[1], &axes[2], nullptr);
    else
        GLAPIGameObj::GetPos(mhObject, nullptr, &axes[0], &axes[1], &axes[2], nullptr);
    for (int row = 0; row < 3; ++row)
        out.SetRow(row, axes[row]);
}
