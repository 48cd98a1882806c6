/*
 * Runs the hero's part of the web rush on the Saurian: he is carried into place, searches while
 * the player mashes a button, then leaps off. Activate sets the mash limits and starts the carry;
 * the end of that animation, reported to HandleAnimEnd, opens the search. UpdateSearch turns mash
 * progress into owed hits and reports success or time-out as flags on the owner's immobilised move
 * instead of ending itself. The way out is driven by bits in mucFlags: kFlagLeave moves on to the
 * leap, and a further flag picks ground or back. Progress reached in one activation is the
 * starting point of the next.
 */
#include "Gamelogic/BossesEnemy/Saurian/Vantor_SaurianMash.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

static BXVector3 MashPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

// Horizontal and of unit length; fallback when too short.
static BXVector3 MashFlat(BXVector3 v, const BXVector3& fallback)
{
    // The height is dropped before measuring, so the result has unit length in the horizontal
    // plane: (3, 5, 4) becomes (3, 0, 4) with length 5 and returns (0.6, 0, 0.8). A vector
    // pointing straight up or down has no heading left and gives the fallback.
    v.y = 0.0f;
    const float length = std::sqrt(v.SquaredLength());
    return length > Vantor_SaurianMash::kfMinLength ? v * (1.0f / length) : fallback;
}

// Upright, facing along at.
static BXMatrix3 MashFacing(const BXVector3& at)
{
    // The vector must already be horizontal and of unit length, as MashFlat returns it, or the
    // rows no longer form a pure rotation. For (0, 0, 1) the right row is (1, 0, 0).
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(at.z, 0.0f, -at.x));
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kAtRow, at);
    return ori;
}

Vantor_SaurianMash::Vantor_SaurianMash()
    : WebRushModule<Saurian>(STATE_COUNT, kLayerCount), mPropAnims(AnimTreeHelper::kOwnTree, kNoGameObjHandle)
{
    SetStateFn(STATE_MOVE_TO_SEARCH, static_cast<StepFn>(&Vantor_SaurianMash::UpdateMoveToSearch),
               static_cast<TransitionFn>(&Vantor_SaurianMash::EnterMoveToSearch), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_SEARCH, static_cast<StepFn>(&Vantor_SaurianMash::UpdateSearch),
               static_cast<TransitionFn>(&Vantor_SaurianMash::EnterSearch),
               static_cast<TransitionFn>(&Vantor_SaurianMash::ExitSearch), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_LEAP_ATTACK, static_cast<StepFn>(&Vantor_SaurianMash::UpdateLeapAttack),
               static_cast<TransitionFn>(&Vantor_SaurianMash::EnterLeapAttack), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    // The camera is looked up once, here; Activate and Deactivate reuse the handle.
    mhCamera = SaurianFightCamera::Find();
}

const BaseArgs* Vantor_SaurianMash::Phase1() const
{
    return mpOwner != nullptr ? mpOwner->GetBlock(Saurian::BLOCK_PHASE1) : nullptr;
}

ResourceHandle Vantor_SaurianMash::Anim(uint32_t index) const
{
    return mpOwner != nullptr ? mpOwner->GetAnim(index) : kNoResourceHandle;
}

static uint32_t MashField(const BaseArgs* block, uint32_t offset, uint32_t fallback)
{
    return block != nullptr ? block->ReadField<uint32_t>(offset, fallback) : fallback;
}

void Vantor_SaurianMash::Activate(LogicModuleEnabled_MsgData&)
{
    muiSavedColFlags = SaurianHeroHold::Freeze(GetVantor());
    SaurianHeroHold::SetSelectionCamera(false);
    SaurianFightCamera::Register(mhCamera);
    SaurianFightCamera::Step(mhCamera, false);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgStarted, nullptr);

    const BaseArgs* phase1 = Phase1();
    // Taken before the search starts, because EnterSearch zeroes mfPreviousProgress and ResetMash
    // then begins from this copy.
    mfStartProgress = mfPreviousProgress;
    mMash.mfMinimum = 0.0f;
    // Without an owner or a phase block the press count falls back to 0.
    mMash.mfMaximum = static_cast<float>(MashField(phase1, Saurian::kP1PressCount, 0));
    mMash.mfSlowRate = kfSlowRate;
    mMash.mfFastRate = kfFastRate;
    mMash.mfSlowSpeed = kfSlowGain;
    mMash.mfMediumSpeed = kfMediumGain;
    mMash.mfFastSpeed = kfFastGain;
    mMash.muiInput = Saurian::MashInput(MashField(phase1, Saurian::kP1MashButton, 0));
    mMash.mbAnyInput = false;

    // A leave flag left over from the previous run would send the hero straight to the leap and
    // skip the search.
    mucFlags &= static_cast<uint8_t>(~kFlagLeave);
    SetNextState(STATE_MOVE_TO_SEARCH, kMainLayer);
}

