// The crawl's animation: the cue table, the move tree (crawl cycle with
// alternating hands, turn, intensity and camera-pose layers) and the idle
// tree, the choice and chaining of idle cues, and what each cue's end does.
#include <algorithm>
#include <cstring>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte of the crawl block holding the speed at full stick.
constexpr uint32_t kuiBlockMaxSpeed = 12;
// One crawl cycle per 2.7 units.
constexpr float kfCycleSpeedPerUnit = 0.37037036f;
constexpr float kfTreeBlend = 0.25f;
constexpr float kfNextCueBlend = 0.075f;
constexpr float kfIdleLoopBlend = 0.25f;
constexpr float kfIdleCueBlend = 0.05f;
constexpr float kfStopMinBlend = 0.2f;
constexpr float kfStopBlendScale = 1.5f;
constexpr float kfTurnChangeBlend = 0.2f;
constexpr float kfTurnFadeTime = 0.1f;
constexpr float kfCamPoseFadeTime = 0.3f;
constexpr uint32_t kuiCamPoseFadeFlags = 0x4000000;
constexpr float kfStartCueBlend = 0.05f;
// A finished cycle chains into another one above this forward speed; at or below it HandleAnimEnd
// sends the crawl to the wall idle.
constexpr float kfMovingForward = 1e-6f;
constexpr uint32_t kuiFlagsLoop = AnimCueParams::kLoop;
constexpr uint32_t kuiFlagsNotify = AnimCueParams::kNotifyEnd;
constexpr uint32_t kuiFlagsHoldNotify = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr uint32_t kuiFlagsHold = AnimCueParams::kHold;
constexpr uint32_t kuiFlagsIdleLoop = AnimCueParams::kStopTransitionMsg | AnimCueParams::kLoop;
constexpr uint32_t kuiFlagsIdleCue = AnimCueParams::kStopTransitionMsg | AnimCueParams::kNotifyEnd;
// Cue statuses: not started, ended.
constexpr uint32_t kuiCueNotStarted = 1;
constexpr uint32_t kuiCueEnded = 4;
// The hero's bones that tell which hand leads: the reference bone and the
// two hands.
constexpr uint32_t kuiReferenceBone = 1;
constexpr uint32_t kuiFirstHandBone = 16;
constexpr uint32_t kuiSecondHandBone = 17;
// Hero animation arguments: the follow-up cue's name after the header.
constexpr uint32_t kuiArgsNextCue = BaseArgs::kHeaderSize;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// Addresses one blender inside one tree, which is the key the cue status and speed calls need.
AnimCueGetParams Query(const AnimTreeHelper& tree, uint32_t blender)
{
    AnimCueGetParams query;
    query.muiTree = tree.GetTree();
    query.muiNameCRC = blender;
    return query;
}

float GetCueSpeed(const AnimTreeHelper& tree, uint32_t blender)
{
    return gpAPIAnimation->AnimCueGetSpeed(tree.GetObject(), nullptr, Query(tree, blender));
}

void SetCueSpeed(const AnimTreeHelper& tree, uint32_t blender, float speed)
{
    gpAPIAnimation->AnimCueSetSpeed(tree.GetObject(), nullptr, Query(tree, blender), speed);
}

BXVector3 BonePos(uint32_t bone)
{
    BUVector3 pos;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return pos;
}

} // namespace

// Slots whose name is 0 get kNoResourceHandle instead of a lookup, and IsCue relies on that marker
// to leave them out of its matches.
void VantorCrawl::InitAnimHandle()
{
    for (uint32_t i = 0; i < ANIM_COUNT; ++i)
        mauiCues[i] = kauiCueNames[i] != 0 ? VantorHurtHelper::FindAnim(kauiCueNames[i]) : kNoResourceHandle;
    muiIdleLoopCue = VantorHurtHelper::FindAnim(kIdleLoopCueName);
    InitCamAnims();
}

