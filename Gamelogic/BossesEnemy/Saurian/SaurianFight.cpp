// The Saurian's fight layer: the three phases and the scripted carry from
// the phase-2 goal to the phase-3 checkpoint.
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// The transition camera's registration.
static constexpr uint32_t kSaurianCameraPriority = 7;
static constexpr uint32_t kSaurianCameraLayer = 0;
static constexpr uint32_t kSaurianCameraTransition = 3;
// The transition animations' play request.
static constexpr uint32_t kSaurianTransitionFlags = AnimCueParams::kHold;
static constexpr float kfSaurianTransitionBlend = 0.2f;
// The generator's largest draw: a draw over it lies in [0, 1].
static constexpr float kfSaurianRandTop = 32767.0f;

// The vector starts at the origin, so that is what callers get when the lookup writes nothing. The
// phase-2 distance test, the arena setup and the carry's end points all read positions through
// here.
static BXVector3 SaurianPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// A missing zone handle or zone interface counts as the hero being outside. The phase-3 zone
// checks then take their "left the zone" path and clear their latch instead of acting.
static bool SaurianHeroInZone(GameObjHandle zone)
{
    return zone != kNoGameObjHandle && gpAPIZone != nullptr &&
           gpAPIZone->IsObjInZone(zone, nullptr, PlayerData::smPlayerInfo.mhHero, nullptr);
}

static void SaurianSetActive(GameObjHandle object, bool active)
{
    GLAPIGameObj::Activate(object, nullptr, active ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
}

static AnimCuePlayParams SaurianTransitionPlay(ResourceHandle anim, uint8_t transition, float blend)
{
    AnimCuePlayParams play;
    play.muiFlags = kSaurianTransitionFlags;
    play.muiCue = anim;
    play.mucTransition = transition;
    play.mfTransitionTime = blend;
    return play;
}

// --- Phase 1 ----------------------------------------------------------------------------------

void Saurian::EnterPhase1(uint32_t)
{
    // The message carries a pointer to this byte, and the receiver gets 1 here; EnterPhase3 sends
    // the same message with 0. The cast is there because the parameter is not const.
    const uint8_t on = 1;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorCombat::kMsgForceRoll,
                                const_cast<uint8_t*>(&on));
    SetPlatformsActive(false);
    const uint32_t damage =
        mapBlocks[BLOCK_PHASE1] != nullptr ? mapBlocks[BLOCK_PHASE1]->ReadField<uint32_t>(kP1Damage, 0) : 0;
    // The maximum is built from the damage this phase should take plus a fixed margin, so
    // UpdatePhase1 can find its threshold by subtracting the damage again. With a damage of 3000,
    // the threshold is exactly the margin. Without the block the damage is 0 and the maximum is
    // the margin alone.
    mHealth.muiMaximum = damage + kPhase1HealthMargin;
    // Health is refilled to the new maximum unless it is already zero, so entering the phase does
    // not bring back a Saurian without health.
    if (mHealth.muiCurrent != 0)
        mHealth.muiCurrent = mHealth.muiMaximum;
    SaurianSetActive(mhSecondObject, false);
    SaurianSetActive(mhFocusObject, true);
    SetFocusTarget(FOCUS_POINT_OF_INTEREST);
    mSaurianNavigation.SetArenaSize(SaurianPosOf(FindInBlock(BLOCK_PHASE1, kP1ArenaCentre, GAMEOBJ_BASE)),
                                    kfPhase1ArenaRadius);
}

void Saurian::UpdatePhase1(float)
{
    const uint32_t damage =
        mapBlocks[BLOCK_PHASE1] != nullptr ? mapBlocks[BLOCK_PHASE1]->ReadField<uint32_t>(kP1Damage, 0) : 0;
    // The comparison is strict: losing exactly the configured damage keeps the phase going, and
    // one point more throws the event. Starting from full health with a damage of 3000, a loss of
    // 3000 does nothing and 3001 triggers it. The early return keeps the leap grab from being
    // thrown in the same update.
    if (mHealth.muiMaximum - damage > mHealth.muiCurrent) {
        ThrowEvent(kEventPhaseMove, false);
        return;
    }
    if ((PlayerData::smuiHeroStateFlags & kHeroOnCrawlSurface) != 0)
        ThrowEvent(kEventLeapGrab, false);
}

// --- Phase 2 ----------------------------------------------------------------------------------

