/*
 * Plays the hero's swing animations on a blender inside a base tree and turns the hero to hang
 * along the rope. InitAnimTree puts the base on the main blender and an entry animation on the
 * swing blender; StartSwing then plays the swing animation paused, and UpdateSwingAnims moves its
 * time by how far the rope has swept. A clamped timer switches between this and an idle swing near
 * the bottom. HandleAnimEnd chains the idle animations and, after the slow one, posts the message
 * with which HandleMessage starts the swing again. StopSwing lifts the pause.
 */
#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Physics/WebSwingHelper.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 1;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr uint32_t kFlagsBase = AnimCueParams::kLoop;
constexpr uint32_t kFlagsIn = 0x118;
constexpr uint32_t kFlagsIdle = AnimCueParams::kNotifyEnd;
constexpr uint32_t kFlagsIdleToSwing = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr uint32_t kFlagsSlow = 0x118;
constexpr float kfInProcBlend = 0.35f;
constexpr float kfBaseBlend = 0.1f;
constexpr float kfSmoothSwingBlend = 0.15f;
constexpr float kfIdleBlend = 0.15f;
constexpr float kfSlowBlend = 0.2f;
constexpr float kfIdleToSwingBlend = 0.25f;
// The scrubbed time stops short of the animation's end, which would end it.
constexpr float kfEndMargin = 0.01f;
// A rope this close to vertical keeps the hero's heading.
constexpr float kfKeepHeadingUpY = 0.98f;
constexpr float kfSmallSq = 1e-12f;

BXVector3 FlatUnit(const BXVector3& v)
{
    BXVector3 flat(v.x, 0.0f, v.z);
    // An almost vertical vector keeps its tiny flat part, so the result is not of length 1 in that
    // case.
    if (flat.SquaredLength() > kfSmallSq)
        flat.Normalize();
    return flat;
}

} // namespace

void WebSwingAnimHelper::HandFrameToCameras(const AnimTreeHelper& tree, const BXMatrix3& frame,
                                            const BXVector3& position)
{
    HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(tree.GetObject(), position, frame);
}

namespace {

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetRow(3);
}

BXVector3 HeroFront()
{
    return PlayerData::smHeroPos.GetRow(2);
}

AnimCueGetParams SwingCue(const AnimTreeHelper& tree)
{
    AnimCueGetParams cue;
    cue.muiTree = tree.GetTree();
    cue.muiNameCRC = WebSwingAnimHelper::kBlenderSwing;
    return cue;
}

float HeroSpeed()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return BXVector3(v).Length();
}

} // namespace

WebSwingAnimHelper::WebSwingAnimHelper(AnimTreeHelper& tree, const WebSwingHelper& swing) : mTree(tree), mSwing(swing)
{}

void WebSwingAnimHelper::InitAnimTree(AnimTreeHelper& tree, ResourceHandle inAnim, bool first, BXMatrix3* startOri)
{
    const ResourceHandle base = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kBaseAnimName);
    // With the base already on the main blender only the swing blender is replaced, so the tree
    // around it keeps running.
    if (tree.GetPlaying(kBlenderMain) == base) {
        tree.PlayWithProcAdditive(kBlenderSwing, AnimCuePlay(inAnim, kFlagsIn, kTransitionBlendEnded, kfInProcBlend),
                                  kNoResourceHandle, kNoResourceHandle);
        return;
    }
    if (!first) {
        tree.Play(kBlenderMain, base, kFlagsBase, kTransitionBlend, kfBaseBlend, 0.0f, 1.0f, 1.0f,
                  AnimCueParams::kDefaultTransitionFlags);
    } else {
        // The swing tree is authored with the swing direction along its
        // first axis.
        const BXVector3 f = FlatUnit(HeroFront());
        // The hero's front goes into the right row, and the at row is right cross up, which keeps
        // the frame's handedness: a front of (0, 0, 1) gives an at row of (-1, 0, 0).
        BXMatrix3 frame;
        frame.SetRow(BXMatrix3::kRightRow, BXVector3(f.x, 0.0f, f.z));
        frame.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
        frame.SetRow(BXMatrix3::kAtRow, BXVector3(-f.z, 0.0f, f.x));
        const BXVector3 position = HeroPosition();
        // The same rule as in HeroAnimTreeHelper::PlayAndMove: the cameras get the frame only when
        // something already plays, and before the move.
        if (tree.GetPlaying(kBlenderMain) != kNoResourceHandle)
            HandFrameToCameras(tree, frame, position);
        tree.PlayAndMove(kBlenderMain, AnimCuePlay(base, kFlagsBase, kTransitionBlendEnded, kfBaseBlend), position,
                         frame, true, nullptr, 0);
        // Written only when the hero was placed in a new frame; on the other paths the caller's
        // matrix is left untouched.
        if (startOri != nullptr)
            *startOri = frame;
    }
    // The swing blender lives inside the base tree, so this has to come after the base has been
    // played.
    tree.Play(kBlenderSwing, inAnim, kFlagsIn, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f,
              AnimCueParams::kDefaultTransitionFlags);
}

