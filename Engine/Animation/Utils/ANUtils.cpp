/*
 * Converts between bone transforms and matrices and chains them up the skeleton, from bone to
 * object to world space. Pose queries read each bone from the buffer and fall back to the
 * handler's frames, while model queries start from the rest matrices. World queries also climb the
 * object hierarchy: an object attached to a parent's bone asks for that bone's world matrix, which
 * may in turn climb to the next parent. The remaining functions fill buffers and search the
 * skeleton.
 */
#include "Engine/Animation/Utils/ANUtils.h"

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// The parent bone, or kNoBone at a root (any index past the skeleton ends a walk).
unsigned int ParentOf(const ANAnimationHandler& handler, unsigned int bone)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (hierarchy == nullptr || bone >= hierarchy->GetNodeCount())
        return ANUtils::kNoBone;
    const unsigned int parent = hierarchy->GetNodes()[bone].muiParent;
    // A parent index outside the skeleton marks a root, so it is turned into the one value the
    // ancestor loops test for.
    return parent < hierarchy->GetNodeCount() ? parent : ANUtils::kNoBone;
}

const BUMatrix& RestLocal(const ANAnimationHandler& handler, unsigned int bone)
{
    return handler.GetHierarchy()->GetNodes()[bone].mLocal;
}

const BUMatrix& FrameLocal(const ANAnimationHandler& handler, unsigned int bone)
{
    return handler.GetFrames()[bone].mLocal;
}

} // namespace

namespace ANUtils {

void MatrixFromTransforms(const CMTransforms& transforms, BUMatrix& out)
{
    // The quaternion must be unit length, since nothing here normalizes it. Matrices act on row
    // vectors, with translation in row 3. For a quarter turn about z (z = w = 0.7071), row 0 comes
    // out as (0, 1, 0), so the bone's x axis points along y; an x scale of 2 makes it (0, 2, 0).
    const float x = transforms.mafRotation[0];
    const float y = transforms.mafRotation[1];
    const float z = transforms.mafRotation[2];
    const float w = transforms.mafRotation[3];
    const float* s = transforms.mafScale;
    const float* t = transforms.mafTranslation;
    const float rows[3][3] = {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)},
                              {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)},
                              {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = rows[r][c] * s[r];
        out.m[r][3] = 0.0f;
    }
    out.m[3][0] = t[0];
    out.m[3][1] = t[1];
    out.m[3][2] = t[2];
    out.m[3][3] = 1.0f;
}

void TransformsFromMatrix(const BUMatrix& matrix, CMTransforms& out)
{
    BUVector3 scale;
    BUQuaternion rotation;
    BUVector3 translation;
    matrix.Decompose(scale, rotation, translation);
    out.mafScale[0] = scale.x;
    out.mafScale[1] = scale.y;
    out.mafScale[2] = scale.z;
    out.mafRotation[0] = rotation.x;
    out.mafRotation[1] = rotation.y;
    out.mafRotation[2] = rotation.z;
    out.mafRotation[3] = rotation.w;
    out.mafTranslation[0] = translation.x;
    out.mafTranslation[1] = translation.y;
    out.mafTranslation[2] = translation.z;
}

void GetLocalMatrix(ANAnimationHandler& handler, const ANAnimBuffer& buffer, unsigned int bone, BUMatrix* out)
{
    // The count is tested first because IsPresent may read the bit set, which has no bits past
    // muiBoneCount.
    if (bone < buffer.muiBoneCount && buffer.IsPresent(bone))
        MatrixFromTransforms(buffer.mpTransforms[bone], *out);
    else
        *out = FrameLocal(handler, bone);
}

void ComputeObjSpaceMatrix(ANAnimationHandler& handler, const ANAnimBuffer& buffer, unsigned int bone, BUMatrix* out)
{
    GetLocalMatrix(handler, buffer, bone, out);
    // Each ancestor's matrix goes on the right, so the bone's own transform applies first and the
    // root's last. Ancestors are looked up one by one, so a chain can mix posed bones with bones
    // taken from the frames.
    for (unsigned int a = ParentOf(handler, bone); a != kNoBone; a = ParentOf(handler, a)) {
        BUMatrix local;
        GetLocalMatrix(handler, buffer, a, &local);
        out->Multiply(*out, local);
    }
}

void ComputeWorldMatrix(ANAnimationHandler& handler, const ANAnimBuffer* buffer, unsigned int bone, BUMatrix* out)
{
    if (buffer == nullptr)
        buffer = handler.GetTopTree().GetBuffer(handler);
    ComputeObjSpaceMatrix(handler, *buffer, bone, out);
    GO3dObjBC* object = handler.GetObject();
    if (object == nullptr)
        return;
    // The object's own placement has to come before the parent's, because it is expressed relative
    // to that parent.
    out->Multiply(*out, object->localMatrix);
    if (object->parent == nullptr)
        return;
    BUMatrix parent;
    ComputeParentObjectWorldMatrix(*object, nullptr, &parent);
    out->Multiply(*out, parent);
}

// Attached at a bone of an animated 3D parent: that bone as the parent's
// pose places it; otherwise the parent's own matrix.
void ComputeParentObjectWorldMatrix(GO3dObjBC& object, const BUFrame*, BUMatrix* out)
{
    // The object must have a parent; callers check this, as the pointer is used at once.
    GOGameObj* parent = object.parent;
    if (parent->type == GAMEOBJ_3DOBJ && object.parentBone != GOGameObj::kNoBone) {
        auto* parent3d = static_cast<GO3dObjBC*>(parent);
        ANAnimationHandler* handler = parent3d->GetAnimHandlerInstancePtr();
        // If the parent has no handler, no frames or no such bone, the attachment falls back to
        // the parent's own matrix.
        if (handler != nullptr && handler->GetFrames() != nullptr && object.parentBone < handler->GetBoneCount()) {
            // The null buffer selects the parent's top-tree pose, and this call also applies the
            // parent's own placement and ancestors.
            ComputeWorldMatrix(*handler, nullptr, object.parentBone, out);
            return;
        }
    }
    *out = parent->worldMatrix;
}

