/*
 * Works out where a procedural's target lies in the world and the local rotation that turns one
 * bone toward it. ComputeTargetWorld puts the point into mTarget and mLook,
 * AdjustTargetToReactionSpeed may then pull both back, and RotateToTarget reads mLook, while
 * Rotate hands the whole record to a constraint that has a cone. The parent, bone, bind and aim
 * matrices are computed on first request and marked in muiCache. Nothing here clears those marks,
 * so a record fits a single pose: once the pose or the object's placement changes, a fresh record
 * is needed.
 */
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"

#include <cmath>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANConstraint.h"
#include "Engine/Animation/AnimType/Procedural/ANProcMath.h"
#include "Engine/Animation/AnimType/Procedural/ANProcUpdate.h"
#include "Engine/Animation/AnimType/Procedural/ProceduralTarget.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Closer than this the target is taken as on the bone or the saved origin.
constexpr float kOnBone = 1e-4f;
// A smaller chord toward the target is not applied.
constexpr float kMinChord = 0.001f;

// Points are row vectors here, so the translation sits in row 3 and the axes in rows 0 to 2.
BUVector3 Origin(const BUMatrix& m)
{
    return m.GetRow(3);
}

BUMatrix Inverse(const BUMatrix& m)
{
    BUMatrix out;
    m.Invert(out);
    return out;
}

void Transform(const BUMatrix& m, const float* offset, BUVector3& out)
{
    m.TransformPoint(out, BUVector3(offset[0], offset[1], offset[2]));
}

} // namespace

ANProcTargetInfo::ANProcTargetInfo(unsigned int bone, ANAnimBuffer* buffer, unsigned int aimBone)
    : muiBone(bone), muiAimBone(aimBone), mpBuffer(buffer)
{
}

GO3dObjBC* ANProcTargetInfo::ResolveObject(uint32_t handle)
{
    if (handle == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return nullptr;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false);
    // The cast checks nothing at run time; it relies on the query above asking for GAMEOBJ_3DOBJ.
    return static_cast<GO3dObjBC*>(object);
}

bool ANProcTargetInfo::ValidateTarget(const ProceduralTarget& target)
{
    // Without an object there is no origin to take, so kModeOrigin is refused. kModeMatrix passes
    // here, yet ComputeTargetWorld still fails for it when it is given no matrix.
    if (target.muiObject == kNoGameObjHandle)
        return target.mucMode != ProceduralTarget::kModeOrigin;
    GO3dObjBC* object = ResolveObject(target.muiObject);
    if (object == nullptr)
        return false;
    if (target.muiBone == ProceduralTarget::kNoBone)
        return true;
    ANAnimationHandler* handler = object->GetAnimHandlerInstancePtr();
    return target.mucMode != ProceduralTarget::kModeLocalOffset && handler != nullptr &&
           target.muiBone < handler->GetBoneCount();
}

void ANProcTargetInfo::GetObjectMatWS(ANAnimationHandler& handler, BUMatrix& out)
{
    GO3dObjBC* object = handler.GetObject();
    if (object == nullptr) {
        out.SetIdentity();
        return;
    }
    // For an object without a parent the local matrix already is the world placement; otherwise
    // the parent chain is multiplied in below.
    out = object->localMatrix;
    if (object->parent == nullptr)
        return;
    BUMatrix parent;
    ANUtils::ComputeParentObjectWorldMatrix(*object, nullptr, &parent);
    out.Multiply(out, parent);
}

