// An inner node of an animation tree with up to eight children, cues or
// blenders, and a blend mode, a weight and two child masks. In the walk it
// picks the children that take part, updates them and combines their poses:
// layered (override or additive, each child over the ones before it) or
// weight-blended along its children. Its weight fades, linear or smooth.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANNode.h"

class ANAnimCue;
class ANAnimationHandler;
class ANAutoBuffer;
class ANTree;
class ANTreeUpdate;
struct ANAnimBuffer;
struct ANUpdateNode;
struct BlenderFadeParams;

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
    static constexpr uint32_t kModeMask = 0xE00000;
    static constexpr uint32_t kMoveMask = 0xFF00;
    static constexpr uint32_t kAllChildren = 0xFFFF;
    static constexpr uint32_t kFadeFlagsMask = 0x1F000000;
    static constexpr uint32_t kFadeUpdateSelected = 0x2000000;
    static constexpr uint32_t kFadeRate = 0x4000000;
    static constexpr uint32_t kFadeLinear = 0x8000000;
    static constexpr uint32_t kFadeNotifyWeighted = 0x10000000;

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

    // 1 when the node holds a result.
    int Update(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node, ANAnimBuffer* buffer,
               bool recompute);
    // The child's node when it produced a pose, else null (its node popped).
    ANUpdateNode* UpdateChild(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& parent,
                              ANAutoBuffer& autoBuffer, unsigned int childIndex, float weight, float moveWeight,
                              ANAnimBuffer* buffer, ANAnimBuffer* base, bool main);
    // One blend job writing a (over b, or added) into out.
    void Replace(ANAnimationHandler& handler, ANUpdateNode& out, ANUpdateNode* a, ANUpdateNode* b);
    bool IsActive(ANAnimationHandler& handler, ANTreeUpdate& stack, bool recompute, bool requireOn);
    // Keeps the one or two listed children the weight selects, first in
    // the list, and turns the others off for this update.
    void UpdateUnusedChildren(ANAnimationHandler& handler, float weight, unsigned int& count, unsigned int* list);

    void SetFade(ANAnimationHandler& handler, const BlenderFadeParams* params);
    void SetFadeParameters(float start, float target, float elapsed, float time, unsigned int flags);
    // Advances a running fade; the current weight.
    float StepFade(ANAnimationHandler& handler, float dt);
    float GetCurrentWeight() const;

    ANNode* mapChildren[kMaxChildren] = {};
    uint32_t muiChildCount = 0;
    uint32_t muiMode = kMode1;
    float mfFadeTime = 0.0f;
    float mfFadeElapsed = 0.0f;
    float mfTargetWeight = 1.0f;
    float mfStartWeight = 1.0f;

private:
    int UpdateLayers(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node, ANAnimBuffer* buffer,
                     ANAnimBuffer* base, const unsigned int* list, unsigned int n);
    int UpdateWeightBlend(ANAnimationHandler& handler, ANTreeUpdate& stack, ANUpdateNode& node, ANAnimBuffer* buffer,
                          ANAnimBuffer* base, const unsigned int* list, unsigned int n, float w);
    bool NotifiesEnd(const ANAnimCue& cue, unsigned int childIndex, bool main) const;
};