// Tests an inclusive range of slots, so the order of VNAnimHandles_e matters: a new enumerator
// placed between first and last joins the groups that HandleAnimEnd and the blends test for.
bool VantorCrawl::IsCue(ResourceHandle cue, VNAnimHandles_e first, VNAnimHandles_e last) const
{
    // Empty slots hold this same value, so without the early exit a blender that plays nothing
    // would match the first unnamed slot.
    if (cue == kNoResourceHandle)
        return false;
    for (uint32_t i = first; i <= last; ++i) {
        if (mauiCues[i] == cue)
            return true;
    }
    return false;
}

// Follows mbLeftHandFront, so the flag has to be brought up to date before the call, as the
// handlers below do.
ResourceHandle VantorCrawl::CycleCue() const
{
    return mauiCues[mbLeftHandFront ? ANIM_CYCLE_LEFT : ANIM_CYCLE_RIGHT];
}

bool VantorCrawl::IsLeftHandFront() const
{
    const Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPI3dObj == nullptr)
        return true;
    BUVector3 heroPos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &heroPos);
    const BXVector3 p = heroPos;
    const BXVector3 reference = BonePos(hero->GetBone(kuiReferenceBone)) - p;
    const BXVector3 first = BonePos(hero->GetBone(kuiFirstHandBone)) - p;
    const BXVector3 second = BonePos(hero->GetBone(kuiSecondHandBone)) - p;
    return second * reference < first * reference;
}

// Does nothing while the idle tree already plays on the hero blender, so repeated calls neither
// restart it nor replace the handle in mIdleTree.
void VantorCrawl::InitCrawlIdleTree()
{
    Vantor* hero = GetVantor();
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kBlenderHero) == mauiCues[ANIM_IDLE_TREE])
        return;
    const AnimTreeHandle idle =
        tree.Play(kBlenderHero, mauiCues[ANIM_IDLE_TREE], kuiFlagsLoop, AnimCueParams::kTransitionBlend, kfTreeBlend,
                  0.0f, 1.0f, 1.0f, AnimCueParams::kDefaultTransitionFlags);
    mIdleTree = AnimTreeHelper(idle, kSelf);
}

// Starts the move tree unless it is already on the hero blender. A fresh tree needs its fades and
// looping layers set again, which is why that setup sits behind the early return. With playAndMove
// the tree starts at the hero's present transform.
void VantorCrawl::InitCrawlMoveTree(bool playAndMove)
{
    Vantor* hero = GetVantor();
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kBlenderHero) == mauiCues[ANIM_MOVE_TREE])
        return;
    const AnimCuePlay play(mauiCues[ANIM_MOVE_TREE], kuiFlagsLoop, AnimCueParams::kTransitionBlend, kfTreeBlend);
    AnimTreeHandle move = 0;
    if (playAndMove) {
        BXMatrix3 ori;
        BXVector3 pos;
        VantorHurtHelper::GetHeroTransform(ori, pos);
        move = tree.PlayAndMove(kBlenderHero, play, pos, ori, false, nullptr, 0);
    } else {
        move = tree.Play(kBlenderHero, play);
    }
    mMoveTree = AnimTreeHelper(move, kSelf);
    // These fades take zero time, so the new tree starts with turn and intensity at 0 and with the
    // camera pose at its current weight rather than fading up from somewhere else.
    mMoveTree.BlenderSetFade(kBlenderTurnFade, 0.0f, 0.0f, 0);
    mMoveTree.BlenderSetFade(kBlenderIntensity, 0.0f, 0.0f, 0);
    mMoveTree.BlenderSetFade(kBlenderCamPose, mfCamPoseWeight, 0.0f, 0);
    mMoveTree.Play(kBlenderLayerA, AnimCuePlay(mauiCues[ANIM_MOVE_LAYER_A], kuiFlagsLoop));
    mMoveTree.Play(kBlenderLayerB, AnimCuePlay(mauiCues[ANIM_MOVE_LAYER_B], kuiFlagsLoop));
}