void Saurian::EnterPhase2(uint32_t)
{
    LinkAntidote();
    // The goal must be looked up before the first update, which measures the hero's distance to
    // it. The carry later takes the same object as its starting point.
    mhGoal = FindInBlock(BLOCK_PHASE2, kP2Goal, GAMEOBJ_BASE);
    for (uint32_t i = 0; i < 3; ++i)
        mahProps[i] = FindInBlock(BLOCK_PHASE2, kP2Props[i], GAMEOBJ_3DOBJ);
    SetPlatformsActive(true);
}

void Saurian::UpdatePhase2(float)
{
    // Both sides are squared, which avoids a square root. The distance counts height as well, so a
    // hero far above or below the goal does not reach it.
    if ((SaurianPosOf(PlayerData::smPlayerInfo.mhHero) - SaurianPosOf(mhGoal)).SquaredLength() < kfGoalReachSq)
        SetNextState(STATE_PHASE2TO3, kLayerFight);
}

// --- The carry from the goal to the checkpoint ------------------------------------------------

void Saurian::EnterPhase2To3(uint32_t)
{
    // Both ends of the carry are read once here. MoveAlongTransition works from these stored
    // points, so moving either object later does not bend the path.
    mTransitionStart = SaurianPosOf(mhGoal);
    mTransitionEnd = SaurianPosOf(mhPhase3Checkpoint);
    // The hold is tied to this Saurian before the hero is handed to it; PlayEndPhase2 then plays
    // the hero's animation through that hold.
    mHold.Init(mhSelf, this);
    mHold.HandToHero();
    muiTransitionCountdown = kTransitionCountdown;
    mbCarryEnded = 0;
}

void Saurian::UpdatePhase2To3(float)
{
    // Once the carry has ended this state only waits. Without the check, the end steps would run
    // and their messages go out again on each further update.
    if (mbCarryEnded != 0)
        return;
    // The update that brings the countdown to zero starts the animations, and movement begins one
    // update later. From 2, the first update leaves 1, the second plays and the third moves. A
    // starting value of zero would skip PlayEndPhase2 altogether.
    if (muiTransitionCountdown != 0) {
        --muiTransitionCountdown;
        if (muiTransitionCountdown == 0)
            PlayEndPhase2();
        return;
    }
    MoveAlongTransition();
}

void Saurian::PlayEndPhase2()
{
    mhTransitionCamera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTransitionCamera);
    if (gpAPILogic != nullptr) {
        gpAPILogic->PostMessage(mhTransitionCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        const RegisterCamData request{kSaurianCameraPriority, kSaurianCameraLayer, mhTransitionCamera,
                                      kSaurianCameraTransition};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister,
                                const_cast<RegisterCamData*>(&request));
    }
    // The qualified name calls the base version directly, bypassing any override of Activate.
    BaseEnemy::Activate();
    SaurianSetActive(mahProps[1], true);
    SaurianSetActive(mahProps[2], true);
    // The Saurian and the three props are set to the goal's position and axes, and both
    // characters' animations start from that same place and frame, so the separate animations line
    // up.
    BUVector3 up, at, pos;
    GLAPIGameObj::GetPos(mhGoal, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &pos);
    for (GameObjHandle prop : mahProps)
        GLAPIGameObj::SetPos(prop, nullptr, &up, &at, &pos);
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(up), BXVector3(at));

    const AnimCuePlayParams heroPlay = SaurianTransitionPlay(
        GetAnim(kAnimTransitionHero), AnimCueParams::kTransitionBlendEnded, kfSaurianTransitionBlend);
    mHold.PlayHeroAndMove(kHeroLayer, heroPlay, BXVector3(pos), frame);
    const AnimCuePlayParams ownPlay = SaurianTransitionPlay(
        GetAnim(kAnimTransitionSaurian), AnimCueParams::kTransitionBlendEnded, kfSaurianTransitionBlend);
    mAnimHelper.PlayAndMove(kSaurianLayer, ownPlay, BXVector3(pos), frame, false, nullptr, 0);

    // The channels of the Saurian's transition animation: none when the
    // table stops short of it.
    miSaurianChannel = -1;
    miHeroChannel = -1;
    // Equal first and last values mean a channel without movement, so a channel that is not found
    // below makes the carry follow the animation's time.
    mSaurianFirst = mSaurianLast = mHeroFirst = mHeroLast = BXVector3(0.0f, 0.0f, 0.0f);
    const ResourceHandle channels = GetAnimChannel(kAnimTransitionSaurian);
    if (kAnimTransitionSaurian < muiAnimCount && channels != kNoResourceHandle) {
        mTransitionChannels.Initialize(channels);
        miSaurianChannel = mTransitionChannels.FindIndexById(kChannelSaurianMove);
        miHeroChannel = mTransitionChannels.FindIndexById(kChannelHeroMove);
        if (miSaurianChannel >= 0) {
            // The values at ratio 0 and 1 are kept as the channel's range, against which
            // MoveAlongTransition measures each later sample.
            mTransitionChannels.GetByIndexFromRatio(miSaurianChannel, 0.0f, mSaurianFirst);
            mTransitionChannels.GetByIndexFromRatio(miSaurianChannel, 1.0f, mSaurianLast);
        }
        if (miHeroChannel >= 0) {
            mTransitionChannels.GetByIndexFromRatio(miHeroChannel, 0.0f, mHeroFirst);
            mTransitionChannels.GetByIndexFromRatio(miHeroChannel, 1.0f, mHeroLast);
        }
    }
    for (uint32_t i = 0; i < 3; ++i) {
        AnimTreeHelper propAnims(AnimTreeHelper::kOwnTree, mahProps[i]);
        propAnims.Play(kObjectLayer, SaurianTransitionPlay(GetAnim(kAnimTransitionProps[i]), 0, 0.0f));
    }
}

