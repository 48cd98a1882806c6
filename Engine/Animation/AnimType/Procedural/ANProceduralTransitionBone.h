// The bone-placement transition's source (kind 16): the object moves to a
// new matrix once, at its first evaluation, while the pose, re-expressed
// under that matrix, keeps every bone where it stood in the world, except
// the placed bones, which take the world matrices given. Afterwards it
// gives the same pose every evaluation.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/AnimType/Procedural/ANProcedural.h"

class ANProceduralTransitionBone : public ANProcedural {
public:
    explicit ANProceduralTransitionBone(AnimationType_e type = ANIMTYPE_PROC_TRANSITION_BONE) : ANProcedural(type) {}

    // Fills the source pose and chooses the destination into request;
    // false when the record is refused.
    virtual bool InitTransition(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params,
                                AnimPlayInfo& request);
    const BUMatrix& GetPlacement() const { return mPlacement; }
    bool IsPlacementPending() const { return mbPlacementPending; }

protected:
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;
    // Every bone's world matrix as the procedural buffer and the object's
    // current placement put it.
    void CurrentWorlds(ANAnimationHandler& handler, BUMatrix* worlds);
    // Rewrites the procedural buffer so that, once the object stands at
    // placement, each bone lands on its world matrix: bone 0 relative to
    // the placement, the others relative to their parents.
    void ReexpressUnder(ANAnimationHandler& handler, const BUMatrix& placement, const BUMatrix* worlds);
    // The object is to move to placement at the first evaluation.
    void Finish(ANAnimationHandler& handler, const AnimCueParams& params, const BUMatrix& placement);

    BUMatrix mPlacement;
    bool mbPlacementPending = false;
    bool mbPlaceThird = false;
};