// Without an object the offset is a world point, a point in the animated object's space, or a
// point under the given matrix. With one, it is applied to the object or to one of its bones, and
// matrix is not used. On false, out is left unwritten.
bool ANProcTargetInfo::ComputeTargetWorld(ANAnimationHandler& handler, const ProceduralTarget& target, BUVector3& out,
                                          const BUMatrix* matrix)
{
    if (target.muiObject == kNoGameObjHandle) {
        switch (target.mucMode) {
        case ProceduralTarget::kModeWorldOffset:
            out = BUVector3(target.mafOffset[0], target.mafOffset[1], target.mafOffset[2]);
            return true;
        case ProceduralTarget::kModeLocalOffset: {
            BUMatrix world;
            GetObjectMatWS(handler, world);
            Transform(world, target.mafOffset, out);
            return true;
        }
        case ProceduralTarget::kModeMatrix:
            if (matrix == nullptr)
                return false;
            Transform(*matrix, target.mafOffset, out);
            return true;
        default:
            return false;
        }
    }
    GO3dObjBC* object = ResolveObject(target.muiObject);
    if (object == nullptr)
        return false;
    BUMatrix reference = object->worldMatrix;
    if (target.muiBone != ProceduralTarget::kNoBone) {
        ANAnimationHandler* owner = object->GetAnimHandlerInstancePtr();
        // Checked again although ValidateTarget tests the bone too: the handle is resolved anew on
        // each call, and the frames, which that test does not look at, are read just below.
        if (owner == nullptr || owner->GetFrames() == nullptr || target.muiBone >= owner->GetBoneCount())
            return false;
        // The frame's mWorld is treated as relative to the object, so the object's world matrix
        // has to be multiplied in.
        owner->GetFrames()[target.muiBone].mWorld.Multiply(reference, object->worldMatrix);
    }
    switch (target.mucMode) {
    case ProceduralTarget::kModeOrigin:
        out = Origin(reference);
        return true;
    case ProceduralTarget::kModeWorldOffset:
        // The offset keeps to the world axes whatever way the reference is turned: a bone at (1,
        // 0, 2) with offset (0, 1.5, 0) gives (1, 1.5, 2). In the default case below the offset
        // turns with the reference instead.
        out = Origin(reference) + BUVector3(target.mafOffset[0], target.mafOffset[1], target.mafOffset[2]);
        return true;
    default:
        Transform(reference, target.mafOffset, out);
        return true;
    }
}

bool ANProcTargetInfo::ComputeTargetWorld(ANAnimationHandler& handler, const ProceduralTarget& target)
{
    BUVector3 point;
    if (!ComputeTargetWorld(handler, target, point, nullptr))
        return false;
    SetTarget(point);
    return true;
}

void ANProcTargetInfo::AdjustTargetToReactionSpeed(const ProceduralTarget& target, float step,
                                                   ANProcTargetSaved& saved)
{
    BUVector3 v = mTarget - saved.mOrigin;
    const float d = std::sqrt(v.LengthSq());
    if (d < kOnBone) {
        BUVector3 direction = mTarget;
        if (ANProcMath::Normalise(direction))
            saved.mDirection = direction;
        return;
    }
    const BUVector3 u = v * (1.0f / d);
    // The largest turn for this step. A reaction speed of zero or less means no limit, and the aim
    // then goes straight to the target with the points left where they are.
    const float max = target.mfReactionSpeed * step;
    if (target.mfReactionSpeed <= 0.0f || ANProcMath::AngleOf(u.Dot(saved.mDirection)) <= max) {
        saved.mDirection = u;
        return;
    }
    // The turn is made along the chord between the two unit directions and then normalised, which
    // only approximates the angle. From (0, 0, 1) toward (1, 0, 0) with max 0.1, the chord is
    // 1.414 and the sum (0.071, 0, 0.929), a turn of about 0.076.
    const BUVector3 delta = u - saved.mDirection;
    const float chord = std::sqrt(delta.LengthSq());
    BUVector3 direction = saved.mDirection;
    if (chord > kMinChord)
        direction += delta * (max / chord);
    if (ANProcMath::Normalise(direction))
        saved.mDirection = direction;
    // The points now lie one unit from the saved origin, so they carry the limited direction but
    // no longer the target's distance.
    SetTarget(saved.mOrigin + saved.mDirection);
}

const BUMatrix& ANProcTargetInfo::GetParentMatWS(ANAnimationHandler& handler)
{
    if ((muiCache & kCacheParent) == 0) {
        const RZHierarchy* hierarchy = handler.GetHierarchy();
        const unsigned int parent = hierarchy->GetNodes()[muiBone].muiParent;
        // A parent index at or past the node count marks a root, whose parent space is the
        // object's own placement.
        if (parent < hierarchy->GetNodeCount())
            ANUtils::ComputeWorldMatrix(handler, mpBuffer, parent, &mParent);
        else
            GetObjectMatWS(handler, mParent);
        muiCache |= kCacheParent;
    }
    return mParent;
}

