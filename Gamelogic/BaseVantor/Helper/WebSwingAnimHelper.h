// The hero's body animation while he hangs on the outdoor swing's pendulum:
// the swing animation is paused and scrubbed by how far the rope has swung
// since the swing began, so the pose follows the pendulum's phase; near a
// standstill it alternates idle-swing animations; it turns the hero's look
// toward the rope.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class AnimTreeHelper;
class BXMatrix3;
class BXVector3;
class MoveHelper;
class WebSwingHelper;
struct AnimCueEnd_MsgData;

class WebSwingAnimHelper {
public:
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kBlenderSwing = 0xEB960CA0;
    // The swing tree's base animation (animation cue resource).
    static constexpr uint32_t kBaseAnimName = 0x03587F56;
    static constexpr uint32_t kDefaultSwingAnimName = 0x48954343;
    // Posted to the hero when the slow swing ends: the swing restarts.
    static constexpr uint32_t kMsgRestartSwing = 0xCEF615BE;
    static constexpr float skfSmallOscillationTimeThreshold = 0.5f;
    static constexpr float skfVelThreshold = 5.0f;
    static constexpr float kfDefaultMaxSwingAngle = 1.1344640f;

    WebSwingAnimHelper(AnimTreeHelper& tree, const WebSwingHelper& swing);

    // The active camera, when it follows the tree's object (the hero), takes
    // the new start frame of the hero, and so does the camera manager's
    // second camera.
    static void HandFrameToCameras(const AnimTreeHelper& tree, const BXMatrix3& frame, const BXVector3& position);
    // Sets up the swing tree and plays the swing-in animation; first: a
    // fresh activation, whose start frame goes to startOri when given.
    void InitAnimTree(AnimTreeHelper& tree, ResourceHandle inAnim, bool first, BXMatrix3* startOri);
    // The paused, scrubbed swing animation of a new swing.
    void StartSwing(bool smooth);
    void UpdateSwingAnims(float dt, const BXVector3& position, const BXVector3& velocity, MoveHelper& look,
                          float maxUpCos);
    // Scrubs the swing animation by the rope angle travelled.
    void UpdateWebSwingAnimBlend(float ropeAngle, float dt);
    void StopSwing();
    // 1 when handled.
    uint32_t HandleMessage(uint32_t id, void* data);
    bool HandleAnimEnd(AnimCueEnd_MsgData& end);

    void SetAnims(ResourceHandle idleOut, ResourceHandle idle, ResourceHandle idleToSwing, ResourceHandle slow)
    {
        mhIdleSwingOutAnim = idleOut;
        mhIdleSwingAnim = idle;
        mhIdleToSwingAnim = idleToSwing;
        mhSlowSwingAnim = slow;
    }
    void SetSwingAnim(ResourceHandle anim) { mhSwingAnim = anim; }
    ResourceHandle GetSwingAnim() const { return mhSwingAnim; }
    void SetMaxSwingAngle(float radians) { mfMaxSwingAngle = radians; }
    float GetMaxSwingAngle() const { return mfMaxSwingAngle; }
    bool IsIdleSwing() const { return mbIdleSwing != 0; }
    float GetIdleSwingTime() const { return mfIdleSwingTime; }
    float GetSweepProgress() const { return mfSweepProgress; }
    float GetSweepRange() const { return mfSweepRange; }

private:
    AnimTreeHelper& mTree;
    const WebSwingHelper& mSwing;
    uint8_t mbIdleSwing = 0;
    float mfIdleSwingTime = 0.0f;
    float mfSweepProgress = 0.0f;
    float mfLastRopeAngle = 0.0f;
    float mfSweepRange = 0.0f;
    float mfMaxSwingAngle = kfDefaultMaxSwingAngle;
    ResourceHandle mhIdleSwingOutAnim = kNoResourceHandle;
    ResourceHandle mhIdleSwingAnim = kNoResourceHandle;
    ResourceHandle mhIdleToSwingAnim = kNoResourceHandle;
    ResourceHandle mhSwingAnim = kNoResourceHandle;
    ResourceHandle mhSlowSwingAnim = kNoResourceHandle;
};
