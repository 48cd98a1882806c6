// The third destroyer's fight script: the intro and the vent, the chain of
// cutscenes and button mashes, the walk of phase 1, the stage that hands
// the fight to the second fighter, phase 2, game over and death.
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Divisor that turns a random draw into a fraction of a range, used for the wait before the dodge
// warning.
constexpr float kfDrawCount = 32768.0f;

// The vectors start out as the identity frame, so an output that GetPos leaves alone still gives a
// usable row.
BXMatrix4 FrameOf(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

// The same for one bone, in world space.
BXMatrix4 BoneFrame(GameObjHandle object, uint32_t bone)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

// For a child this means sitting exactly on its parent, without an offset or turn of its own.
void PlaceAtIdentity(GameObjHandle object)
{
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->SetPos(object, nullptr, &up, &at, &position);
}

} // namespace

// --- Intro -----------------------------------------------------------------------------------

void Destroyer03::EnterIntro(uint32_t)
{
    FireActions(kArgIntroEnterActions);
    // Ride and stage are emptied so that nothing from an earlier attempt runs on beneath the
    // intro.
    SetNextState(kNoState, LAYER_RIDE);
    SetNextState(kNoState, LAYER_STAGE);
    muiIntroStage = INTRO_NONE;
    IntroProgress(INTRO_FIRST_CUTSCENE);
}

// Works out mHeroStart, which EnterPhase1 and PlaceHeroOnRide later post to the hero. With an
// unturned bone at (0, 10, 0), the hero at (1, 12, 0) and the reference at (5, 0, 0), the hero
// sits at (1, 2, 0) from the bone and ends at (6, 2, 0) plus the lift.
void Destroyer03::ExitIntro(uint32_t)
{
    FireActions(kArgIntroExitActions);
    // The hero's place on the ride: its frame seen from the boss bone, moved
    // to the reference point and lifted.
    BXMatrix4 toBone = BoneFrame(kSelf, muiBossBone);
    toBone.Inverse(1e-6f);
    // The order matters: the hero's world frame times the inverse of the bone's gives the hero as
    // the bone sees it.
    mHeroStart = FrameOf(PlayerData::smPlayerInfo.mhHero) * toBone;
    // Row 3 holds the translation, so the shift leaves the rotation as it was.
    mHeroStart.SetRow(3, mHeroStart.GetTranslation() + mReference + BXVector3(0.0f, kfHeroRideLift, 0.0f));
}

// Takes the step that is wanted, not the one that has ended, and skips on when the record has no
// cutscene for it. HandleCutsceneEnd asks for the vent once the first cutscene is over.
void Destroyer03::IntroProgress(uint32_t stage)
{
    const BossArgsReader args = Args();
    const GameObjHandle first = args.Object(kArgI1, GAMEOBJ_BASE);
    if (stage == INTRO_FIRST_CUTSCENE && first != kNoGameObjHandle) {
        // Hung on the hero and then zeroed, the intro object follows the hero exactly.
        gpAPIGameObj->AddChild(PlayerData::smPlayerInfo.mhHero, nullptr, mhIntroObject, nullptr);
        PlaceAtIdentity(mhIntroObject);
        muiIntroStage = INTRO_FIRST_CUTSCENE;
        SendTo(first, kMsgPlayCutscene);
        return;
    }
    // The first step also arrives here when there is no first cutscene, so the vent becomes the
    // start of the intro.
    if (stage == INTRO_FIRST_CUTSCENE || stage == INTRO_VENT) {
        muiIntroStage = INTRO_VENT;
        muiFlags |= kFlagVent;
        SetNextModule(nullptr, LAYER_CAMERA);
        SetNextState(kNoState, LAYER_STAGE);
        PostHeroPlace(FrameOf(args.Object(kArgVent, GAMEOBJ_ALL)));
        SendTo(CameraManager::smhMyHandle, CameraMsg::kRequestRecentre);
        PostTo(args.Object(kArgWallCrawl, GAMEOBJ_SPLINE), kMsgWallCrawl);
        return;
    }
    if (stage != INTRO_SECOND_CUTSCENE)
        return;
    const GameObjHandle second = args.Object(kArgI2, GAMEOBJ_BASE);
    if (second != kNoGameObjHandle) {
        SendTo(second, kMsgPlayCutscene);
        return;
    }
    // Without a second cutscene no end message would come to start phase 1, so it is started here.
    SetNextState(STATE_PHASE1, LAYER_FIGHT);
}