// Keeps the cycle blender on the right cue in one of two modes. While muiNextCue is set, that cue
// plays once and is held until HandleAnimEnd clears it; otherwise the cycle and its layer play for
// the leading hand at a speed taken from the movement.
void VantorCrawl::UpdateWallCrawlAnim(float)
{
    InitCrawlMoveTree(mbRestartMoveTree);
    // The restart request counts for one update and is dropped even if the tree was already
    // playing.
    mbRestartMoveTree = false;
    if (muiNextCue != kNoResourceHandle) {
        // Playing a cue again would start it over, so it is played just when the blender holds
        // something else. The cycle and layer below follow the same rule.
        if (mMoveTree.GetPlaying(kBlenderCycle) != muiNextCue)
            mMoveTree.Play(kBlenderCycle, AnimCuePlay(muiNextCue, kuiFlagsHoldNotify,
                                                      AnimCueParams::kTransitionBlendEnded, kfNextCueBlend));
    } else {
        const ResourceHandle cycle = CycleCue();
        const ResourceHandle layer = mauiCues[mbLeftHandFront ? ANIM_CYCLE_LAYER_LEFT : ANIM_CYCLE_LAYER_RIGHT];
        if (mMoveTree.GetPlaying(kBlenderCycle) != cycle)
            mMoveTree.Play(kBlenderCycle, AnimCuePlay(cycle, kuiFlagsNotify));
        if (mMoveTree.GetPlaying(kBlenderCycleLayer) != layer)
            mMoveTree.Play(kBlenderCycleLayer, AnimCuePlay(layer, kuiFlagsNotify));
        // The unknown-velocity marker of a zero-length step gives no speed.
        const float speed = GetForwardSpeed() * kfCycleSpeedPerUnit;
        // Both cues get the same speed to stay in step. A forward speed of 1.35 gives 1.35 *
        // 0.37037 = 0.5, half a cycle per time unit.
        SetCueSpeed(mMoveTree, kBlenderCycle, speed);
        SetCueSpeed(mMoveTree, kBlenderCycleLayer, speed);
    }
    mbAllowProceduralUpdate = true;
}

// Picks the turn cue from the sign of the look angle and the leading hand, fades it in by
// mfLookBlend and matches its speed to the crawl cycle. It reads the speed and duration of the cue
// on the cycle blender, so that blender should be updated first.
void VantorCrawl::UpdateTurnBlend(float)
{
    const float cycleSpeed = GetCueSpeed(mMoveTree, kBlenderCycle);
    const uint32_t status =
        gpAPIAnimation->AnimCueGetStatus(mMoveTree.GetObject(), nullptr, Query(mMoveTree, kBlenderTurn));
    // The leading hand is measured again just while the cycle stands still and no turn cue is
    // under way; otherwise the turn could swap hands in the middle of its motion.
    if (cycleSpeed <= 0.0f && (status == kuiCueEnded || status == kuiCueNotStarted))
        mbLeftHandFront = IsLeftHandFront();
    const bool positive = mfLookAngle >= 0.0f;
    const ResourceHandle turn = positive ? mauiCues[mbLeftHandFront ? ANIM_TURN_LEFT : ANIM_TURN_RIGHT]
                                         : mauiCues[mbLeftHandFront ? ANIM_TURN_BACK_LEFT : ANIM_TURN_BACK_RIGHT];
    const ResourceHandle playing = mMoveTree.GetPlaying(kBlenderTurn);
    if (playing != turn) {
        const bool wasPositive = IsCue(playing, ANIM_TURN_LEFT, ANIM_TURN_RIGHT);
        const bool wasNegative = IsCue(playing, ANIM_TURN_BACK_LEFT, ANIM_TURN_BACK_RIGHT);
        // Only a change of the angle's sign blends. Going from ANIM_TURN_LEFT to a negative angle
        // takes 0.2, while a swap of hands on the same side, or a first turn cue, starts with no
        // transition time.
        const bool changed = positive ? wasNegative : wasPositive;
        mMoveTree.Play(kBlenderTurn,
                       AnimCuePlay(turn, kuiFlagsHold, changed ? AnimCueParams::kTransitionBlend : uint8_t{0},
                                   changed ? kfTurnChangeBlend : 0.0f));
    }
    mMoveTree.BlenderSetFade(kBlenderTurnFade, mfLookBlend, kfTurnFadeTime, 0);
    // Speed for a standing cycle: the full-stick speed of the parameter block, turned into cycles,
    // or 0 if the block does not supply it.
    float turnSpeed = ReadParamFloat(mpParamBlock, kuiBlockMaxSpeed, 0.0f) * kfCycleSpeedPerUnit;
    const float cycleDuration = mMoveTree.GetDuration(kBlenderCycle);
    // Scales the turn so that it ends together with the cycle. A turn of 0.5 and a cycle of 1.0 at
    // speed 0.8 give 0.5 / 1.0 * 0.8 = 0.4, and both then last 1.25. The test on the duration also
    // keeps the division away from zero.
    if (cycleSpeed > 0.0f && cycleDuration > 0.0f)
        turnSpeed = mMoveTree.GetDuration(kBlenderTurn) / cycleDuration * cycleSpeed;
    SetCueSpeed(mMoveTree, kBlenderTurn, turnSpeed);
}

