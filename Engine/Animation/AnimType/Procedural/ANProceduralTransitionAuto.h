// The automatic transition's source (kind 19): the object is set on the
// ground under an anchor bone, the destination plays the animation of its
// cue resource whose first pose lies nearest the pose as it stands, and the
// pose, re-expressed on the ground frame, keeps every bone where it stood.
#pragma once

#include "Engine/Animation/AnimType/Procedural/ANProceduralTransitionBone.h"

class ANProceduralTransitionAuto : public ANProceduralTransitionBone {
public:
    // The ground is looked for from this far above the anchor bone, this far down.
    static constexpr float kRayAbove = 0.3f;
    static constexpr float kRayLength = 1.3f;
    static constexpr uint32_t kRayFlags = 40;
    // Play flags the chosen animation is played with.
    static constexpr uint32_t kChosenFlags = 0x100001;

    ANProceduralTransitionAuto() : ANProceduralTransitionBone(ANIMTYPE_PROC_TRANSITION_AUTO) {}

    bool InitTransition(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params,
                        AnimPlayInfo& request) override;

private:
    // The object's axes, at the ground under the anchor or, with no ground
    // there, bone 0's world matrix.
    static BUMatrix GroundFrame(ANAnimationHandler& handler, const BUMatrix* worlds, unsigned int anchor);
    // Plays the winner of the destination cue resource into request.
    static bool ChooseDestination(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params,
                                  const BUMatrix& ground, const BUMatrix* worlds, AnimPlayInfo& request);
};