void Vantor_SaurianMash::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // The collision flags saved by Activate go back here, so nothing may overwrite them while the
    // module runs.
    SaurianHeroHold::Release(GetVantor(), muiSavedColFlags);
    SaurianHeroHold::SetSelectionCamera(true);
    SaurianFightCamera::Drop(mhCamera);
    HUDManager::RemoveContextualAction(kContextualPriority);
    VantorModule::Deactivate(data);
    UnregisterOwner(kSelf);
}

// The hero stands at the focus object, facing along the line from the closing object through it.
// That heading is then turned by the horizontal angle to the line from the Saurian through the
// focus object, limited to kfMaxSideAngle either way, so a Saurian far to the side cannot turn him
// beyond the limit. Where two of the positions coincide horizontally, the world's z axis stands in
// for the missing direction.
void Vantor_SaurianMash::GetWantedOriAndPos(BXMatrix3& ori, BXVector3& pos) const
{
    const BaseArgs* phase1 = Phase1();
    pos = MashPosOf(
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, MashField(phase1, Saurian::kP1FocusObject, kNoGameObjHandle)));
    const BXVector3 closing = MashPosOf(GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_3DOBJ, MashField(phase1, Saurian::kP1ClosingObject, kNoGameObjHandle)));
    const BXVector3 front(0.0f, 0.0f, 1.0f);
    const BXVector3 fromClosing = MashFlat(pos - closing, front);
    const BXVector3 fromSaurian = MashFlat(pos - MashPosOf(mhOwner), front);
    const float angle =
        std::clamp(MathUtil::GetHorizontalAngle(fromClosing, fromSaurian), -kfMaxSideAngle, kfMaxSideAngle);
    BXVector3 at = fromClosing;
    at.RotateY(-angle);
    ori = MashFacing(at);
}

// --- Moving into place ------------------------------------------------------------------------

void Vantor_SaurianMash::EnterMoveToSearch(uint32_t)
{
    BXMatrix3 ori;
    BXVector3 pos;
    GetWantedOriAndPos(ori, pos);
    SaurianHeroHold::PlayAndMove(GetVantor(),
                                 SaurianHeroHold::Play(Anim(kAnimMoveToSearch), kPlayOnceFlags,
                                                       AnimCueParams::kTransitionBlendEnded, kfMoveBlend),
                                 pos, ori);
}

// If the animation's end requests the search instead, UpdateSearch tests the same flag first, so a
// leave raised during the carry is not lost.
void Vantor_SaurianMash::UpdateMoveToSearch(float)
{
    if ((mucFlags & kFlagLeave) != 0)
        SetNextState(STATE_LEAP_ATTACK, kMainLayer);
}

uint32_t Vantor_SaurianMash::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Anim returns kNoResourceHandle when there is no owner, so an empty cue would match the
    // comparisons below if it got through.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return 0;
    if (end->muiCue == Anim(kAnimMoveToSearch)) {
        mucFlags |= kFlagReplayLoop;
        SetNextState(STATE_SEARCH, kMainLayer);
        return 1;
    }
    // Hits play once, so their end has to raise the replay flag, or PlayNextSearchAnim would not
    // bring the loop back.
    if (end->muiCue == Anim(kAnimHeroHitA) || end->muiCue == Anim(kAnimHeroHitB)) {
        mucFlags |= kFlagReplayLoop;
        return 1;
    }
    return 0;
}

// --- The search -------------------------------------------------------------------------------

void Vantor_SaurianMash::ResetMash()
{
    // Progress and target start equal, at the value saved by Activate, and the press history is
    // overwritten so that no press times of an earlier search remain.
    mMash.mfProgress = mfStartProgress;
    mMash.mfTarget = mfStartProgress;
    mMash.mfTimeSincePress = 0.0f;
    mMash.mfTotalTime = 0.0f;
    mMash.muiNextPressSlot = 0;
    mMash.mbFrozen = false;
    std::fill(std::begin(mMash.mafPressTimes), std::end(mMash.mafPressTimes), kfEmptyHistory);
}

