// A leaf of an animation tree: it plays one animation slot chosen from a
// cue resource, advances it each update and handles its end: looping with a
// fresh choice, notifying the object (which may chain another cue),
// ending a transition, holding the last frame or stopping. A cue may follow
// a sync source: it starts from that cue's pose, which the source keeps in
// a persistent buffer.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANNode.h"
#include "Engine/Animation/Utils/ANBufferAnimCue.h"

class ANAnimSlot;
class ANAnimStatic;
class ANAnimationHandler;
class BUSphere;
class ANTree;
class ANTreeUpdate;
class AnimPlayInfo;
class RZResource;
struct ANAnimBuffer;
struct ANBufferSizes;
struct ANTransitionInfo;
struct ANUpdateNode;
struct AnimCueParams;
struct AnimCuePlayParams;

class ANAnimCue : public ANNode {
    BU_DECLARE_POOL(ANAnimCue, 16)

public:
    // Cue flags.
    static constexpr uint32_t kFlagNotify = 0x1;
    static constexpr uint32_t kFlagSyncSource = 0x2;
    static constexpr uint32_t kFlagFollower = 0x4;
    static constexpr unsigned int kMsgCueEnd = 0;
    static constexpr unsigned int kMsgStopTransition = 118;

    // The version of the end message the next cue started will send, as
    // the last play request through the engine API gave it.
    static uint32_t msuiAnimCueMsgEndVersion;

    ANAnimCue() : ANNode{kNewCue} {}
    ~ANAnimCue();
    ANAnimCue(const ANAnimCue&) = delete;
    ANAnimCue& operator=(const ANAnimCue&) = delete;

    // 1 when something plays. A request that fails validation leaves the
    // cue as it was.
    int Play(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params, unsigned int count,
             bool allowAdditiveChange);
    int PlayValidated(ANAnimationHandler& handler, AnimPlayInfo& info);
    // A cutscene's animation, its keys read from the handler's cutscene
    // object; 1 when it plays.
    int PlayCutScene(ANAnimationHandler& handler, const AnimCuePlayParams& params);
    // Chooses the slot class by the animation's type; 0 plays nothing.
    int PlayNewAnim(ANAnimationHandler& handler, AnimPlayInfo& info);
    // The held pose becomes the slot.
    void PlayStaticAnim(ANAnimationHandler& handler, ANAnimStatic* slot);
    // Leaves the sync source; with releaseFollowers, lets every follower go.
    // The slot is stopped and let go; the cue plays nothing.
    void Stop(ANAnimationHandler& handler, bool releaseFollowers);
    // Takes over a cue resource, slot and sync source another cue let go.
    void AttachTransitionInfo(ANAnimationHandler& handler, ANTransitionInfo& info);
    // Lets go of its cue resource, slot and sync source without stopping
    // them. With unlinkProcedural, a procedural slot leaves its phase list
    // (and the object the game-object manager's, when that list empties).
    void DetachTransitionInfo(ANAnimationHandler& handler, ANTransitionInfo& info, bool unlinkProcedural);
    // The slot, a transition's source, becomes the cue's, held.
    void PlayProceduralTransition(ANAnimationHandler& handler, ANAnimSlot* slot);
    // Hands new targets to the procedural the cue plays; other slots ignore them.
    void AnimProcUpdateTarget(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params,
                              unsigned int count);

    // Advances the slot by the node's time step, writes its pose and
    // handles the end; time past the end is played in the same update.
    void Update(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state, bool recompute);
    // Whether the cue has a pose to give (node flag kActive, recomputed on
    // ask); a sub-tree slot gives one while its root blender does.
    bool IsActive(ANAnimationHandler& handler, ANTreeUpdate& update, bool recompute, bool requireOn);
    // Plays the cue resource again, choosing afresh.
    int UpdateLoop(ANAnimationHandler& handler);
    // Message 0 to the object; plays the next cue it names. 1 when that played.
    int UpdateNotifyEnd(ANAnimationHandler& handler, ANTree* tree);
    // The transition's destination takes over the cue; 1 when it did.
    int UpdateStopTransition(ANAnimationHandler& handler, ANTree* tree);
    int UpdateBSphere(ANAnimationHandler& handler, BUSphere& sphere);
    // The buffer the cue keeps or borrows for its node, null when none.
    ANAnimBuffer* GetUpdateBuffer(ANAnimationHandler& handler, ANBufferSizes& sizes);
    // The cue's buffer into out; a cue that plays nothing gives the bones
    // as they stand.
    void CopyCurrentBuffer(ANAnimationHandler& handler, ANAnimBuffer* out);
    // As CopyCurrentBuffer, but the bones as they stand whenever the cue
    // keeps no buffer.
    void CopyCurrentBuffer_HACK(ANAnimationHandler& handler, ANAnimBuffer* out);
    int GetParams(AnimCueParams& params) const;
    // A procedural slot builds on the pose of the branch to its left.
    bool IsLeftBranchNeeded() const;
    // Evaluates the cue once, outside the frame, into buffer.
    void SimulateUpdate(ANAnimationHandler& handler, ANAnimBuffer* buffer);
    // The handle of the sub-tree the slot plays, -1 for other slots.
    int TreeGetHandle() const;
    // Queries look through a transition to its destination.
    RZResource* GetResource() const;
    RZResource* GetPlayingAnimRes() const;
    uint32_t GetPlayingAnim() const;
    uint32_t GetPlayingCue() const;
    // The destination's time in a transition, else 0.
    float InTransitionGetTime() const;
    // The cue a transition slot plays its destination on, else null.
    ANAnimCue* GetInnerCue() const;
    ANBufferAnimCue& GetBuffer() { return mBuffer; }

    ANAnimSlot* mpSlot = nullptr;
    RZResource* mpCueResource = nullptr;
    uint32_t muiCueFlags = kFlagNotify;
    ANAnimCue* mpNextFollower = nullptr;
    ANAnimCue* mpSyncSource = nullptr;

private:
    // Becomes source's first follower; source keeps its pose for it.
    void Follow(ANAnimationHandler& handler, ANAnimCue* source);
    // The request asks for a transition and there is something to leave:
    // 1 when the transition took the cue over, 0 when it could not be made.
    int PlayTransition(ANAnimationHandler& handler, AnimPlayInfo& info);
    // A procedural transition's record; 1 when it plays.
    int PlayTransitionRecord(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params);
    // A validated request: a transition when it asks for one and there is
    // something to leave (or it is a cutscene's), else a plain play.
    int PlayChecked(ANAnimationHandler& handler, AnimPlayInfo& info);
    // A procedural kind's records; 1 when it plays.
    int PlayProcedural(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count);
    // A tree resource: the sub-tree slot is kept for the same tree.
    int PlayNewTree(ANAnimationHandler& handler, AnimPlayInfo& info);
    // The source's pose into the node, for a follower.
    bool CopySourcePose(ANUpdateNode& node) const;
    // The sub-tree's root blender writes the node's pose.
    void UpdateSubTree(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, bool copied,
                       bool recompute);
    void LeaveSource(ANAnimationHandler& handler);
    void ReleaseFollowers();
    void DeleteSlot(ANAnimationHandler& handler);
    void ReleaseCueResource();
    // The time past the end, played on after a loop or a chained cue.
    void UpdateRemainder(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                         float overflow);
    // End actions once the slot reached its end; true when the remainder
    // is to be played.
    bool UpdateEnd(ANAnimationHandler& handler, ANUpdateNode& node, float dt, float overflow);

    ANBufferAnimCue mBuffer;
};