void ComputeModelObjSpaceMatrix(ANAnimationHandler& handler, unsigned int bone, bool restParents, BUMatrix* out)
{
    *out = RestLocal(handler, bone);
    // restParents affects only the ancestors; the bone itself uses its rest matrix either way.
    // With false, the result is the unposed bone hanging from its parents' current frames. The
    // handler must have a hierarchy, since RestLocal does not test for one.
    for (unsigned int a = ParentOf(handler, bone); a != kNoBone; a = ParentOf(handler, a))
        out->Multiply(*out, restParents ? RestLocal(handler, a) : FrameLocal(handler, a));
}

void ComputeModelWorldMatrix(ANAnimationHandler& handler, unsigned int bone, bool restParents, BUMatrix* out)
{
    ComputeModelObjSpaceMatrix(handler, bone, restParents, out);
    GO3dObjBC* object = handler.GetObject();
    if (object == nullptr)
        return;
    BUMatrix placement;
    if (object->parent != nullptr)
        ComputeParentObjectWorldMatrix(*object, nullptr, &placement);
    else
        placement = object->localMatrix;
    out->Multiply(*out, placement);
}

void FillBufferWithCurrentBonePos(ANAnimationHandler& handler, ANAnimBuffer& buffer)
{
    const unsigned int bones = buffer.muiBoneCount < handler.GetBoneCount() ? buffer.muiBoneCount
                                                                            : handler.GetBoneCount();
    // Leaving on zero bones also keeps bones - 1 below from wrapping to a huge index.
    if (handler.GetFrames() == nullptr || bones == 0)
        return;
    for (unsigned int bone = 0; bone < bones; ++bone) {
        TransformsFromMatrix(FrameLocal(handler, bone), buffer.mpTransforms[bone]);
        buffer.SetChanged(bone);
    }
    // The range is what limits the pose: bits left set beyond the last filled bone are ignored by
    // IsPresent.
    buffer.muiFirstChanged = 0;
    buffer.muiLastChanged = bones - 1;
    // Assigned rather than or-ed, so an additive mark from earlier use is cleared; these are full
    // local transforms. Morph weights are not touched.
    buffer.muiState = ANAnimBuffer::kStateWritten;
}

int FillBufferWithAnim(ANAnimationHandler& handler, ANAnimBuffer& buffer, ResourceHandle animation, float time)
{
    AnimCueParams params;
    params.muiCue = animation;
    params.mfStartTime = time;
    // Only the cue and start time are set; the other parameters keep their defaults.
    return ANAnimationKF::FillBuffer(handler, &buffer, params);
}

unsigned int FindChild(ANAnimationHandler& handler, unsigned int parentBone, unsigned int start)
{
    const RZHierarchy* hierarchy = handler.GetHierarchy();
    if (hierarchy == nullptr)
        return kNoBone;
    // To list all children, pass the last result plus one as the next start. With bone 0 as parent
    // of bones 1 and 2, the first call returns 1, start 2 returns 2, and start 3 finds none. The
    // default start skips children stored before their parent.
    const unsigned int first = start == kFromNextBone ? parentBone + 1 : start;
    for (unsigned int bone = first; bone < hierarchy->GetNodeCount(); ++bone) {
        if (hierarchy->GetNodes()[bone].muiParent == parentBone)
            return bone;
    }
    return kNoBone;
}

unsigned int FindAxisInChildDirection(ANAnimationHandler& handler, unsigned int bone, unsigned int child)
{
    BUMatrix boneMatrix;
    BUMatrix childMatrix;
    // Both bones are measured in the full rest pose, so the answer does not depend on what is
    // playing.
    ComputeModelObjSpaceMatrix(handler, bone, true, &boneMatrix);
    ComputeModelObjSpaceMatrix(handler, child, true, &childMatrix);
    BUVector3 direction = childMatrix.GetRow(3) - boneMatrix.GetRow(3);
    const float length = direction.Length();
    // Bones at the same position leave a zero direction; every dot product is then 0 and axis 0 is
    // returned.
    if (length > 0.0f)
        direction *= 1.0f / length;
    unsigned int best = 0;
    float bestDot = 0.0f;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        const float dot = boneMatrix.GetRow(static_cast<int>(axis)).Dot(direction);
        // Starting from 0 with a strict comparison rules out axes pointing away from the child,
        // and a tie keeps the lower axis. With unrotated, unscaled rows, direction (0.6, 0.8, 0)
        // gives axis 1, while (-1, 0, 0) matches none and gives 0. The rows keep their scale, so a
        // stretched axis weighs more.
        if (dot > bestDot) {
            bestDot = dot;
            best = axis;
        }
    }
    return best;
}

void ProjectOnPlane(const BUVector3& v, const BUVector3& n, BUVector3& inPlane, BUVector3& alongNormal)
{
    // For v = (3, 4, 0) and n = (0, 1, 0), alongNormal is (0, 4, 0) and inPlane is (3, 0, 0).
    // alongNormal must not be the same object as v, which is read again after this write.
    alongNormal = n * v.Dot(n);
    inPlane = v - alongNormal;
}

} // namespace ANUtils