void WebSwingAnimHelper::StartSwing(bool smooth)
{
    BXVector3 body;
    PhysicUtil::GetPhysicPos(mSwing.mhBody, nullptr, body);
    BXVector3 towards = mSwing.GetAnchor() - body;
    // A body right at the anchor has no rope direction and counts as hanging straight down, with
    // an angle of 0.
    float cosine = 1.0f;
    if (towards.SquaredLength() > kfSmallSq) {
        towards.Normalize();
        cosine = std::clamp(towards.y, -1.0f, 1.0f);
    }
    mfLastRopeAngle = std::acos(cosine);
    // The sweep runs from the entry angle down to vertical and up the far side to the maximum.
    // Entering at 0.9 with a maximum of 0.8 gives 1.7, so the bottom is reached at 0.9 / 1.7,
    // about 0.53 of the animation.
    mfSweepRange = mfLastRopeAngle + mfMaxSwingAngle;
    mfSweepProgress = 0.0f;
    mTree.Play(kBlenderSwing, mhSwingAnim, AnimCueParams::kHold, smooth ? kTransitionBlend : kTransitionNone,
               smooth ? kfSmoothSwingBlend : 0.0f, 0.0f, 1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    // UpdateWebSwingAnimBlend sets the time itself, so the animation must not advance on its own.
    // The pause names the blender, not the animation, and therefore follows the Play.
    gpAPIAnimation->AnimCuePause(mTree.GetObject(), nullptr, SwingCue(mTree), true);
    mfIdleSwingTime = 0.0f;
    mbIdleSwing = 0;
}

void WebSwingAnimHelper::UpdateSwingAnims(float dt, const BXVector3& position, const BXVector3& velocity,
                                          MoveHelper& look, float maxUpCos)
{
    // The timer fills near the bottom and drains elsewhere. Idle begins only when it is full and
    // ends only when it is back at 0, so a quick pass through the bottom does not switch.
    mfIdleSwingTime += mSwing.IsNearBottom() ? dt : -dt;
    mfIdleSwingTime = std::clamp(mfIdleSwingTime, 0.0f, skfSmallOscillationTimeThreshold);
    BXVector3 up = mSwing.GetAnchor() - position;
    if (up.SquaredLength() > kfSmallSq)
        up.Normalize();
    BXVector3 wanted = HeroFront();
    if (mbIdleSwing != 0) {
        const ResourceHandle playing = mTree.GetPlaying(kBlenderSwing);
        // The out animation also counts as idle: HandleAnimEnd chains it after the idle one, and
        // restarting idle here would cut it off.
        if (playing != mhIdleSwingAnim && playing != mhIdleSwingOutAnim)
            mTree.Play(kBlenderSwing, mhIdleSwingAnim, kFlagsIdle, kTransitionBlendEnded, kfIdleBlend, 0.0f, 1.0f, 1.0f,
                       AnimCueParams::kDefaultTransitionFlags);
        if (mfIdleSwingTime <= 0.0f)
            mbIdleSwing = 0;
    } else {
        const ResourceHandle playing = mTree.GetPlaying(kBlenderSwing);
        // The looping out animation is left once the timer is empty. While the idle-to-swing
        // animation plays the blend update is held off, since it could replace it with the slow
        // one.
        if (playing == mhIdleSwingOutAnim && mfIdleSwingTime <= 0.0f)
            mTree.Play(kBlenderSwing, mhIdleToSwingAnim, kFlagsIdleToSwing, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f,
                       AnimCueParams::kDefaultTransitionFlags);
        else if (playing != mhIdleToSwingAnim)
            UpdateWebSwingAnimBlend(std::acos(std::clamp(up.y, -1.0f, 1.0f)), dt);
        // The hero faces along the swing: toward the anchor's side on the
        // way down, away from it on the way up.
        if (up.y < kfKeepHeadingUpY)
            wanted = velocity.y < 0.0f ? FlatUnit(up) : FlatUnit(-up);
        if (mfIdleSwingTime >= skfSmallOscillationTimeThreshold)
            mbIdleSwing = 1;
    }
    // Limits how far the hero leans from upright while keeping up at length 1: with maxUpCos 0.8
    // an up of (0.8, 0.6, 0) becomes (0.6, 0.8, 0). The square root needs maxUpCos to lie between
    // -1 and 1.
    if (up.y < maxUpCos) {
        const BXVector3 flat = FlatUnit(up) * std::sqrt(1.0f - maxUpCos * maxUpCos);
        up = BXVector3(flat.x, maxUpCos, flat.z);
    }
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(up, wanted);
    look.SetLookOri(frame);
    look.UpdateLook(dt, kSelf, false, false);
}

void WebSwingAnimHelper::UpdateWebSwingAnimBlend(float ropeAngle, float)
{
    const ResourceHandle playing = mTree.GetPlaying(kBlenderSwing);
    // Too slow to scrub visibly, the hero gets an animation that runs by itself; its end restarts
    // the swing through HandleAnimEnd.
    if (mbIdleSwing == 0 && playing != mhSlowSwingAnim && HeroSpeed() < skfVelThreshold) {
        mTree.Play(kBlenderSwing, mhSlowSwingAnim, kFlagsSlow, kTransitionBlendEnded, kfSlowBlend, 0.0f, 1.0f, 1.0f,
                   AnimCueParams::kDefaultTransitionFlags);
        return;
    }
    // Setting the time acts on whatever the swing blender plays, so other animations must be left
    // alone here.
    if (playing != mhSwingAnim)
        return;
    // The change counts in both directions, so progress grows on the way down and on the way up
    // until StartSwing resets it: with a range of 1.7, a change of 0.17 adds 0.1.
    if (mfSweepRange > 0.0f)
        mfSweepProgress += std::fabs(ropeAngle - mfLastRopeAngle) / mfSweepRange;
    mfSweepProgress = std::clamp(mfSweepProgress, 0.0f, 1.0f);
    const float duration = mTree.GetDuration(kBlenderSwing);
    gpAPIAnimation->AnimCueSetTime(mTree.GetObject(), nullptr, SwingCue(mTree),
                                   mfSweepProgress * (duration - kfEndMargin));
    mfLastRopeAngle = ropeAngle;
}

void WebSwingAnimHelper::StopSwing()
{
    gpAPIAnimation->AnimCuePause(mTree.GetObject(), nullptr, SwingCue(mTree), false);
}

uint32_t WebSwingAnimHelper::HandleMessage(uint32_t id, void*)
{
    // Returns 0 for messages it does not handle. The restart is smooth, blending from the
    // animation that is still on the swing blender.
    if (id != kMsgRestartSwing)
        return 0;
    StartSwing(true);
    return 1;
}

bool WebSwingAnimHelper::HandleAnimEnd(AnimCueEnd_MsgData& end)
{
    if (end.muiCue == mhSlowSwingAnim) {
        // Posted to the running logic's own object; the end message itself is left unchanged, so
        // no next cue is named here.
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgRestartSwing, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    if (end.muiCue == mhIdleSwingAnim) {
        // The out animation loops, so it lasts until UpdateSwingAnims replaces it.
        end.muiNextCue = mhIdleSwingOutAnim;
        end.muiFlags = AnimCueParams::kLoop;
        end.mucTransition = kTransitionNone;
        end.mfTransitionTime = 0.0f;
        return true;
    }
    if (end.muiCue == mhIdleToSwingAnim) {
        // The follow-up is looked up by its fixed name and not taken from mhSwingAnim; the
        // scrubbing applies to it only if both are the same resource.
        end.muiNextCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kDefaultSwingAnimName);
        end.muiFlags = kFlagsIdleToSwing;
        end.mucTransition = kTransitionBlendEnded;
        end.mfTransitionTime = kfIdleToSwingBlend;
        return true;
    }
    return false;
}