// Plays the intensity curve against the time since RestartIntensity. Without a curve, or from the
// curve's last x onwards, the weight is 0, so the layer stays off until the next restart.
void VantorCrawl::UpdateIntenseBlend(float dt)
{
    mfIntensityTime += dt;
    float weight = 0.0f;
    if (muiIntensityCurve != kNoResourceHandle && gpAPICurve != nullptr) {
        float minX = 0.0f;
        float maxX = 0.0f;
        gpAPICurve->GetRange(muiIntensityCurve, minX, maxX);
        if (mfIntensityTime < maxX)
            weight = std::clamp(gpAPICurve->GetYFromXAbs(muiIntensityCurve, mfIntensityTime), 0.0f, 1.0f);
    }
    // The curve already shapes the weight from update to update, so it is applied with no fade
    // time of its own.
    mMoveTree.BlenderSetFade(kBlenderIntensity, weight, 0.0f, 0);
}

void VantorCrawl::UpdateCamPoseBlend(float)
{
    BlenderGetParams query;
    query.muiTree = mMoveTree.GetTree();
    query.muiNameCRC = kBlenderCamPose;
    BlenderFadeState state;
    // A fade that already heads for the wanted weight is left to run. Setting it again in each
    // update would begin the 0.3 fade anew.
    if (gpAPIAnimation->BlenderGetFadeState(mMoveTree.GetObject(), nullptr, query, state) &&
        state.mfEnd == mfCamPoseWeight)
        return;
    mMoveTree.BlenderSetFade(kBlenderCamPose, mfCamPoseWeight, kfCamPoseFadeTime, kuiCamPoseFadeFlags);
}

// Shows the layer at full weight at once and resets the clock that UpdateIntenseBlend reads, so
// the curve starts from time 0.
void VantorCrawl::RestartIntensity()
{
    mMoveTree.BlenderSetFade(kBlenderIntensity, 1.0f, 0.0f, 0);
    mfIntensityTime = 0.0f;
}

