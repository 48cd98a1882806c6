// Skinning of mesh soft-body particles by a 3D object's skeleton, and the
// test physics makes for objects posed by an animated skeleton.
#include "Engine/Animation/Utils/ANWorkMatrices.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Physic/SBMeshDynamicParticle.h"
#include "Engine/Resources/RZHierarchy.h"

bool GO3dObjBC::HasAnimatedHierarchy() const
{
    const RZHierarchy* hierarchy = sourceInfo != nullptr ? sourceInfo->hierarchy : nullptr;
    if (hierarchy == nullptr)
        return false;
    // Fails only when both bits are clear: an object still marked as having no source info yet
    // passes without owning a handler.
    if (!(flags3d & kFlags3dNoSourceInfoYet) && !(flags3d & kFlags3dOwnsHandler))
        return false;
    return hierarchy->GetNodeCount() != 0;
}

// Gate for SkinDynamicParticles, covering the pointers it follows through the source info; of the
// geometries, slot 0 alone is looked at.
bool GO3dObjBC::CanSkin() const
{
    return sourceInfo != nullptr && sourceInfo->hierarchy != nullptr && sourceInfo->hierarchy->GetNodeCount() != 0 &&
           sourceInfo->frames != nullptr && sourceInfo->geomInfos != nullptr &&
           sourceInfo->geomInfos[0].geometry != nullptr;
}

namespace {

// The record's position through its bones' skin matrices, weighted.
BUVector3 SkinPosition(const SBMeshDynamicParticle& particle, const BUMatrix* skin, unsigned boneCount)
{
    const BUVector3 position = particle.Position();
    BUVector3 sum(0.0f, 0.0f, 0.0f);
    for (unsigned k = 0; k < SBMeshDynamicParticle::kInfluences; ++k) {
        const unsigned weight = particle.WeightByte(k);
        // The first zero weight ends the list, so a particle's used influences must come first.
        if (weight == 0)
            break;
        const unsigned bone = particle.Bone(k);
        // Keeps the read inside the skin array. The skipped weight is not shared out among the
        // other bones.
        if (bone >= boneCount)
            continue;
        BUVector3 moved;
        skin[bone].TransformPoint(moved, position);
        sum += moved * (static_cast<float>(weight) * SBMeshDynamicParticle::kWeightScale);
    }
    return sum;
}

void ZeroPositions(BUVector3* out, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        out[i] = BUVector3(0.0f, 0.0f, 0.0f);
}

} // namespace

void GO3dObjBC::SkinDynamicParticles(BUVector3* out, unsigned count, const SBMeshDynamicParticle* particles,
                                     const BUMatrix& toLocal, bool freeOnly) const
{
    const unsigned boneCount = CanSkin() ? sourceInfo->hierarchy->GetNodeCount() : 0;
    if (boneCount == 0) {
        // This fallback clears every output, even with freeOnly set, so the caller never reads
        // uninitialised positions when skinning is impossible.
        ZeroPositions(out, count);
        return;
    }
    ANWorkMatrices skin(boneCount);
    if (skin.Get() == nullptr) {
        ZeroPositions(out, count);
        return;
    }
    const CMHierarchyNode* nodes = sourceInfo->hierarchy->GetNodes();
    // The inverse bind takes a bind-pose position into the bone's space and the frame's world
    // matrix then places it in the current pose. Frames are indexed by node, so there must be at
    // least one for each node.
    for (unsigned bone = 0; bone < boneCount; ++bone)
        nodes[bone].mInverseBind.Multiply(skin.Get()[bone], sourceInfo->frames[bone].mWorld);
    for (unsigned i = 0; i < count; ++i) {
        // Outputs of particles that are not free are left untouched, so the caller's values there
        // survive.
        if (freeOnly && !particles[i].IsFree())
            continue;
        // The skin matrices end in world space; toLocal brings the blended position into the space
        // the caller wants.
        toLocal.TransformPoint(out[i], SkinPosition(particles[i], skin.Get(), boneCount));
    }
}