// The place along the carry for a channel: its second component drives the
// way across, its third the height. A channel that does not move on an
// axis, or is missing, follows the animation's time instead.
static BXVector3 SaurianCarryPoint(const BXVector3& start, const BXVector3& way, const BXVector3& value,
                                   const BXVector3& first, const BXVector3& last, float progress)
{
    // One ratio drives both x and z, which keeps the path straight when seen from above, while
    // height has its own ratio and can rise or fall at a different pace. With a way of (10, 4, 6),
    // across 0.5 and height 0.25, the offset is (5, 1, 3).
    const float across = AnimMoveRatio::Channel(value.y, first.y, last.y, progress);
    const float height = AnimMoveRatio::Channel(value.z, first.z, last.z, progress);
    return start + BXVector3(way.x * across, way.y * height, way.z * across);
}

void Saurian::MoveAlongTransition()
{
    AnimTreeHelper heroAnims(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
    // The hero's animation is the clock for both characters. Its time is capped at the duration,
    // so an update that overshoots counts as the exact end: 4.1 in an animation of 4 becomes 4.
    const float duration = heroAnims.GetDuration(kHeroLayer);
    const float time = std::min(heroAnims.GetTime(kHeroLayer), duration);
    const float progress = AnimMoveRatio::Progress(time, duration);
    // The channel can have a different length from the animation, so progress is rescaled to it:
    // halfway through, a channel of 3 seconds is sampled at 1.5.
    const float channelTime = progress * mTransitionChannels.GetDuration();
    const BXVector3 way = mTransitionEnd - mTransitionStart;

    BXVector3 saurianValue = mSaurianFirst;
    BXVector3 heroValue = mHeroFirst;
    if (miSaurianChannel >= 0)
        mTransitionChannels.GetByIndexFromTime(miSaurianChannel, channelTime, saurianValue);
    if (miHeroChannel >= 0)
        mTransitionChannels.GetByIndexFromTime(miHeroChannel, channelTime, heroValue);
    const BUVector3 saurianPos =
        SaurianCarryPoint(mTransitionStart, way, saurianValue, mSaurianFirst, mSaurianLast, progress);
    const BUVector3 heroPos = SaurianCarryPoint(mTransitionStart, way, heroValue, mHeroFirst, mHeroLast, progress);
    GLAPIGameObj::SetPos(mhSelf, nullptr, nullptr, nullptr, &saurianPos);
    GLAPIGameObj::SetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, &heroPos);
    // The test comes after both positions are set, so the final update still places the characters
    // before the end steps run.
    if (progress < 1.0f)
        return;

    mbCarryEnded = 1;
    PlayStartPhase3();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgTransitionEnd, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    if (Vantor* hero = mHold.GetVantor())
        mHold.SetRequest(&hero->GetGroundMove());
    if (gpAPILogic != nullptr) {
        // These are the same four values PlayEndPhase2 registered the camera with; change them in
        // both places together.
        const RegisterCamData request{kSaurianCameraPriority, kSaurianCameraLayer, mhTransitionCamera,
                                      kSaurianCameraTransition};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister,
                                const_cast<RegisterCamData*>(&request));
    }
}