// --- Cutscenes and mashes --------------------------------------------------------------------

void Destroyer03::PlaceHeroOnRide()
{
    PostHeroPlace(mHeroStart);
}

// Moves the fight on each time a cutscene ends. The handle is compared with the record's fields in
// turn and only the first match acts, so a cutscene entered in two fields would run just the
// earlier branch.
void Destroyer03::HandleCutsceneEnd(GameObjHandle cutscene)
{
    // An empty handle is turned away first, so it is not compared with fields that may be empty
    // themselves.
    if (cutscene == kNoGameObjHandle)
        return;
    const BossArgsReader args = Args();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Used by the three cutscenes that run beside a mash: if one of them ends while the hero is
    // still mashing, the time is up.
    const bool heroMashing = (PlayerData::smuiHeroStateFlags & kHeroMashBit) != 0;
    if (IsCutscene(cutscene, kArgI1)) {
        IntroProgress(INTRO_VENT);
    } else if (IsCutscene(cutscene, kArgI2)) {
        // The hero is set a fixed height above the bone before phase 1 is requested.
        const BXVector3 lift =
            BoneFrame(kSelf, gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kSecondStageBone)).GetTranslation() +
            BXVector3(0.0f, kfSecondStageLift, 0.0f);
        const BUVector3 where = lift;
        gpAPIGameObj->SetPos(hero, nullptr, nullptr, nullptr, &where);
        SetNextState(STATE_PHASE1, LAYER_FIGHT);
    } else if (IsCutscene(cutscene, kArgC1)) {
        PostTo(args.Object(kArgC2, GAMEOBJ_BASE), kMsgPlayCutscene);
        SendTo(args.Object(kArgM1, GAMEOBJ_BASE), kMsgMashStart);
        SendTo(args.Object(kArgC2, GAMEOBJ_BASE), kMsgMashArm);
    } else if (IsCutscene(cutscene, kArgC2)) {
        if (heroMashing)
            HandleBMashTimeOut(args.Object(kArgM1, GAMEOBJ_BASE));
    } else if (IsCutscene(cutscene, kArgC3)) {
        PostTo(args.Object(kArgC4, GAMEOBJ_BASE), kMsgPlayCutscene);
        SendTo(args.Object(kArgM2, GAMEOBJ_BASE), kMsgMashStart);
        const float low = args.F32(kArgMashDelayMin);
        const float high = args.F32(kArgMashDelayMax);
        // With bounds of 1 and 3, a draw of 8192 gives 1 + 8192 * 2 / 32768 = 1.5.
        mfMashTimer = low + static_cast<float>(MathUtil::smRandGen.Rand()) * (high - low) / kfDrawCount;
        // Only the second mash starts the mash layer, so it is the one that comes with a dodge
        // warning.
        SetNextState(STATE_MASHING, LAYER_MASH);
        // EnterDodgeWarning asks for the halo only if this is set, and ExitDodgeWarning switches
        // it off on the same object.
        mhHalo = mhDorrik;
        SendTo(args.Object(kArgC4, GAMEOBJ_BASE), kMsgMashArm);
    } else if (IsCutscene(cutscene, kArgC4)) {
        if (heroMashing)
            HandleBMashTimeOut(args.Object(kArgM2, GAMEOBJ_BASE));
    } else if (IsCutscene(cutscene, kArgC5)) {
        PostTo(args.Object(kArgC6, GAMEOBJ_BASE), kMsgPlayCutscene);
        SendTo(args.Object(kArgM3, GAMEOBJ_BASE), kMsgMashStart);
        // Each grip becomes a child of the hero before it is zeroed, so the zero position is meant
        // relative to the hero. ReleaseGrips undoes this on each way out of the third mash.
        for (uint32_t grip : {kGripA, kGripB}) {
            const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, grip);
            gpAPIGameObj->AddChild(hero, nullptr, object, nullptr);
            PlaceAtIdentity(object);
            ActivateObject(object, true);
        }
    } else if (IsCutscene(cutscene, kArgC6)) {
        if (heroMashing)
            HandleBMashTimeOut(args.Object(kArgM3, GAMEOBJ_BASE));
    } else if (IsCutscene(cutscene, kArgStageChangeA)) {
        ActivateArg(kArgSwitchD4, false);
        ActivateArg(kArgSwitchD8, true);
        SetNextState(STATE_P1_DORRIK, LAYER_STAGE);
        SetNextModule(nullptr, LAYER_GHOSTS);
        // A step of zero does not advance the boss; it puts it back on the spline at its current
        // progress and facing.
        Walk(0.0f);
    } else if (IsCutscene(cutscene, kArgStageChangeB)) {
        AttachDorrik(kSelf, kArgBoneA);
        PlayDorrikAnim();
        SetGhostPhase(kGhostsSecondStage);
        // UpdatePhase1 does not walk while this flag is set, so the walk resumes only after it is
        // cleared.
        muiWalkFlags &= static_cast<uint8_t>(~kWalkStopped);
        PlayWalkAnims();
        ActivateArg(kArgSwitchDC, false);
        ActivateArg(kArgSwitchE0, true);
        // EnterP1Combat chooses its enemy count and interval by this number, so it is set before
        // the state is requested.
        muiCombatWave = 1;
        SetNextState(STATE_P1_COMBAT, LAYER_STAGE);
    } else if (IsCutscene(cutscene, kArgGameOverCutscene)) {
        SetNextState(STATE_GAME_OVER, LAYER_FIGHT);
    }
}

