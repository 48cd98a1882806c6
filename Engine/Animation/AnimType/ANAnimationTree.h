// The sub-tree slot (type 2): plays a whole animation-tree resource as one
// animation. The owning cue walks the sub-tree's root blender itself; the
// slot builds the tree, starts its cues and knows its duration. The
// transition slot derives from it.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"

class ANTree;
class RZAnimTree;

class ANAnimationTree : public ANAnimSlot {
    BU_DECLARE_POOL(ANAnimationTree, 16)

public:
    // Makes and registers the sub-tree.
    explicit ANAnimationTree(ANAnimationHandler& handler);
    // Stops the sub-tree when it still has one.
    ~ANAnimationTree() override;

    void Play(ANAnimationHandler& handler, AnimPlayInfo& info) override;
    // Stops every cue of the sub-tree and lets the tree go.
    void Stop(ANAnimationHandler& handler) override;
    // Nothing: the owning cue updates the sub-tree.
    int Update(ANAnimationHandler& handler, ANUpdateNode& node) override;
    // The first cue of the sub-tree that fills the sphere.
    int UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere) override;
    float GetDuration() const override;
    ANAnimBuffer* GetLentBuffer(ANAnimationHandler& handler) override;
    int GetTreeHandle() const override;

    // Builds the sub-tree from the resource and plays every cue that names
    // a cue resource; the duration follows from them.
    void InitTree(ANAnimationHandler& handler);
    // The time of every cue's slot of the sub-tree.
    void SetTreeTime(float t);
    ANTree* GetTree() const { return mpTree; }

protected:
    // For a derived slot that makes its own tree.
    ANAnimationTree(ANAnimationHandler& handler, AnimationType_e type);
    // Stops the cues, releases the resource and frees the tree.
    void ReleaseTree(ANAnimationHandler& handler);

    ANTree* mpTree = nullptr;
    float mfDuration = 0.0f;

private:
    // The cue's candidate duration; cues that give the tree's duration
    // freeze it.
    void TakeCueDuration(unsigned int index, bool& fixed);

    ANAnimationHandler* mpHandler;
};