// Both characters stand at their root bones' ground place at the
// checkpoint's height, upright, facing along their root bones.
void Saurian::PlayStartPhase3()
{
    const float height = SaurianPosOf(mhPhase3Checkpoint).y;
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    struct Mover {
        GameObjHandle object;
        uint32_t layer;
    } const movers[] = {{mhSelf, kSaurianLayer}, {hero, kHeroLayer}};
    for (const Mover& mover : movers) {
        BUVector3 front, pos;
        GLAPI3dObj::BoneGetWorldPos(mover.object, nullptr,
                                    GLAPI3dObj::FindBoneIndexFromCRC(mover.object, nullptr, kRootBone), nullptr,
                                    nullptr, &front, &pos);
        // The frame is built from the world's up axis and the bone's front, so a bone that leans
        // in the last pose does not tilt the character.
        BXMatrix3 frame;
        frame.FromUpAndWantedAt(up, BXVector3(front));
        AnimTreeHelper anims(AnimTreeHelper::kOwnTree, mover.object);
        // Only the height comes from the checkpoint: a root bone at (3, 7, 5) with the checkpoint
        // at height 2 gives (3, 2, 5). Each character stays where its animation left it on the
        // ground plane.
        anims.PauseAndMove(mover.layer, BXVector3(pos.x, height, pos.z), frame, false, nullptr, 0);
    }
}

// --- Phase 3 ----------------------------------------------------------------------------------

void Saurian::EnterPhase3(uint32_t)
{
    uint8_t off = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorCombat::kMsgForceRoll, &off);
    LinkAntidote();
    SetFocusTarget(FOCUS_POINT_OF_INTEREST);
    mSaurianNavigation.SetArenaSize(SaurianPosOf(mhPhase3Checkpoint), kfPhase3ArenaRadius);
    // Starting at zero makes the first update with a positive time step throw the move event at
    // once, without an initial delay.
    mfAttackTimer = 0.0f;
    mhStagedFallZone = FindInBlock(BLOCK_PHASE3, kP3StagedFallZone, GAMEOBJ_ZONE);
    mhFallDeathZone = FindInBlock(BLOCK_PHASE3, kP3FallDeathZone, GAMEOBJ_ZONE);
    // Both latches are cleared so that a visit recorded earlier cannot suppress the first staged
    // fall or kill of this phase.
    mucZoneFlags &= static_cast<uint8_t>(~(kZoneStagedFallHanded | kZoneFallDeathKilled));
    SaurianSetActive(mhSecondObject, false);
    SaurianSetActive(mhFocusObject, false);
}

void Saurian::UpdatePhase3(float dt)
{
    UpdateStagedFallZone();
    CheckStagedFallDead();
    mfAttackTimer -= dt;
    if (mfAttackTimer < 0.0f) {
        ThrowEvent(kEventPhaseMove, false);
        const float draw = static_cast<float>(MathUtil::smRandGen.Rand()) / kfSaurianRandTop;
        // The new delay is added to the negative remainder, not assigned, so overshoot is not
        // lost. With the timer at -0.02 and a draw of 0.5, the next wait is the delay plus half
        // the spread, minus 0.02.
        mfAttackTimer += kfAttackDelay + kfAttackDelaySpread * draw;
    }
}

// The staged fall is handed once per visit of its zone.
void Saurian::UpdateStagedFallZone()
{
    if (!SaurianHeroInZone(mhStagedFallZone)) {
        mucZoneFlags &= static_cast<uint8_t>(~kZoneStagedFallHanded);
        return;
    }
    // While the blocking hero flag is set the latch stays clear, so the fall is tried again on
    // each update and handed over once the flag drops, provided the hero is still in the zone.
    if ((mucZoneFlags & kZoneStagedFallHanded) != 0 || (PlayerData::smuiHeroStateFlags & kHeroStagedFallBlock) != 0)
        return;
    mucZoneFlags |= kZoneStagedFallHanded;
    mStagedFall.HandToHero();
}

void Saurian::CheckStagedFallDead()
{
    if (!SaurianHeroInZone(mhFallDeathZone)) {
        mucZoneFlags &= static_cast<uint8_t>(~kZoneFallDeathKilled);
        return;
    }
    if ((mucZoneFlags & kZoneFallDeathKilled) != 0)
        return;
    // The latch limits the kill to one per visit, although this check runs on every phase-3
    // update; leaving the zone arms it again.
    mucZoneFlags |= kZoneFallDeathKilled;
    GameManager::KillHeroData kill;
    kill.muiTransitionParams = GameManager::kDefaultTransitionParams;
    GameManager::KillHero(&kill);
}
