// The transition slot (type 3): a two-cue tree of its own, built from the
// manager's first built-in tree, whose blender fades from the source (cue
// 1: what the cue showed before, playing or frozen) to the destination
// (cue 0: the animation asked for) over the transition time.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/AnimType/ANAnimationTree.h"

class ANAnimCue;

class ANAnimationTrans : public ANAnimationTree {
    BU_DECLARE_POOL(ANAnimationTrans, 16)

public:
    // Transition types: which of the two cues play (0 none prepared yet).
    static constexpr uint8_t kBothPlay = 1;
    static constexpr uint8_t kSourceHeld = 2;
    static constexpr uint8_t kDestinationHeld = 3;
    static constexpr uint8_t kBothHeld = 4;
    static constexpr unsigned int kDestinationCue = 0;
    static constexpr unsigned int kSourceCue = 1;

    // Holds the built-in transition tree and builds a tree from it.
    ANAnimationTrans(ANAnimationHandler& handler, AnimationType_e type);

    // Starts the transition for cue, whose content becomes the source;
    // pose, when given, seeds the transition's buffers.
    void PlayTransition(ANAnimationHandler& handler, AnimPlayInfo& request, ANAnimCue& cue, ANAnimBuffer* pose);
    // Plays the request's destination on cue 0 (the source waits on cue 1
    // already) and prepares the tree; 0, changing nothing, when the
    // destination is refused.
    int PlayProceduralTransition(ANAnimationHandler& handler, AnimPlayInfo& request);
    // The blend, the cues' states and the fade.
    void PrepareTree(ANAnimationHandler& handler, AnimPlayInfo& request);
    // Whether the built-in tree could be had: a transition needs both cues.
    bool IsUsable() const;
    uint8_t GetTransitionType() const { return mucTransitionType; }

private:
    // The source cue takes a frozen copy of pose.
    void HoldSource(ANAnimationHandler& handler, const ANAnimBuffer& pose);
    // Re-places the object so that the anchor bone of the destination's
    // first pose lands where the anchor stands now, and writes the
    // destination's pose of the anchor's chain into the held source.
    void KeepAnchorInPlace(ANAnimationHandler& handler, unsigned int anchor);
    // A destination that ends before the transition shortens it.
    static float ShortenedTime(const ANAnimSlot* destination, float time, uint8_t type);

    uint8_t mucTransitionType = 0;
};