void Vantor_SaurianMash::EnterSearch(uint32_t)
{
    const BaseArgs* phase1 = Phase1();
    mhProp = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, MashField(phase1, Saurian::kP1MashProp, kNoGameObjHandle));
    mPropAnims = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhProp);
    GLAPIGameObj::Activate(mhProp, nullptr, GLAPIGameObj::kActivateOn);
    // The prop is put exactly on the hero, up and at vectors included, since its hit animations
    // are started together with his.
    BUVector3 up, at, pos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(mhProp, nullptr, &up, &at, &pos);

    // Kept as a member because the updates compare the playing animation with it to tell the loop
    // from a hit.
    mhSearchLoop = Anim(kAnimSearchLoop);
    mucFlags |= kFlagReplayLoop;
    mfPreviousProgress = 0.0f;
    miPendingHits = 0;
    // The clock goes on from the immobilised move's timer: with that timer at 2 and a pinned time
    // of 10, UpdateSearch raises the time-out after just over 8 more seconds.
    mfElapsed = mpOwner != nullptr ? mpOwner->mImmobilized.GetTimer() : 0.0f;
    ResetMash();

    HUDButtonPromptData prompt;
    prompt.priority = kPromptPriority;
    prompt.kind = HUDButtonPrompts::KIND_MASH;
    prompt.text = HUDButtonPrompts::FindStringFromCRC(kPromptText);
    prompt.secondText = HUDButtonPrompts::FindStringFromCRC(kPromptSecondText);
    HUDButtonPrompts::AddAction(prompt);
}

// The loop again once a hit has played; another hit while hits are owed.
void Vantor_SaurianMash::PlayNextSearchAnim()
{
    Vantor* hero = GetVantor();
    AnimTreeHelper heroAnims = hero != nullptr
                                   ? hero->GetAnimTree()
                                   : AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
    const bool looping = heroAnims.GetPlaying(Saurian::kHeroLayer) == mhSearchLoop;
    // A hit starts only from the loop, so owed hits play one by one with the loop between them.
    // With two owed, the first starts and leaves one; while it plays, the replay flag is clear and
    // nothing happens; its end raises the flag, the loop restarts, and once that is the playing
    // animation the second hit follows. Clearing the flag on the restart keeps the loop from being
    // started anew on the next update.
    if (miPendingHits <= 0 || !looping) {
        if ((mucFlags & kFlagReplayLoop) == 0)
            return;
        mucFlags &= static_cast<uint8_t>(~kFlagReplayLoop);
        SaurianHeroHold::PlayHere(hero, SaurianHeroHold::Play(mhSearchLoop, AnimCueParams::kLoop, 0, 0.0f));
        return;
    }
    // One draw picks the variant for both trees, so hero and prop play matching hits; without the
    // utility API it is variant A.
    const bool first = gpAPIUtil == nullptr || (gpAPIUtil->Rand() & 1u) == 0;
    const uint32_t heroAnim = first ? kAnimHeroHitA : kAnimHeroHitB;
    const uint32_t propAnim = first ? kAnimPropHitA : kAnimPropHitB;
    SaurianHeroHold::PlayHere(
        hero, SaurianHeroHold::Play(Anim(heroAnim), kPlayOnceFlags, AnimCueParams::kTransitionBlendEnded, kfHitBlend));
    mPropAnims.Play(Saurian::kObjectLayer, SaurianHeroHold::Play(Anim(propAnim), 0, 0, 0.0f));
    --miPendingHits;
}

void Vantor_SaurianMash::UpdateSearch(float dt)
{
    if ((mucFlags & kFlagLeave) != 0) {
        SetNextState(STATE_LEAP_ATTACK, kMainLayer);
        return;
    }
    mfElapsed += dt;
    const float progress = mMash.UpdateButtonMashing(dt);
    // Passing a whole number of progress owes one hit: from 2.8 to 4.1 the floors go from 2 to 4
    // and two hits are added. Falling back across a whole number would take one off, so the count
    // is signed and PlayNextSearchAnim tests for zero or less.
    miPendingHits += static_cast<int32_t>(std::floor(progress) - std::floor(mfPreviousProgress));

    Vantor* hero = GetVantor();
    AnimTreeHelper heroAnims = hero != nullptr
                                   ? hero->GetAnimTree()
                                   : AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
    // Playback speed is 1 with no presses and rises in proportion to the press rate; at
    // kfRateForFullSpeed presses a second it is 1 plus the gain. The gain is chosen by what plays
    // now, before PlayNextSearchAnim may change it.
    const float rate = static_cast<float>(mMash.GetMashingInputBySec()) / kfRateForFullSpeed;
    const bool looping = heroAnims.GetPlaying(Saurian::kHeroLayer) == mhSearchLoop;
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue;
        cue.muiTree = heroAnims.GetTree();
        cue.muiNameCRC = Saurian::kHeroLayer;
        gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, cue,
                                        1.0f + rate * (looping ? kfLoopSpeedGain : kfOtherSpeedGain));
    }
    PlayNextSearchAnim();
    // Stored after the hits are counted, as the next update measures its step from here.
    mfPreviousProgress = progress;

    if (mpOwner == nullptr)
        return;
    const BaseArgs* phase1 = Phase1();
    const float pinned = phase1 != nullptr ? phase1->ReadField<float>(Saurian::kP1PinnedTime, 0.0f) : 0.0f;
    // Neither flag changes the state here: the hero goes on searching until kFlagLeave is raised.
    // A missing phase block makes the limit 0, so the time-out comes as soon as any time has
    // passed.
    if (mfElapsed > pinned)
        mpOwner->mImmobilized.SetFlag(SaurianImmobilized::kFlagTimeOut);
    // The comparison is exact, so success needs UpdateButtonMashing to return mfMaximum itself,
    // not a value just below it.
    if (progress == mMash.mfMaximum)
        mpOwner->mImmobilized.SetFlag(SaurianImmobilized::kFlagSuccess);
}

