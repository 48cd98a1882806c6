// Procedural transitions: a cue's slot becomes a transition whose source
// pose is computed once, at the request, instead of being what the cue
// played. Cue 1 of the transition's tree holds the source, cue 0 plays the
// destination, and the blender fades from one to the other.
#pragma once

#include <cstdint>

class ANAnimCue;
class ANAnimSlot;
class ANAnimStatic;
class ANAnimationHandler;
class ANTree;
class AnimPlayInfo;
struct AnimCueParams;

class ANProceduralTransition {
public:
    // Transition kinds a record may ask for; others become the last.
    static constexpr uint8_t kKindBlend = 2;
    static constexpr uint8_t kKindHeld = 4;
    // The play request keeps only this bit of the record's transition flags.
    static constexpr uint32_t kKeptTransitionFlags = 0x1;

    // The transition slot for the record, its source on cue 1 and the
    // destination playing on cue 0; null when nothing plays.
    static ANAnimSlot* CreateTransition(ANAnimationHandler& handler, ANTree* tree, ANAnimCue& cue,
                                        const AnimCueParams* params);
    // The frozen pose of the bones as they stand, less the record's list,
    // with the destination chosen into request; null when refused.
    static ANAnimStatic* InitTransition(ANAnimationHandler& handler, const AnimCueParams& params,
                                        AnimPlayInfo& request);
    // The record tags the cue hands to CreateTransition.
    static bool IsTransitionTag(uint32_t tag);
    // 2 and 4 stand; any other kind becomes 4.
    static uint8_t NormalisedKind(uint8_t kind);
    // A record of the tag and size asking for a positive time.
    static bool Accepts(const AnimCueParams& params, uint32_t tag, uint32_t size, float time);
    // Validates the record's destination as a plain play (no transition),
    // then gives the request the kind, time and kept transition flags.
    static bool ValidateDestination(ANAnimationHandler& handler, ANAnimCue* cue, const AnimCueParams& params,
                                    uint8_t kind, float time, AnimPlayInfo& request);
};