// Works in two ways. With an end message it writes the follow-up cue into that message, and
// refuses messages that are not about a crawl cycle on the cycle blender. With null it starts the
// cue itself on the idle tree. A pending muiIdleCue takes precedence over the idle loop and asks
// for an end notice, on which HandleAnimEnd clears it.
bool VantorCrawl::PlayAnimWallIdle(AnimCueEnd_MsgData* end)
{
    if (end != nullptr && (end->muiCueName != kBlenderCycle || !IsCue(end->muiCue, ANIM_CYCLE_LEFT, ANIM_CYCLE_RIGHT)))
        return false;
    ResourceHandle cue = muiIdleLoopCue;
    uint32_t flags = kuiFlagsIdleLoop;
    float blend = kfIdleLoopBlend;
    if (muiIdleCue != kNoResourceHandle) {
        cue = muiIdleCue;
        flags = kuiFlagsIdleCue;
        blend = kfIdleCueBlend;
    }
    if (end != nullptr) {
        // Chained by the animation system without a gap.
        end->muiNextCue = cue;
        end->muiFlags = flags;
        end->mfSpeed = 1.0f;
        end->mfTransitionTime = blend;
        end->mucTransition = AnimCueParams::kTransitionBlendEnded;
        return true;
    }
    AnimTreeHelper& tree = GetVantor()->GetAnimTree();
    // A pending idle cue rules the stop out, and so does any cue on the cycle blender other than a
    // crawl cycle.
    if (tree.GetPlaying(kBlenderHero) == mauiCues[ANIM_MOVE_TREE] && muiIdleCue == kNoResourceHandle &&
        IsCue(mMoveTree.GetPlaying(kBlenderCycle), ANIM_CYCLE_LEFT, ANIM_CYCLE_RIGHT)) {
        // Stopping mid-cycle: the stop of the leading hand over the rest of
        // the cycle.
        mbLeftHandFront = IsLeftHandFront();
        cue = mauiCues[mbLeftHandFront ? ANIM_STOP_LEFT : ANIM_STOP_RIGHT];
        const float remaining = mMoveTree.GetDuration(kBlenderCycle) - mMoveTree.GetTime(kBlenderCycle);
        // The blend is 1.5 times what is left of the cycle, but at least 0.2: with 0.4 left it is
        // 0.6, with 0.1 left the 0.15 is raised to 0.2.
        blend = std::max(kfStopMinBlend, kfStopBlendScale * remaining);
    }
    // Has to follow the test above: once the idle tree holds the hero blender, the stop in
    // mid-cycle can no longer be recognised.
    InitCrawlIdleTree();
    if (mIdleTree.GetPlaying(kBlenderIdle) != cue)
        mIdleTree.Play(kBlenderIdle, AnimCuePlay(cue, flags, AnimCueParams::kTransitionBlendEnded, blend));
    return true;
}

// Goes from a start cue to the crawl cycle. ANIM_START chains in place; the other start cues have
// turned the hero, so the crawl's directions are rebuilt from where he now faces.
void VantorCrawl::HandleIdleToCrawlAnimEnd(AnimCueEnd_MsgData* end)
{
    mbLeftHandFront = IsLeftHandFront();
    const ResourceHandle cycle = CycleCue();
    if (end->muiCue == mauiCues[ANIM_START]) {
        mMoveTree.Play(kBlenderCycle, AnimCuePlay(cycle, kuiFlagsHoldNotify));
    } else {
        BXMatrix3 heroOri;
        BXVector3 heroPos;
        VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
        BXMatrix3 ori;
        // The surface normal stays the up axis and the hero's facing gives the front. Surface
        // front, wanted front and display frame all take this one result, so they agree when the
        // move state begins.
        ori.FromUpAndWantedAt(mSurfaceNormal, heroOri.GetAt());
        mSurfaceFront = ori.GetAt();
        mWantedFront = mSurfaceFront;
        mDisplayOri = ori;
        mMoveTree.PlayAndMove(
            kBlenderCycle,
            AnimCuePlay(cycle, kuiFlagsHoldNotify, AnimCueParams::kTransitionBlendEnded, kfStartCueBlend),
            mSurfacePos - ori.GetUp() * kfSurfaceOffset, ori, false, nullptr, 0);
    }
    mMoveTree.Play(kBlenderCycleLayer, AnimCuePlay(cycle, kuiFlagsHoldNotify));
    InitCrawlMoveTree(false);
    RestartIntensity();
    SetNextState(STATE_WALLMOVE, kExecutingSlot);
}