// Takes both grips off the hero and hides them, whether the third mash was won, failed or timed
// out.
void Destroyer03::ReleaseGrips() const
{
    for (uint32_t grip : {kGripA, kGripB}) {
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, grip);
        gpAPIGameObj->LeaveParent(object, nullptr);
        ActivateObject(object, false);
    }
}

// A won mash stops the cutscene beside it, plays the next one and arms the one after that. The
// third has no successor and leads to the boss's death.
void Destroyer03::HandleBMashDone(GameObjHandle mash)
{
    const BossArgsReader args = Args();
    if (mash == kNoGameObjHandle)
        return;
    if (IsCutscene(mash, kArgM1)) {
        SendTo(args.Object(kArgC2, GAMEOBJ_BASE), kMsgStopCutscene);
        SendTo(args.Object(kArgC3, GAMEOBJ_BASE), kMsgPlayCutscene);
        SendTo(args.Object(kArgC4, GAMEOBJ_BASE), kMsgMashArm);
    } else if (IsCutscene(mash, kArgM2)) {
        // Clearing the flag also ends an open dodge warning, and ExitDodgeWarning then takes the
        // branch without a penalty.
        muiFlags &= static_cast<uint8_t>(~kFlagMash);
        SendTo(args.Object(kArgC4, GAMEOBJ_BASE), kMsgStopCutscene);
        SendTo(args.Object(kArgC5, GAMEOBJ_BASE), kMsgPlayCutscene);
        SendTo(args.Object(kArgC6, GAMEOBJ_BASE), kMsgMashArm);
    } else if (IsCutscene(mash, kArgM3)) {
        ReleaseGrips();
        SendTo(args.Object(kArgC6, GAMEOBJ_BASE), kMsgStopCutscene);
        SetNextState(STATE_BOSS_DEATH, LAYER_FIGHT);
    }
}

// Failing any mash ends in game over; the third must let go of the grips first.
void Destroyer03::HandleBMashFail(GameObjHandle mash)
{
    if (mash == kNoGameObjHandle)
        return;
    if (IsCutscene(mash, kArgM3))
        ReleaseGrips();
    SetNextState(STATE_GAME_OVER, LAYER_FIGHT);
}

// The first two mashes only report the timeout to the hero, with 0 or 1 for which it was. The
// third plays the game over cutscene, and HandleCutsceneEnd enters the game over state when that
// ends.
void Destroyer03::HandleBMashTimeOut(GameObjHandle mash)
{
    if (mash == kNoGameObjHandle)
        return;
    if (IsCutscene(mash, kArgM1) || IsCutscene(mash, kArgM2)) {
        const uint32_t which = IsCutscene(mash, kArgM2) ? 1 : 0;
        SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroMashTimeOut, &which);
        return;
    }
    if (IsCutscene(mash, kArgM3)) {
        ReleaseGrips();
        SendTo(Args().Object(kArgGameOverCutscene, GAMEOBJ_BASE), kMsgPlayCutscene);
    }
}

