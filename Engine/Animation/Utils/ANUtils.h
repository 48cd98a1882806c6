// Bone matrices as a pose being built would place them: local, object-space
// and world matrices from a bone buffer (frames where the buffer leaves a
// bone out), the same in the model's rest pose, buffers filled from the
// current bones or from an animation, and look-ups on the skeleton. Bone
// indices are trusted: callers validate them.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class ANAnimationHandler;
class BUFrame;
class BUMatrix;
class BUVector3;
class GO3dObjBC;
struct ANAnimBuffer;
struct CMTransforms;

namespace ANUtils {

constexpr unsigned int kNoBone = 255;
constexpr unsigned int kFromNextBone = 0xFFFFFFFFu;

// Rotation rows from the quaternion, each scaled by its axis's scale, then
// the translation row.
void MatrixFromTransforms(const CMTransforms& transforms, BUMatrix& out);
// The reverse: scales, unit rotation and translation of an affine matrix.
void TransformsFromMatrix(const BUMatrix& matrix, CMTransforms& out);
void GetLocalMatrix(ANAnimationHandler& handler, const ANAnimBuffer& buffer, unsigned int bone, BUMatrix* out);
void ComputeObjSpaceMatrix(ANAnimationHandler& handler, const ANAnimBuffer& buffer, unsigned int bone, BUMatrix* out);
// A null buffer stands for the top tree's.
void ComputeWorldMatrix(ANAnimationHandler& handler, const ANAnimBuffer* buffer, unsigned int bone, BUMatrix* out);
void ComputeParentObjectWorldMatrix(GO3dObjBC& object, const BUFrame* parentFrame, BUMatrix* out);
void ComputeModelObjSpaceMatrix(ANAnimationHandler& handler, unsigned int bone, bool restParents, BUMatrix* out);
void ComputeModelWorldMatrix(ANAnimationHandler& handler, unsigned int bone, bool restParents, BUMatrix* out);
// Every bone's current local matrix, decomposed; the buffer counts as written.
void FillBufferWithCurrentBonePos(ANAnimationHandler& handler, ANAnimBuffer& buffer);
// The animation at that time; 0 when it does not resolve.
int FillBufferWithAnim(ANAnimationHandler& handler, ANAnimBuffer& buffer, ResourceHandle animation, float time);
// The first bone from start (kFromNextBone: parentBone + 1) whose parent is
// parentBone; kNoBone when none.
unsigned int FindChild(ANAnimationHandler& handler, unsigned int parentBone, unsigned int start);
// The axis row (0 x, 1 y, 2 z) of bone pointing most towards child; 0 when none does.
unsigned int FindAxisInChildDirection(ANAnimationHandler& handler, unsigned int bone, unsigned int child);
// n is unit length.
void ProjectOnPlane(const BUVector3& v, const BUVector3& n, BUVector3& inPlane, BUVector3& alongNormal);

} // namespace ANUtils