void Vantor_SaurianMash::ExitSearch(uint32_t)
{
    // The priority is what identifies the prompt added by EnterSearch, so both places must use the
    // same one.
    HUDButtonPrompts::RemoveAction(kPromptPriority);
    GLAPIGameObj::Activate(mhProp, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

// --- The leap off -----------------------------------------------------------------------------

void Vantor_SaurianMash::EnterLeapAttack(uint32_t)
{
    // Cleared on entry so that a choice left from an earlier leap cannot fire; a choice raised
    // before this state is entered is dropped as well.
    mucFlags &= static_cast<uint8_t>(~(kFlagLeapToGround | kFlagLeapOntoBack));
}

void Vantor_SaurianMash::UpdateLeapAttack(float)
{
    // The ground is tested first and wins if both flags are set.
    if ((mucFlags & kFlagLeapToGround) != 0) {
        LeapOff(false);
        return;
    }
    if ((mucFlags & kFlagLeapOntoBack) != 0)
        LeapOff(true);
}

// The hero's pose carried to the ground under his root bone; onto the
// back, the second bone comes along and the walk takes over.
void Vantor_SaurianMash::LeapOff(bool ontoBack)
{
    Vantor* hero = GetVantor();
    const GameObjHandle self = PlayerData::smPlayerInfo.mhHero;
    const uint32_t bone = GLAPI3dObj::FindBoneIndexFromCRC(self, nullptr, kLeapBone);
    BUVector3 boneAt(0.0f, 0.0f, 1.0f), bonePos(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(self, nullptr, bone, nullptr, nullptr, &boneAt, &bonePos);
    // The bone's own position stands in when there is no physics API or the ray finds nothing
    // within kfLeapRay below it.
    BXVector3 place(bonePos);
    PSRayIntersectionIn ray;
    ray.start = bonePos;
    ray.rayVector = BXVector3(0.0f, -kfLeapRay, 0.0f);
    PSRayIntersectionOut out;
    if (gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(ray, out) != 0)
        place = BXVector3(out.point);
    const BXVector3 front(0.0f, 0.0f, 1.0f);
    // Onto the back he faces the way the leap bone points; to the ground he faces from the landing
    // point towards his object's position. Both are flattened, so a leaning bone does not tilt
    // him.
    const BXVector3 at = ontoBack ? MashFlat(BXVector3(boneAt), front) : MashFlat(MashPosOf(self) - place, front);
    const BXMatrix3 ori = MashFacing(at);
    AnimTreeHelper heroAnims = hero != nullptr ? hero->GetAnimTree() : AnimTreeHelper(AnimTreeHelper::kOwnTree, self);
    if (!ontoBack) {
        // The pose is carried even without a hero module; just the switch to ground movement needs
        // one.
        heroAnims.PauseAndMove(Saurian::kHeroLayer, place, ori, false, nullptr, 0);
        if (hero != nullptr)
            hero->SetNextModule(&hero->GetGroundMove(), Vantor::kMainSlot);
        return;
    }
    // The second bone stays where it is while the pose is carried.
    AnimTransBone back;
    back.muiBone = GLAPI3dObj::FindBoneIndexFromCRC(self, nullptr, kBackBone);
    BUVector3 right, up, backAt, backPos;
    // The bone's world pose has to be read before PauseAndMove, since carrying the hero would
    // otherwise take the bone along.
    GLAPI3dObj::BoneGetWorldPos(self, nullptr, back.muiBone, &right, &up, &backAt, &backPos);
    back.mOrientation = VantorModule::AxesOf(right, up, backAt);
    back.mPosition = backPos;
    heroAnims.PauseAndMove(Saurian::kHeroLayer, place, ori, false, &back, 1);
    if (mpOwner == nullptr)
        return;
    // Init comes first so that the walk has its Saurian set before the hero is offered it. Without
    // an owner the pose has been carried but no walk follows.
    mpOwner->mWalk.Init(mhOwner, mpOwner);
    mpOwner->mWalk.HandToHero();
}