void Destroyer03::EnterMashing(uint32_t)
{
    // Stays up until the second mash is won; the dodge warning reads it to tell whether the mash
    // is still going on.
    muiFlags |= kFlagMash;
}

// Waits out the random delay, then loads the same timer with the dodge window, which
// UpdateDodgeWarning counts down. The timer has to be refilled before the change of state, or the
// warning would close on its first update.
void Destroyer03::UpdateMashing(float dt)
{
    mfMashTimer -= dt;
    if (mfMashTimer >= 0.0f)
        return;
    mfMashTimer = Args().Difficulty(kArgDodgeWindow, 0.0f);
    SetNextState(STATE_DODGE_WARNING, LAYER_MASH);
}

void Destroyer03::EnterDodgeWarning(uint32_t)
{
    OpenTingle();
    // Cleared on entry, so a dodge made before the warning does not count.
    muiFlags &= static_cast<uint8_t>(~kFlagDodged);
    const uint32_t zero = 0;
    PostTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroDodgeWarning, &zero, sizeof(zero));
    if (mhHalo != kNoGameObjHandle) {
        const uint8_t on = 1;
        PostTo(mhSelf, kMsgMashHalo, &on, sizeof(on));
    }
}

// Ends the warning on a dodge, on a won mash or when the window runs out. The reason is not passed
// on; ExitDodgeWarning reads it from the flags.
void Destroyer03::UpdateDodgeWarning(float dt)
{
    mfMashTimer -= dt;
    if ((muiFlags & kFlagDodged) != 0 || (muiFlags & kFlagMash) == 0 || mfMashTimer < 0.0f)
        SetNextState(kNoState, LAYER_MASH);
}

// Settles the outcome. A mash already won is tested first, so the hero is not hurt for a missing
// dodge; otherwise no dodge means fail and hurt, and a dodge sends nothing more.
void Destroyer03::ExitDodgeWarning(uint32_t)
{
    SetHalo(mhHalo, false);
    CloseTingle();
    const uint32_t zero = 0;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if ((muiFlags & kFlagMash) == 0) {
        PostTo(hero, kMsgHeroMashDrop, &zero, sizeof(zero));
        return;
    }
    if ((muiFlags & kFlagDodged) == 0) {
        PostTo(hero, kMsgHeroMashFail, &zero, sizeof(zero));
        PostTo(hero, kMsgHeroMashHurt, &zero, sizeof(zero));
    }
}

// --- Phase 1 and the walk --------------------------------------------------------------------

void Destroyer03::PlayDorrikAnim()
{
    const ResourceHandle animation = Args().Animation(kArgDorrikAnim);
    if (animation != kNoResourceHandle)
        mDorrikTree.Play(kObjectsLayer, animation, kPlayLooped, kTransitionBlend, kfDorrikBlend, 0.0f, 1.0f, 1.0f,
                         kPlayLastWord);
}

// Starts the walk and upper body loops on their own layers; a layer without an animation in the
// record is left as it is.
void Destroyer03::PlayWalkAnims()
{
    const BossArgsReader args = Args();
    for (const auto& [layer, offset] : {std::pair<uint32_t, size_t>{kWalkLayer, kArgWalkAnim},
                                        std::pair<uint32_t, size_t>{kUpperLayer, kArgUpperAnim}}) {
        const ResourceHandle animation = args.Animation(offset);
        if (animation != kNoResourceHandle)
            mWalkTree.Play(layer, animation, kPlayLooped, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f, kPlayLastWord);
    }
}

void Destroyer03::StopWalkAnims()
{
    // One query is reused for both layers, with only the name changed between the two stops.
    AnimCueGetParams cue = mWalkTree.GetCueQuery();
    for (uint32_t layer : {kWalkLayer, kUpperLayer}) {
        cue.muiNameCRC = layer;
        gpAPIAnimation->AnimCueStop(kSelf, nullptr, cue);
    }
}