const BUMatrix& ANProcTargetInfo::GetBoneMatWS(ANAnimationHandler& handler)
{
    if ((muiCache & kCacheBone) == 0) {
        const BUMatrix& parent = GetParentMatWS(handler);
        // The local matrix comes from the pose in mpBuffer, whereas GetBoneModelMatWS takes the
        // hierarchy's. Both share the cached parent matrix.
        ANUtils::GetLocalMatrix(handler, *mpBuffer, muiBone, &mBone);
        mBone.Multiply(mBone, parent);
        muiCache |= kCacheBone;
    }
    return mBone;
}

const BUMatrix& ANProcTargetInfo::GetBoneModelMatWS(ANAnimationHandler& handler)
{
    if ((muiCache & kCacheBind) == 0) {
        const BUMatrix& parent = GetParentMatWS(handler);
        handler.GetHierarchy()->GetNodes()[muiBone].mLocal.Multiply(mBind, parent);
        muiCache |= kCacheBind;
    }
    return mBind;
}

// Brings the wanted and the present aim into the bone's own space and adds the shortest turn
// between them to the rotation already in transforms. That rotation must therefore be the bone's
// rotation in the pose mpBuffer gives. With no aim bone, axis must be 0 to 2; with one, axis is
// ignored. On false, transforms is unchanged.
bool ANProcTargetInfo::RotateToTarget(ANAnimationHandler& handler, CMTransforms& transforms, unsigned int axis)
{
    const BUMatrix& m = GetBoneMatWS(handler);
    const BUMatrix inverse = Inverse(m);
    BUVector3 d = inverse.RotateVector(mLook - Origin(m));
    if (std::sqrt(d.LengthSq()) < kOnBone)
        return false;
    ANProcMath::Normalise(d);
    BUVector3 aimed = m.GetRow(static_cast<int>(axis));
    if (muiAimBone != kNoBone) {
        if ((muiCache & kCacheAim) == 0) {
            ANUtils::GetLocalMatrix(handler, *mpBuffer, muiAimBone, &mAim);
            // Multiplying by this bone's matrix alone is right only when the aim bone is its
            // direct child.
            mAim.Multiply(mAim, m);
            muiCache |= kCacheAim;
        }
        aimed = Origin(mAim) - Origin(m);
    }
    aimed = inverse.RotateVector(aimed);
    if (!ANProcMath::Normalise(aimed))
        return false;
    // For an unrotated bone at the origin with axis 0 and the look point on +y, aimed is (1, 0, 0)
    // and d is (0, 1, 0), giving a quarter turn about z.
    const BUQuaternion q = BUQuaternion::ShortestArcQuat(aimed, d);
    const float* r = transforms.mafRotation;
    const BUQuaternion rotated = BUQuaternion(r[0], r[1], r[2], r[3]) * q;
    transforms.mafRotation[0] = rotated.x;
    transforms.mafRotation[1] = rotated.y;
    transforms.mafRotation[2] = rotated.z;
    transforms.mafRotation[3] = rotated.w;
    return true;
}

// A constraint without a cone gives the plain rotation: only a cone
// computes the frame the rotation is read from.
bool ANProcTargetInfo::Rotate(ANAnimationHandler& handler, ANConstraint& constraint, CMTransforms& transforms,
                              bool look)
{
    if (!constraint.HasCone())
        return RotateToTarget(handler, transforms, 0);
    ANConstraintUpdate update;
    update.mfTwistAngle = 0.0f;
    if (!constraint.ComputeRotation(handler, *this, update, look))
        return false;
    // The constraint's frame holds world axes. Each is taken into the parent's space and
    // normalised, which removes scale, and the result replaces the bone's rotation instead of
    // adding to it. The loop can still fail, so transforms is written only after it.
    const BUMatrix inverse = Inverse(GetParentMatWS(handler));
    BUMatrix local;
    local.SetIdentity();
    for (int row = 0; row < 3; ++row) {
        BUVector3 axis = inverse.RotateVector(update.mFrame.GetRow(row));
        if (!ANProcMath::Normalise(axis))
            return false;
        local.SetRow(row, axis);
    }
    BUQuaternion q;
    local.ToQuat(q);
    transforms.mafRotation[0] = q.x;
    transforms.mafRotation[1] = q.y;
    transforms.mafRotation[2] = q.z;
    transforms.mafRotation[3] = q.w;
    return true;
}