// Sorts the ended cue into its group and starts what follows; 1 means handled. The tests run in
// order and the first group that returns wins, so moving one changes which reaction a cue gets
// when its handle fits several.
uint32_t VantorCrawl::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    Vantor* hero = GetVantor();
    if (end == nullptr || hero == nullptr)
        return 0;
    const ResourceHandle cue = end->muiCue;
    const auto* args = static_cast<const BaseArgs*>(GetHeroAnimArgs(cue));
    // Covers confirms that the argument block reaches past the name before it is read. The name is
    // stored in muiNextCue ahead of the tests below, so any ended cue can line up a follow-up.
    if (args != nullptr && args->Covers(kuiArgsNextCue, sizeof(uint32_t))) {
        uint32_t name = kNoName;
        std::memcpy(&name, reinterpret_cast<const uint8_t*>(args) + kuiArgsNextCue, sizeof(name));
        if (name != kNoName)
            muiNextCue = VantorHurtHelper::FindAnim(name);
    }
    if (IsCue(cue, ANIM_CYCLE_LEFT, ANIM_CYCLE_RIGHT)) {
        if (GetForwardSpeed() > kfMovingForward) {
            // The hands alternate.
            mbLeftHandFront = cue == mauiCues[ANIM_CYCLE_RIGHT];
            end->muiNextCue = CycleCue();
            return 1;
        }
        SetNextState(STATE_WALLIDLE, kExecutingSlot);
        return PlayAnimWallIdle(end) ? 1 : 0;
    }
    if (IsCue(cue, ANIM_START, ANIM_START_TURN_D)) {
        const EngineStates_e phase =
            cue == mauiCues[ANIM_START] ? ENGINE_STATE_CURRENT_PHASE : ENGINE_STATE_FLUSH_PHASE_0;
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgIdleToCrawlEnd, end, sizeof(AnimCueEnd_MsgData), phase);
        return 1;
    }
    if (IsCue(cue, ANIM_JUMP_UP_SHORT, ANIM_CEILING_DROP)) {
        // The aerial fall is asked first, and the ordinary fall module is requested when it
        // declines.
        if (!hero->GetAerialFall().CheckAerialFall())
            RequestModule(hero->GetFall());
        return 1;
    }
    if (cue == mauiCues[ANIM_VAULT_IN] || cue == mauiCues[ANIM_VAULT_IN_EDGE]) {
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgVaultOut, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (cue == mauiCues[ANIM_VAULT_OUT] || cue == mauiCues[ANIM_VAULT_OUT_EDGE]) {
        RequestModule(hero->GetGroundMove());
        return 1;
    }
    if (cue == mauiCues[ANIM_CLIMB_ROOF] || cue == mauiCues[ANIM_CLIMB_DOWN]) {
        TriggerLandTransition();
        return 1;
    }
    if (cue == muiEntryCue) {
        mbLeftHandFront = IsLeftHandFront();
        // Tries to go straight into moving, with a time step of 0, and settles for the wall idle
        // if that does not happen.
        if (!CheckWallMove(0.0f))
            SetNextState(STATE_WALLIDLE, kExecutingSlot);
        return 1;
    }
    // Clearing the handle returns UpdateWallCrawlAnim to the plain cycle. There is no return here
    // because the same cue may also be the stand-up or a vent cue, which the tests below still
    // have to see.
    if (cue == muiNextCue) {
        mbLeftHandFront = IsLeftHandFront();
        muiNextCue = kNoResourceHandle;
        InitCrawlMoveTree(false);
        RestartIntensity();
    } else if (cue == muiIdleCue) {
        mbLeftHandFront = IsLeftHandFront();
        muiIdleCue = kNoResourceHandle;
    }
    if (cue == mauiCues[ANIM_STAND_UP]) {
        RequestModule(hero->GetGroundMove());
        return 1;
    }
    if (IsCue(cue, ANIM_VENT_ABOVE, ANIM_VENT_LEFT)) {
        SetNextState(STATE_WALLMOVE, kExecutingSlot);
        return 1;
    }
    return PlayAnimWallIdle(end) ? 1 : 0;
}

// Vault-out permission is remembered in mbVaultOutAllowed; kEventCrawlHandled is just reported as
// handled, with no other effect.
uint32_t VantorCrawl::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    if (event->muiId == kEventVaultOutAllowed) {
        mbVaultOutAllowed = true;
        return 1;
    }
    return event->muiId == kEventCrawlHandled ? 1 : 0;
}