// Frees the object from its old parent and zeroes it before hanging it on the new one. The bone is
// always looked up on the boss itself, even if another parent is passed.
void Destroyer03::AttachDorrik(GameObjHandle parent, size_t boneArg)
{
    gpAPIGameObj->LeaveParent(mhDorrik, nullptr);
    PlaceAtIdentity(mhDorrik);
    gpAPI3dObj->AddChild(parent, nullptr, mhDorrik, nullptr, Args().Bone(boneArg, kSelf));
}

// Sets up the walk, the hero and the camera, and uses the stored stage to decide where to resume:
// a fight that had reached the second fighter goes straight back there, any other starts with
// combat.
void Destroyer03::EnterPhase1(uint32_t)
{
    PostHeroPlace(mHeroStart);
    muiWalkFlags = 0;
    PlayWalkAnims();
    AttachDorrik(kSelf, kArgBoneB);
    PlayDorrikAnim();
    bool found = false;
    uint32_t stage = ReadStage(found);
    if (stage == STAGE_DORRIK) {
        SetNextState(STATE_P1_DORRIK, LAYER_STAGE);
        SetNextModule(nullptr, LAYER_GHOSTS);
    } else {
        // Only an empty record is written, so a stage already stored is not overwritten.
        if (stage == STAGE_NONE)
            WriteStage(STAGE_PHASE1);
        SetNextState(STATE_P1_COMBAT, LAYER_STAGE);
        SetGhostPhase(kGhostsCombat);
    }
    // A state already on the ride layer is kept rather than started again.
    if (GetCurrentState(LAYER_RIDE) == kNoState)
        SetNextState(STATE_INSTANCES_ACTIVE, LAYER_RIDE);
    muiCombatWave = 0;
    mCamera.SetLookAtBone(Args().Bone(kArgCameraBone, kSelf));
    mCamera.StartPhase1();
    const ResourceHandle heroAnimation = Args().Animation(kArgHeroAnimation);
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroAnimation, &heroAnimation);
    FireActions(kArgPhase1EnterActions);
}

void Destroyer03::UpdatePhase1(float dt)
{
    // The direction is 1 or -1, so the step is negative on the way back. A turn or a stop blocks
    // the walk entirely.
    if ((muiWalkFlags & (kWalkTurning | kWalkStopped)) == 0)
        Walk(dt * kfWalkSpeed * smfDirection);
}

void Destroyer03::ExitPhase1(uint32_t)
{
    StopWalkAnims();
    SetNextState(kNoState, LAYER_STAGE);
    SetNextState(kNoState, LAYER_RIDE);
    FireActions(kArgPhase1ExitActions);
}

// Moves the boss along the spline and turns it at the ends. At length 100, progress 99.5 and a
// step of 1, 100.5 is past the end: progress is set to 100, the direction to -1, and the boss is
// not moved in this call. Landing exactly on 100 is still a normal step.
void Destroyer03::Walk(float step)
{
    const GameObjHandle spline = Args().Object(kArgWalkSpline, GAMEOBJ_SPLINE);
    const float length = gpAPIBSpline->GetLength(spline, nullptr);
    const float progress = smfProgress + step;
    if (progress > length || progress < 0.0f) {
        // At an end: turn round there, once.
        smfProgress = progress > length ? length : 0.0f;
        smfDirection = progress > length ? -1.0f : 1.0f;
        const ResourceHandle turn = Args().Animation(kArgTurnAnim);
        if (turn != kNoResourceHandle)
            mWalkTree.Play(kWalkLayer, turn, kPlayTurn, kTransitionBlend, kfDorrikBlend, 0.0f, 1.0f, 1.0f,
                           kPlayLastWord);
        // Keeps UpdatePhase1 from walking on while the turn plays.
        muiWalkFlags |= kWalkTurning;
        return;
    }
    smfProgress = progress;
    BUVector3 point(0.0f, 0.0f, 0.0f), tangent(0.0f, 0.0f, 1.0f);
    gpAPIBSpline->GetPosAtDistance(spline, nullptr, smfProgress, &point, &tangent, nullptr);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    // The tangent always points along the spline, so it is flipped on the way back to make the
    // boss face where it walks.
    const BUVector3 at = BXVector3(tangent) * smfDirection;
    gpAPIGameObj->SetPosAt(kSelf, nullptr, &up, &at, &point);
}

