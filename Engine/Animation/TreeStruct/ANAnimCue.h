// A leaf of an animation tree: it plays one animation slot chosen from a
// cue resource, advances it each update and handles its end: looping with a
// fresh choice, notifying the object (which may chain another cue),
// holding the last frame or stopping. Cues may follow a sync source.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/TreeStruct/ANNode.h"

class ANAnimSlot;
class ANAnimationHandler;
class ANTree;
class ANTreeUpdate;
class AnimPlayInfo;
class RZResource;
struct ANAnimBuffer;
struct ANUpdateNode;
struct AnimCueParams;

class ANAnimCue : public ANNode {
    BU_DECLARE_POOL(ANAnimCue, 16)

public:
    // Cue flags.
    static constexpr uint32_t kFlagNotify = 0x1;
    static constexpr uint32_t kFlagSyncSource = 0x2;
    static constexpr uint32_t kFlagFollower = 0x4;
    static constexpr unsigned int kMsgCueEnd = 0;

    ANAnimCue() : ANNode{kNewCue} {}
    ~ANAnimCue();
    ANAnimCue(const ANAnimCue&) = delete;
    ANAnimCue& operator=(const ANAnimCue&) = delete;

    // 1 when something plays. A request that fails validation leaves the
    // cue as it was.
    int Play(ANAnimationHandler& handler, ANTree* owner, const AnimCueParams* params, unsigned int count,
             bool allowAdditiveChange);
    int PlayValidated(ANAnimationHandler& handler, AnimPlayInfo& info);
    // Chooses the slot class by the animation's type; 0 plays nothing.
    int PlayNewAnim(ANAnimationHandler& handler, AnimPlayInfo& info);
    // Leaves the sync source; with releaseFollowers, lets every follower go.
    // The slot is stopped and let go; the cue plays nothing.
    void Stop(ANAnimationHandler& handler, bool releaseFollowers);

    // Advances the slot by the node's time step, writes its pose and
    // handles the end; time past the end is played in the same update.
    void Update(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state, bool recompute);
    // Whether the cue has a pose to give (node flag kActive, recomputed on ask).
    bool IsActive(bool recompute, bool requireOn);
    // Plays the cue resource again, choosing afresh.
    int UpdateLoop(ANAnimationHandler& handler);
    // Message 0 to the object; plays the next cue it names. 1 when that played.
    int UpdateNotifyEnd(ANAnimationHandler& handler, ANTree* tree);
    int GetParams(AnimCueParams& params) const;
    // A procedural slot builds on the pose of the branch to its left.
    bool IsLeftBranchNeeded() const;
    // Evaluates the cue once, outside the frame, into buffer.
    void SimulateUpdate(ANAnimationHandler& handler, ANAnimBuffer* buffer);
    // The handle of the sub-tree the slot plays, -1 for other slots.
    int TreeGetHandle() const;
    RZResource* GetResource() const { return mpCueResource; }
    RZResource* GetPlayingAnimRes() const;
    uint32_t GetPlayingAnim() const;
    uint32_t GetPlayingCue() const;

    ANAnimSlot* mpSlot = nullptr;
    RZResource* mpCueResource = nullptr;
    uint32_t muiCueFlags = kFlagNotify;
    ANAnimCue* mpNextFollower = nullptr;
    ANAnimCue* mpSyncSource = nullptr;

private:
    void LeaveSource();
    void ReleaseFollowers();
    void DeleteSlot(ANAnimationHandler& handler);
    void ReleaseCueResource();
    // The time past the end, played on after a loop or a chained cue.
    void UpdateRemainder(ANAnimationHandler& handler, ANTreeUpdate& update, ANUpdateNode& node, uint8_t state,
                         float overflow);
    // End actions once the slot reached its end; true when the remainder
    // is to be played.
    bool UpdateEnd(ANAnimationHandler& handler, ANUpdateNode& node, float dt, float overflow);
};
