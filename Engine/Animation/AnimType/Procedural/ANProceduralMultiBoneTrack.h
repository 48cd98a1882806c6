// A chain of up to four bones ending at one bone that share the turn
// toward one target, within the sum of their cone constraints: each bone
// above the last takes a part of the turn, the last one looks at the target.
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANProceduralBoneTrack.h"

class ANProceduralMultiBoneTrack : public ANProceduralBoneTrack {
public:
    // The part of the turn a bone above the last takes over the twist ratio.
    static constexpr float kShareBias = 0.1f;

    ANProceduralMultiBoneTrack() : ANProceduralBoneTrack(ANIMTYPE_PROC_MULTI_BONE_TRACK) {}

    void UpdateTarget(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;

protected:
    void PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count) override;
    int UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update) override;

private:
    ProceduralTarget mTarget;
    ANConstraint mChainConstraint;
};