// --- Stages, phase 2, the end ----------------------------------------------------------------

void Destroyer03::EnterP1Dorrik(uint32_t)
{
    // Stored first, so that EnterPhase1 can return to this stage later.
    WriteStage(STAGE_DORRIK);
    FireActions(kArgDorrikActions);
    // The fighter named by the record, else the level's usual one.
    GameObjHandle fighter = mhFighter;
    if (fighter == kNoGameObjHandle)
        fighter = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kFighterName);
    for (GameObjHandle object : {fighter, mhDorrik}) {
        // The list never grows past its end.
        if (object == kNoGameObjHandle || muiExtraCount >= kMaxOverrides)
            continue;
        // Both objects join the boss's list of render position overrides; an empty handle or a
        // full list is passed over.
        mahExtra[muiExtraCount++] = object;
        gpAPIGameObj->SetEnableRenderPosOverride(object, nullptr, true);
    }
    // Has to leave the boss before it is placed below, because the position is meant for the world
    // and not for the bone it hung on.
    gpAPIGameObj->LeaveParent(mhDorrik, nullptr);
    GameObjHandle self = mhSelf;
    // The fighter is given the boss and then mhDorrik before it is activated, so it knows both
    // when it starts.
    SendTo(fighter, kMsgFighterBoss, &self);
    GameObjHandle dorrik = mhDorrik;
    SendTo(fighter, kMsgStartFight, &dorrik);
    ActivateObject(fighter, true);
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), where = mReference;
    gpAPIGameObj->SetPos(fighter, nullptr, &up, &at, &where);
    gpAPIGameObj->SetPos(mhDorrik, nullptr, &up, &at, &where);
    // An empty resource goes out by the same message that carried the hero's animation on entering
    // phase 1.
    const ResourceHandle none = kNoResourceHandle;
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroAnimation, &none);
}

// Ends the walk and opens the closing chain: mhDorrik moves from the boss to the carrier, C1 is
// started, the reward is posted and the fight layer goes to phase 2. From there HandleCutsceneEnd
// and HandleBMashDone lead on.
void Destroyer03::JumpToPhase2()
{
    const GameObjHandle carrier = Args().Object(kArgCarrier, GAMEOBJ_3DOBJ);
    gpAPIGameObj->LeaveParent(carrier, nullptr);
    gpAPIGameObj->LeaveParent(mhDorrik, nullptr);
    // Zeroed between the two parents, as in AttachDorrik, so no offset from the old one is carried
    // over.
    PlaceAtIdentity(mhDorrik);
    gpAPIGameObj->AddChild(carrier, nullptr, mhDorrik, nullptr);
    StopWalkAnims();
    PostTo(Args().Object(kArgC1, GAMEOBJ_BASE), kMsgPlayCutscene);
    const Reward_MsgData reward{mhSelf, kRewardAnswer};
    PostTo(CurrencyManager::smhMyHandle, kMsgRewardXP, &reward, sizeof(reward));
    PostTo(CurrencyManager::smhMyHandle, kMsgRewardDone);
    SetNextState(kNoState, LAYER_RIDE);
    SetNextState(STATE_PHASE2, LAYER_FIGHT);
}

void Destroyer03::EnterPhase2(uint32_t)
{
    // Records that phase 1 is over before the enter actions run.
    WriteStage(STAGE_PHASE2);
    FireActions(kArgPhase2EnterActions);
}

void Destroyer03::ExitPhase2(uint32_t)
{
    FireActions(kArgPhase2ExitActions);
}

// Reached by a failed mash or by the end of the game over cutscene.
void Destroyer03::EnterGameOver(uint32_t)
{
    FireActions(kArgGameOverActions);
    PostTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroGameOver);
}

// Reached by winning the third mash. It posts the same pair of reward messages as JumpToPhase2,
// the amount first and then the closing one.
void Destroyer03::EnterBossDeath(uint32_t)
{
    const Reward_MsgData reward{mhSelf, kRewardAnswer};
    PostTo(CurrencyManager::smhMyHandle, kMsgRewardXP, &reward, sizeof(reward));
    PostTo(CurrencyManager::smhMyHandle, kMsgRewardDone);
    FireActions(kArgDeathActions);
}
