// An inner node of an animation tree with up to eight children, cues or
// blenders, and a blend mode, a weight and two child masks. Here is how a
// blender is set up from its tree's resource and how its children are
// turned on; its update and fades come with the blender's own update.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANNode.h"

class ANAnimationHandler;
class ANTree;

class ANBlender : public ANNode {
    BU_DECLARE_POOL(ANBlender, 16)

public:
    static constexpr unsigned int kMaxChildren = 8;
    // Mode word: update-children mask in bits 0 to 7, move-children mask in
    // bits 8 to 15, blend mode in bits 21 to 23, fade flags in 24 to 28.
    static constexpr uint32_t kUpdateMask = 0xFF;
    static constexpr unsigned int kMoveShift = 8;
    static constexpr uint32_t kMode1 = 0x200000;
    static constexpr uint32_t kMode2 = 0x400000;
    static constexpr uint32_t kMode4 = 0x800000;
    static constexpr uint32_t kAllChildren = 0xFFFF;
    static constexpr uint32_t kFadeUpdateSelected = 0x2000000;

    ANBlender() : ANNode{kNewBlender} {}
    ANBlender(const ANBlender&) = delete;
    ANBlender& operator=(const ANBlender&) = delete;

    // Name, index, mode, weight and blender children from the tree's
    // resource; cue children are attached by the tree.
    void Initialize(ANAnimationHandler& handler, unsigned int index, ANTree& tree);
    // Children whose mask bit is set are turned on, the others off.
    void SetUpdateChildren(ANAnimationHandler& handler, unsigned int mask, bool recursive);
    // Child i moves when bit 8 + i of the mode word is set.
    void ApplyMoveChildren();
    // Clears bits in child i's flags, with recursive in all its descendants too.
    void ChildTurnOff(unsigned int i, unsigned int bits, bool recursive);
    float GetWeight() const { return mfStartWeight; }

    ANNode* mapChildren[kMaxChildren] = {};
    uint32_t muiChildCount = 0;
    uint32_t muiMode = kMode1;
    float mfFadeTime = 0.0f;
    float mfFadeElapsed = 0.0f;
    float mfTargetWeight = 1.0f;
    float mfStartWeight = 1.0f;
};
