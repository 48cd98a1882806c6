/*
 * Runs a button-mashing encounter between the hero and an event object. Init binds the object's
 * parameters and animations, Start hands the module to the hero, and Activate picks the first
 * state. While mashing, each update turns the presses into a smoothed rate that chooses between
 * idle and mash and sets the animation speed, until enough presses lead to the finish. Animation
 * ends, animation events and messages drive the other changes: hits and dodges, waiting for a web
 * rush back, and leaving. A snap flag shared by nearly all states keeps the hero placed on the
 * object.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableArgs.h"
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

// --- Cue helpers ----------------------------------------------------------------------------

ResourceHandle Vantor_ButtonMash::FindCue(uint32_t name)
{
    // The kNone name is answered here without a lookup, so an unset cue field ends up as
    // kNoResourceHandle, which callers test before they play or compare.
    return name == MashArgs::kNone ? kNoResourceHandle : VantorHurtHelper::FindAnim(name);
}

// A null block, a missing field and a field holding kNone give the same result, kNoResourceHandle,
// so callers need one check only.
ResourceHandle Vantor_ButtonMash::CueOf(const BaseArgs* block, uint32_t offset)
{
    return block != nullptr ? FindCue(block->ReadField<uint32_t>(offset, MashArgs::kNone)) : kNoResourceHandle;
}

// Plays a cue on an object that has no AnimTreeHelper here, such as the extra objects of a set. A
// missing cue, object or animation API makes it do nothing, so callers can pass unset values on
// unchecked.
void Vantor_ButtonMash::PlayOn(GameObjHandle object, AnimTreeHandle tree, uint32_t slot, ResourceHandle cue,
                               uint32_t flags, uint8_t transition, float blend)
{
    if (cue == kNoResourceHandle || object == kNoGameObjHandle || gpAPIAnimation == nullptr)
        return;
    AnimCueGetParams address;
    address.muiTree = tree;
    address.muiNameCRC = slot;
    AnimCuePlayParams play;
    play.muiCue = cue;
    play.muiFlags = flags;
    play.mucTransition = transition;
    play.mfTransitionTime = blend;
    gpAPIAnimation->AnimCuePlay(object, nullptr, address, &play);
}

AnimCueGetParams Vantor_ButtonMash::CueAddress(AnimTreeHandle tree, uint32_t slot)
{
    AnimCueGetParams address;
    address.muiTree = tree;
    address.muiNameCRC = slot;
    return address;
}

// Idle and mash share one update, because the press rate has to be measured in both to move
// between them. The two lock states have no enter function: PlayHitAnim and PlayDodgeAnim have
// started their animations before the state is requested. mHeroAnims is a placeholder until
// Activate takes over the hero's own tree.
Vantor_ButtonMash::Vantor_ButtonMash()
    : VantorModule(STATE_COUNT, 1), mHeroAnims(0, kSelf),
      mhEventCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kEventCameraName))
{
    for (auto& set : maCues)
        std::fill(std::begin(set), std::end(set), kNoResourceHandle);
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Vantor_ButtonMash::UpdateInputMashing),
               static_cast<TransitionFn>(&Vantor_ButtonMash::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_MASH, static_cast<StepFn>(&Vantor_ButtonMash::UpdateInputMashing),
               static_cast<TransitionFn>(&Vantor_ButtonMash::EnterMash), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_FINISHMOVE, static_cast<StepFn>(&Vantor_ButtonMash::UpdateFinishMove),
               static_cast<TransitionFn>(&Vantor_ButtonMash::EnterFinishMove),
               static_cast<TransitionFn>(&Vantor_ButtonMash::ExitFinishMove), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WAITFORWEBRUSHBACK, static_cast<StepFn>(&Vantor_ButtonMash::UpdateWaitforWebRushBack),
               static_cast<TransitionFn>(&Vantor_ButtonMash::EnterWaitForWebRushBack), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_LOCKPOS_DODGE, static_cast<StepFn>(&Vantor_ButtonMash::UpdateLockPos), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_LOCKPOS_HIT, static_cast<StepFn>(&Vantor_ButtonMash::UpdateLockPos), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_TRANSITIONOUT, static_cast<StepFn>(&Vantor_ButtonMash::UpdateTransitionOut), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
}

// Ropes can be handed over through GiveWebRopesOwnership without a Deactivate following, so they
// are killed here as well.
Vantor_ButtonMash::~Vantor_ButtonMash()
{
    KillWebRopes();
}

// --- Binding by the object -------------------------------------------------------------------

void Vantor_ButtonMash::Init(GameObjHandle object, const ParamDescBlocks::ButtonMashableArgs* args,
                             AnimTreeHelper& objectAnims)
{
    // The arguments and the object's animation helper are kept as plain pointers, so both must
    // stay alive as long as this module uses them. mpArgs has to be set before InitAnimHandles,
    // which reads the cues through it.
    mhEventObject = object;
    mpArgs = args;
    mpObjectAnims = &objectAnims;
    InitAnimHandles();
    // The flag is cleared first, so that binding again with other arguments does not keep the old
    // setting.
    mucFlags &= static_cast<uint8_t>(~kFlagWebRushBack);
    if (mpArgs != nullptr && mpArgs->ReadWord(MashArgs::kWebRushBack) != 0)
        mucFlags |= kFlagWebRushBack;
    // Missing arguments are read as 0, and a value that matches no case falls back to the attack
    // button.
    switch (mpArgs != nullptr ? mpArgs->ReadWord(MashArgs::kInput) : 0) {
    case kMashInputDodge:
        mucInput = kLogicInputDodge;
        break;
    case kMashInputJump:
        mucInput = kLogicInputJump;
        break;
    case kMashInputWeb:
        mucInput = kLogicInputWeb;
        break;
    default:
        mucInput = kLogicInputAttack;
        break;
    }
}

void Vantor_ButtonMash::InitAnimHandles()
{
    mhGenericMashCue = FindCue(kGenericMashCue);
    mpTuning = VantorHurtHelper::FindParamBlock(kTuningBlock);
    // The order of these fields must follow the CUE_ enumeration, since the loop below uses the
    // same index for the field and for the slot in maCues. A field out of place would play the
    // wrong animation without any error.
    static constexpr uint32_t kFields[CUE_COUNT] = {
        MashArgs::kSetHeroIdle,   MashArgs::kSetHeroMash,     MashArgs::kSetObjectMash, MashArgs::kSetObjectIdle,
        MashArgs::kSetHeroFinish, MashArgs::kSetObjectFinish, MashArgs::kSetHeroWait,   MashArgs::kSetObjectWait,
    };
    // Each set up to kAnimSetCount is written, also those without a block, which get
    // kNoResourceHandle. No handle of an earlier binding survives.
    for (uint32_t set = 0; set < kAnimSetCount; ++set) {
        const BaseArgs* block = mpArgs != nullptr ? mpArgs->GetAnimSet(set) : nullptr;
        for (uint32_t cue = 0; cue < CUE_COUNT; ++cue)
            maCues[set][cue] = CueOf(block, kFields[cue]);
    }
}

// Only changes which set is read from now on; animations already playing go on until the next one
// is started. An index beyond the sets is ignored: with 2 sets, 0 and 1 are accepted and 2 leaves
// the current set as it is. Without arguments the count is 0 and nothing changes.
void Vantor_ButtonMash::ChangeAnimSet(uint32_t set)
{
    const uint32_t sets = mpArgs != nullptr ? std::min(mpArgs->GetAnimSetCount(), kAnimSetCount) : 0;
    if (set < sets)
        muiAnimSet = set;
}

void Vantor_ButtonMash::Start()
{
    // The message carries the address of a local pointer, so the receiver has to copy the module
    // pointer before it returns.
    BaseModule* module = this;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
    InitCamera();
}

void Vantor_ButtonMash::InitCamera()
{
    if (gpAPILogic == nullptr || mhEventCamera == kNoGameObjHandle)
        return;
    // Stays 0 when the camera does not answer, and the camera is then not registered.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(mhEventCamera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed != 0) {
        const RegisterCamData request{kCameraPriority, kCameraLayer, mhEventCamera, kCameraRegisterTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                                sizeof(request), ENGINE_STATE_CURRENT_PHASE);
    }
    // The step message is posted whether or not the registration was allowed. The variant with
    // speed also needs the player's handle; the plain one carries no data.
    if (mpArgs != nullptr && mpArgs->ReadWord(MashArgs::kCameraVariant) != 0) {
        GameObjHandle player = PlayerData::smPlayerInfo.mhHero;
        gpAPILogic->PostMessage(mhEventCamera, nullptr, CameraWebRush::kMsgStepAnimatedWithSpeed, &player,
                                sizeof(player), ENGINE_STATE_CURRENT_PHASE);
    } else {
        gpAPILogic->PostMessage(mhEventCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    }
    float scale[2] = {kfCameraScale, kfCameraScale};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, kMsgCameraManagerScale, scale);
}

void Vantor_ButtonMash::GiveWebRopesOwnership(GameObjHandle* ropes, uint32_t count)
{
    TakeWebRopes(ropes, count);
}

// --- Switching -------------------------------------------------------------------------------

void Vantor_ButtonMash::Activate(LogicModuleEnabled_MsgData& data)
{
    VantorModule::Activate(data);
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, false);
    // Resets what an earlier run left behind. The negative average means that no interval has been
    // measured yet, so PressedOnce takes the first one whole instead of averaging it. The snap
    // flag is set again by the enter functions of idle and mash.
    mfTimeSincePress = 0.0f;
    mfAverageInterval = -1.0f;
    mucFlags &= static_cast<uint8_t>(~(kFlagFastEnough | kFlagFinishStarted | kFlagSnapToObject));
    mbFinished = 0;
    mhLastReactionCue = kNoResourceHandle;
    mhLastDodgeCue = kNoResourceHandle;
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        mHeroAnims = hero->GetAnimTree();
        hero->EnableGravity(false);
    }
    VantorHurtHelper::ZeroLinearVelocity();
    const BaseArgs* set = CurrentSet();
    mfLongestInterval = LongestInterval(set != nullptr ? set->ReadField<float>(MashArgs::kSetSlowestRate, 0.0f) : 0.0f);
    if (hero != nullptr && gpAPIPhysic != nullptr) {
        // The flags are stored because Deactivate must remove exactly what is added here; reading
        // them again at that time could give a different value.
        muiSavedColFlags = gpAPIPhysic->ColPrimGetFlags(kSelf, nullptr, hero->GetMainColPrim());
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    }
    // Pairs with KillNew in Deactivate, so it has to run before the start actions at the end of
    // this method can add children to the hero.
    mKeptChildren.Keep(PlayerData::smPlayerInfo.mhHero);
    if (gpAPILogic != nullptr) {
        // The object holds the press count between activations, so an interrupted attempt goes on
        // where it stopped. Deactivate gives the count back.
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgGetPressCount, &muiPressCount);
        uint8_t off = 0;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &off);
    }
    SetNextState(StartsInMash() ? STATE_MASH : STATE_IDLE, 0);
    Fire(MashArgs::kStartActions, mhEventObject);
}

// Undoes Activate and reports the result. The object gets its press count and the finished flag
// before the success or failure actions are sent, so that whatever these start finds the object up
// to date. After a success the count is already 0, because UpdateInputMashing clears it when the
// goal is reached.
void Vantor_ButtonMash::Deactivate(LogicModuleDisabled_MsgData& data)
{
    KillWebRopes();
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, true);
    Vantor* hero = GetVantor();
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgSetPressCount, &muiPressCount);
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgFinished, &mbFinished);
    }
    if (hero != nullptr && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    mKeptChildren.KillNew(PlayerData::smPlayerInfo.mhHero);
    Fire(mbFinished != 0 ? MashArgs::kSuccessActions : MashArgs::kFailureActions, mhEventObject);
    if (gpAPILogic != nullptr) {
        float stop = kfCameraAnimStop;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, kMsgCameraAnimStop, &stop);
        const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhEventCamera,
                                      kCameraUnregisterTransition};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, kMsgCameraManagerRelease, nullptr);
    }
    if (hero != nullptr)
        hero->EnableGravity(true);
    if (gpAPILogic != nullptr) {
        uint8_t on = 1;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &on);
    }
    VantorModule::Deactivate(data);
    // The hero pointer was fetched at the top, so its handle can still be used after the base
    // class has been deactivated.
    if (hero != nullptr)
        UnregisterOwner(hero->GetHandle());
}

// --- Rates -----------------------------------------------------------------------------------

float Vantor_ButtonMash::LongestInterval(float slowest)
{
    // The longest pause before the player counts as having stopped, in seconds per press. A
    // slowest rate of 2 presses per second gives half of kfLongestIntervalFactor. A rate of 0 or
    // less would divide by zero or give a negative time, so it takes kfNoLongestInterval.
    return slowest > 0.0f ? kfLongestIntervalFactor / slowest : kfNoLongestInterval;
}

// Maps the average interval to where its rate lies between slowest (0) and fastest (1). With
// slowest 2 and fastest 6, an interval of 0.25 s is a rate of 4 and gives 0.5; 1 s is a rate of 1
// and gives -0.25; 0.1 s would give 2 and is capped at 1. Values below 0 are kept, as they tell
// the caller that the player is too slow.
float Vantor_ButtonMash::RateRatio(float average, float fastest, float slowest)
{
    // The average is negative before the first press and may be 0; both count as a rate of 0
    // instead of being divided by.
    const float rate = average > 0.0f ? 1.0f / average : 0.0f;
    // With both limits almost equal the division below would be by nearly zero, or by a negative
    // number if they are swapped, so the answer is only fast enough (1) or too slow (-1).
    if (fastest - slowest <= kfMinRate)
        return rate >= slowest ? 1.0f : -1.0f;
    return std::min((rate - slowest) / (fastest - slowest), 1.0f);
}

const BaseArgs* Vantor_ButtonMash::CurrentSet() const
{
    return mpArgs != nullptr ? mpArgs->GetAnimSet(muiAnimSet) : nullptr;
}

// The field is read as a number, and anything above 0 means yes. Such a set skips the idle
// animations and loops the mash cue instead of restarting it at each end.
bool Vantor_ButtonMash::StartsInMash() const
{
    const BaseArgs* set = CurrentSet();
    return set != nullptr && set->ReadField<float>(MashArgs::kSetStartInMash, 0.0f) > 0.0f;
}

// --- States ----------------------------------------------------------------------------------

void Vantor_ButtonMash::PlayStateAnims(uint32_t heroCue, uint32_t objectCue, uint32_t extraField, uint32_t flags,
                                       uint8_t transition, float blend)
{
    // Starts hero, object and extra objects with the same flags and blend, so they run in step.
    // The object is left alone when it has no cue for this state, and an extraField of 0 means
    // that the extras take no part.
    mHeroAnims.Play(kMashSlot, Cue(heroCue), flags, transition, blend, kfNoStart, kfFullSpeed, kfFullWeight,
                    mHeroAnims.muiPlayValue);
    if (mpObjectAnims != nullptr && Cue(objectCue) != kNoResourceHandle)
        mpObjectAnims->Play(kObjectSlot, Cue(objectCue), flags, transition, blend, kfNoStart, kfFullSpeed, kfFullWeight,
                            mpObjectAnims->muiPlayValue);
    PlayExtraObjects(extraField, flags);
}

// Plays one cue on each extra object of the current set. A non-null set can only come from mpArgs,
// which is why mpArgs is not checked again in the loop.
void Vantor_ButtonMash::PlayExtraObjects(uint32_t extraField, uint32_t flags)
{
    const BaseArgs* set = CurrentSet();
    if (set == nullptr || extraField == 0)
        return;
    for (uint32_t i = 0; i < mpArgs->GetExtraCount(*set); ++i) {
        const BaseArgs* extra = mpArgs->GetExtra(*set, i);
        const uint32_t name = extra->ReadField<uint32_t>(MashArgs::kExtraName, MashArgs::kNone);
        // An extra without a name means the parent of the event object; otherwise the object is
        // looked up by name on each call. PlayOn skips it when nothing is found.
        const GameObjHandle object = name == MashArgs::kNone ? GLAPIGameObj::GetParent(mhEventObject, nullptr)
                                                             : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        const uint32_t slot = extra->ReadField<uint32_t>(MashArgs::kExtraSlot, MashArgs::kNone);
        PlayOn(object, 0, slot == MashArgs::kNone ? kObjectSlot : slot, CueOf(extra, extraField), flags,
               kTransitionBlend, kfStateBlend);
    }
}

// For sets that start in mash no idle animation is played. A mash cue paused by kEventTooSlow then
// stays in its slot, and EnterMash can resume it where it stopped.
void Vantor_ButtonMash::EnterIdle(uint32_t previous)
{
    PlayEnterAnim(previous);
    if (!StartsInMash())
        PlayStateAnims(CUE_HEROIDLE, CUE_OBJECTIDLE, MashArgs::kExtraIdle, kPlayLoop, kTransitionBlend, kfStateBlend);
    mucFlags |= kFlagSnapToObject;
    PostPlaceAtObject();
}

// Either resumes a paused mash animation or starts a new one. A paused cue is found after
// kEventTooSlow halted it and idle did not replace it; the additive cue laid over it is then faded
// out to 0 before the pause ends.
void Vantor_ButtonMash::EnterMash(uint32_t previous)
{
    PlayEnterAnim(previous);
    const AnimCueGetParams mash = CueAddress(mHeroAnims.GetTree(), kMashSlot);
    if (previous != kNoState && gpAPIAnimation != nullptr &&
        gpAPIAnimation->AnimCueGetStatus(mHeroAnims.GetObject(), nullptr, mash) == kCueStatusPaused) {
        AnimFade fade;
        fade.muiFlags = kFadeOutWord;
        fade.mfTarget = 0.0f;
        fade.mfTime = kfAdditiveFade;
        gpAPIAnimation->AnimCueSetAddFade(mHeroAnims.GetObject(), nullptr,
                                          CueAddress(mHeroAnims.GetTree(), kAdditiveSlot), fade);
        PauseMash(mHeroAnims.GetObject(), mHeroAnims.GetTree(), false);
        if (mpObjectAnims != nullptr)
            PauseMash(mpObjectAnims->GetObject(), mpObjectAnims->GetTree(), false);
    } else {
        // A looping cue is used for sets that start in mash. For the others the cue plays once and
        // reports its end, which lets HandleAnimEnd decide each time between another round and
        // idle.
        PlayStateAnims(CUE_HEROMASH, CUE_OBJECTMASH, MashArgs::kExtraMash, StartsInMash() ? kPlayLoop : kPlayOnceNotify,
                       kTransitionBlend, kfStateBlend);
    }
    mucFlags |= kFlagSnapToObject;
    PostPlaceAtObject();
}

// The first entry takes the hero onto the object: at once when the set has
// no alignment time or the hero plays nothing, else by a play-and-move.
void Vantor_ButtonMash::PlayEnterAnim(uint32_t previous)
{
    // kNoState as previous state marks the first entry after activation; later changes between
    // idle and mash must not start the full-body cue again.
    Vantor* hero = GetVantor();
    if (previous != kNoState || hero == nullptr)
        return;
    const BaseArgs* set = CurrentSet();
    const float align = set != nullptr ? set->ReadField<float>(MashArgs::kSetAlignTime, 0.0f) : 0.0f;
    AnimTreeHelper& body = hero->GetAnimTree();
    const bool playing = body.GetPlaying(kHeroFullBodySlot) != AnimTreeHelper::kNoId;
    AnimCuePlayParams play;
    play.muiCue = mhGenericMashCue;
    play.muiFlags = kPlayLoop | kPlayStopTransitionMsg;
    // GetPos fills these in; the start values form a valid identity frame at the origin.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhEventObject, nullptr, &right, &up, &at, &pos);
    if (align < kfMinAlignTime || !playing) {
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
        body.Play(kHeroFullBodySlot, play);
        return;
    }
    play.mucTransition = kTransitionBlend;
    play.mfTransitionTime = align;
    const BXMatrix3 ori = AxesOf(right, up, at);
    // The cameras are given the same target position and orientation as the hero's move below.
    VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
    body.PlayAndMove(kHeroFullBodySlot, play, pos, ori, true, nullptr, 0);
}

// kFlagFinishStarted stays set until the next Activate, so a hit or dodge taken afterwards returns
// to waiting and not to mashing. The web rush flag is cleared, because kEventWebRushInFinish has
// to allow the rush anew in each finish animation.
void Vantor_ButtonMash::EnterFinishMove(uint32_t)
{
    mucFlags |= kFlagFinishStarted;
    mucFlags &= static_cast<uint8_t>(~kFlagWebRushInFinish);
    FinishMoveStartEvents();
    PlayStateAnims(CUE_HEROFINISH, CUE_OBJECTFINISH, MashArgs::kExtraFinish, kPlayOnceNotify, kTransitionFinish,
                   kfStateBlend);
}

void Vantor_ButtonMash::ExitFinishMove(uint32_t) {}

// Coming from the finish move the wait animation cuts in without a blend; from another state, such
// as a reaction, it is blended. The 0 leaves the extra objects as they are.
void Vantor_ButtonMash::EnterWaitForWebRushBack(uint32_t previous)
{
    const bool fromFinish = previous == STATE_FINISHMOVE;
    PlayStateAnims(CUE_HEROWAIT, CUE_OBJECTWAIT, 0, kPlayLoop, fromFinish ? kTransitionNone : kTransitionBlend,
                   fromFinish ? kfNoBlend : kfStateBlend);
}

// Runs in both idle and mash. It adds the frame time, counts a press, checks for the goal, and
// only then derives the rate, so a press in this frame already counts towards the speed.
void Vantor_ButtonMash::UpdateInputMashing(float dt)
{
    Vantor* hero = GetVantor();
    if ((mucFlags & kFlagWebRushBack) != 0 && hero != nullptr)
        hero->GetWebRushSelector().AllowWebRushBackOnly(dt);
    const bool pressed = gpAPIInput != nullptr && gpAPIInput->IsInputDown(mucInput, kMashInputMask);
    mfTimeSincePress += dt;
    if (pressed) {
        PressedOnce();
        // The count is compared after PressedOnce has raised it. With 10 presses required, the
        // tenth press finishes; with 0 or no arguments, the first one does.
        const uint32_t required = mpArgs != nullptr ? mpArgs->ReadWord(MashArgs::kPressesRequired) : 0;
        if (muiPressCount >= required) {
            mbFinished = 1;
            // Cleared at once, so that Deactivate hands 0 back to the object and a later encounter
            // starts from the beginning.
            muiPressCount = 0;
            // Without a finish animation no end would be reported to trigger HandleFinishMoveEnd,
            // so the start and end events are both run here.
            if (Cue(CUE_HEROFINISH) != kNoResourceHandle) {
                SetNextState(STATE_FINISHMOVE, 0);
            } else {
                FinishMoveStartEvents();
                HandleFinishMoveEnd();
            }
            return;
        }
    } else if (mfTimeSincePress > mfLongestInterval) {
        // Caps a long pause so that the player can recover quickly. With a limit of 0.8 s, 3 s of
        // waiting leave an average of 0.8; a press 0.02 s later makes it (0.8 + 0.82) / 2 = 0.81,
        // and the next one after 0.2 s about 0.5.
        mfTimeSincePress = mfLongestInterval;
        mfAverageInterval = mfLongestInterval;
    }
    const BaseArgs* set = CurrentSet();
    const float fastest = set != nullptr ? set->ReadField<float>(MashArgs::kSetFastestRate, 0.0f) : 0.0f;
    const float slowest = set != nullptr ? set->ReadField<float>(MashArgs::kSetSlowestRate, 0.0f) : 0.0f;
    const float ratio = RateRatio(mfAverageInterval, fastest, slowest);
    // A press in this very frame is enough, whatever the rate. Otherwise the first press, with
    // only a long interval behind it, could not bring the hero from idle to mash.
    if (ratio >= 0.0f || pressed)
        mucFlags |= kFlagFastEnough;
    else
        mucFlags &= static_cast<uint8_t>(~kFlagFastEnough);
    const uint32_t state = GetCurrentState(0);
    // The ratio may be negative here, while ApplyMashSpeed asserts a value from 0 to 1, hence the
    // clamp.
    if (state == STATE_MASH)
        ApplyMashSpeed(std::clamp(ratio, 0.0f, 1.0f));
    else if (state == STATE_IDLE && (mucFlags & kFlagFastEnough) != 0)
        SetNextState(STATE_MASH, 0);
    if ((mucFlags & kFlagSnapToObject) != 0)
        PostPlaceAtObject();
}

// Expects mfTimeSincePress to include the current frame already. The newest interval counts for
// half of the average: 0.4 s followed by a press after 0.2 s gives 0.3, and another after 0.1 s
// gives 0.2. The average thus follows a change of pace within a few presses.
void Vantor_ButtonMash::PressedOnce()
{
    ++muiPressCount;
    Fire(MashArgs::kPressActions, mhEventObject);
    mfAverageInterval = mfAverageInterval < 0.0f ? mfTimeSincePress : (mfAverageInterval + mfTimeSincePress) * 0.5f;
    mfTimeSincePress = 0.0f;
}

// Scales the playing mash animation between the slow and the fast speed of the set. With 0.5 and
// 1.5, a ratio of 0.5 gives 1.0. Unset speeds both default to full speed, so the ratio then has no
// effect.
void Vantor_ButtonMash::ApplyMashSpeed(float ratio)
{
    BU_ASSERT(ratio >= 0.0f && ratio <= 1.0f, "mash speed ratio outside [0, 1]");
    const BaseArgs* set = CurrentSet();
    if (set == nullptr)
        return;
    const float fast = set->ReadField<float>(MashArgs::kSetFastSpeed, kfFullSpeed);
    const float slow = set->ReadField<float>(MashArgs::kSetSlowSpeed, kfFullSpeed);
    const float speed = slow + (fast - slow) * ratio;
    SetMashSpeed(mHeroAnims.GetObject(), mHeroAnims.GetTree(), speed);
    if (mpObjectAnims != nullptr && GLAPIGameObj::GetType(mhEventObject, nullptr) == GAMEOBJ_3DOBJ)
        gpAPIAnimation->AnimCueSetSpeed(mpObjectAnims->GetObject(), nullptr,
                                        CueAddress(mpObjectAnims->GetTree(), kObjectSlot), speed);
}

void Vantor_ButtonMash::SetMashSpeed(GameObjHandle object, AnimTreeHandle tree, float speed)
{
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCueSetSpeed(object, nullptr, CueAddress(tree, kMashSlot), speed);
}

void Vantor_ButtonMash::PauseMash(GameObjHandle object, AnimTreeHandle tree, bool pause)
{
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCuePause(object, nullptr, CueAddress(tree, kMashSlot), pause);
}

// Holds the object's animation still while the hero reacts, for reactions that bring no cue for
// the object.
void Vantor_ButtonMash::PauseObjectSlot()
{
    if (mpObjectAnims != nullptr && gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCuePause(mpObjectAnims->GetObject(), nullptr,
                                     CueAddress(mpObjectAnims->GetTree(), kObjectSlot), true);
}

// A web rush is allowed only after the finish animation has sent kEventWebRushInFinish, not from
// its first frame.
void Vantor_ButtonMash::UpdateFinishMove(float dt)
{
    Vantor* hero = GetVantor();
    if ((mucFlags & kFlagWebRushInFinish) != 0 && hero != nullptr)
        hero->GetWebRushSelector().AllowWebRush(dt);
    if ((mucFlags & kFlagSnapToObject) != 0)
        PostPlaceAtObject();
}

void Vantor_ButtonMash::UpdateWaitforWebRushBack(float dt)
{
    if ((mucFlags & kFlagSnapToObject) != 0)
        PostPlaceAtObject();
    Vantor* hero = GetVantor();
    if ((mucFlags & kFlagWebRushBack) != 0 && hero != nullptr)
        hero->GetWebRushSelector().AllowWebRushBackOnly(dt);
}

// Only keeps the hero in place. The state is left through HandleAnimEnd, which calls
// ReturnFromReaction when the reaction cue ends.
void Vantor_ButtonMash::UpdateLockPos(float)
{
    if ((mucFlags & kFlagSnapToObject) != 0)
        PostPlaceAtObject();
}

void Vantor_ButtonMash::UpdateTransitionOut(float)
{
    if (Vantor* hero = GetVantor())
        EncounterHelper::LeaveToGroundOrFall(*this, *hero);
}

// Placing is deferred to a later phase through a message to the module itself, which
// HandleMessageWhenActive passes to PlaceAtObject.
void Vantor_ButtonMash::PostPlaceAtObject()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlaceAtObject, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// The flag is checked again, since it may have been cleared between posting the message and its
// arrival, as HandleFinishMoveEnd does; the hero would otherwise be pulled back onto the object.
void Vantor_ButtonMash::PlaceAtObject()
{
    if ((mucFlags & kFlagSnapToObject) == 0)
        return;
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhEventObject, nullptr, nullptr, &up, &at, &pos);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
}

// --- Reactions -------------------------------------------------------------------------------

bool Vantor_ButtonMash::PlayHitAnim(uint32_t reaction)
{
    // The snap flag and the hit actions take effect even when no animation is found. Returning
    // false then only tells the caller not to enter the lock state.
    mucFlags |= kFlagSnapToObject;
    Fire(MashArgs::kHitActions, mhEventObject);
    const uint32_t count = mpArgs != nullptr ? mpArgs->GetReactionCount() : 0;
    if (count == 0)
        return false;
    // A reaction index that is too high uses the last block: 5 with 3 reactions becomes 2. The
    // check for 0 above keeps count - 1 from wrapping round.
    const BaseArgs* block = mpArgs->GetReaction(std::min(reaction, count - 1));
    const ResourceHandle heroCue = CueOf(block, MashArgs::kReactionHeroHit);
    if (heroCue == kNoResourceHandle)
        return false;
    const float blend = block->ReadField<float>(MashArgs::kReactionHitBlend, 0.0f);
    // Remembered so that HandleAnimEnd can tell the end of this reaction from the end of other
    // animations; without it the hero would stay in the lock state.
    mhLastReactionCue = heroCue;
    mHeroAnims.Play(kMashSlot, heroCue, kPlayNotify, kTransitionBlend, blend, kfNoStart, kfFullSpeed, kfFullWeight,
                    mHeroAnims.muiPlayValue);
    const ResourceHandle objectCue = CueOf(block, MashArgs::kReactionObjectHit);
    if (objectCue != kNoResourceHandle && mpObjectAnims != nullptr)
        mpObjectAnims->Play(kObjectSlot, objectCue, kPlayNotify, kTransitionBlend, blend, kfNoStart, kfFullSpeed,
                            kfFullWeight, mpObjectAnims->muiPlayValue);
    else
        PauseObjectSlot();
    const ResourceHandle hurt = CueOf(block, MashArgs::kReactionHurtCue);
    // The damage message is sent only for a reaction with a hurt cue; a damage value in a block
    // without one has no effect.
    if (hurt != kNoResourceHandle && gpAPILogic != nullptr) {
        HitDamage_MsgData damage{};
        damage.muiDamage = block->ReadField<uint32_t>(MashArgs::kReactionDamage, 0);
        damage.mHurt = AnimCuePlayParams();
        damage.mHurt.muiFlags = kPlayLoop;
        damage.mHurt.muiCue = hurt;
        const float hurtBlend = block->ReadField<float>(MashArgs::kReactionDodgeBlend, 0.0f);
        damage.mHurt.mucTransition = hurtBlend > kfMinBlend ? kTransitionBlend : kTransitionNone;
        damage.mHurt.mfTransitionTime = hurtBlend;
        damage.mAddress = BlenderGetParams();
        damage.mAddress.muiTree = kNoAddress;
        damage.mAddress.muiNameCRC = kNoAddress;
        gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgInflictDamage,
                                &damage);
    }
    return true;
}

// Works like PlayHitAnim but without damage, and puts the hero on the object at once instead of
// through a posted message. The cue is stored twice, because the end of a dodge also fires its own
// end actions before the common return.
bool Vantor_ButtonMash::PlayDodgeAnim(uint32_t reaction)
{
    mucFlags |= kFlagSnapToObject;
    PlaceAtObject();
    Fire(MashArgs::kDodgeActions, mhEventObject);
    const uint32_t count = mpArgs != nullptr ? mpArgs->GetReactionCount() : 0;
    if (count == 0)
        return false;
    const BaseArgs* block = mpArgs->GetReaction(std::min(reaction, count - 1));
    const ResourceHandle heroCue = CueOf(block, MashArgs::kReactionHeroDodge);
    mhLastReactionCue = heroCue;
    mhLastDodgeCue = heroCue;
    // Allows one pause at kEventPause for this dodge. After that pause the flag blocks further
    // ones until the next dodge.
    mbPauseOnce = 0;
    const float blend = block->ReadField<float>(MashArgs::kReactionDodgeBlend, 0.0f);
    mHeroAnims.Play(kMashSlot, heroCue, kPlayNotify, kTransitionBlend, blend, kfNoStart, kfFullSpeed, kfFullWeight,
                    mHeroAnims.muiPlayValue);
    const ResourceHandle objectCue = CueOf(block, MashArgs::kReactionObjectDodge);
    if (objectCue != kNoResourceHandle && mpObjectAnims != nullptr)
        mpObjectAnims->Play(kObjectSlot, objectCue, kPlayNotify, kTransitionBlend, blend, kfNoStart, kfFullSpeed,
                            kfFullWeight, mpObjectAnims->muiPlayValue);
    else
        PauseObjectSlot();
    return true;
}

// Once the finish has started there is no way back to mashing. Before that, the last measured rate
// decides between mash and idle, except that sets starting in mash go back to mash in either case.
void Vantor_ButtonMash::ReturnFromReaction()
{
    if ((mucFlags & kFlagFinishStarted) != 0)
        SetNextState(STATE_WAITFORWEBRUSHBACK, 0);
    else
        SetNextState((mucFlags & kFlagFastEnough) != 0 || StartsInMash() ? STATE_MASH : STATE_IDLE, 0);
}

// --- Finish and leaving ----------------------------------------------------------------------

void Vantor_ButtonMash::FinishMoveStartEvents()
{
    Fire(MashArgs::kFinishStartActions, mhEventObject);
    if (gpAPILogic == nullptr)
        return;
    // The next sibling is read after the message has been handled, so the walk relies on the child
    // still being linked when its handler returns.
    for (GameObjHandle child = GLAPIGameObj::GetChild(mhEventObject, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr)) {
        uint8_t done = 1;
        gpAPILogic->SendMessage(child, nullptr, kMsgChildDone, &done);
    }
    gpAPILogic->SendMessage(mhEventCamera, nullptr, kMsgCameraFinish, nullptr);
}

// Either waits for a web rush back, if that is allowed and has an animation, or begins to leave.
// The target frame travels by message: kMsgEndAlign comes back to HandleMessageWhenActive, which
// calls TransitionOut.
void Vantor_ButtonMash::HandleFinishMoveEnd()
{
    Fire(MashArgs::kFinishEndActions, kNoGameObjHandle);
    if ((mucFlags & kFlagWebRushBack) != 0 && Cue(CUE_HEROWAIT) != kNoResourceHandle) {
        SetNextState(STATE_WAITFORWEBRUSHBACK, 0);
        return;
    }
    // Must be cleared before leaving, or a placement message still waiting would move the hero
    // back onto the object.
    mucFlags &= static_cast<uint8_t>(~kFlagSnapToObject);
    const BXMatrix4 frame = EncounterHelper::FindWantedHeroAlign();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgEndAlign, &frame, sizeof(frame), ENGINE_STATE_FLUSH_PHASE_0);
}

// Freezes the hero's mash slot and moves him to the given frame; UpdateTransitionOut then hands
// over to ground or fall.
void Vantor_ButtonMash::TransitionOut(const BXMatrix4& frame)
{
    BXMatrix3 ori;
    frame.GetRotation(ori);
    mHeroAnims.PauseAndMove(kMashSlot, frame.GetTranslation(), ori, false, nullptr, 0);
    SetNextState(STATE_TRANSITIONOUT, 0);
}

void Vantor_ButtonMash::Fire(uint32_t offset, GameObjHandle sender)
{
    VantorHurtHelper::SendActions(mpArgs, offset, sender);
}

// --- Messages, actions and animation ---------------------------------------------------------

uint32_t Vantor_ButtonMash::HandleMessageWhenActive(uint32_t id, void* data)
{
    const uint32_t state = GetCurrentState(0);
    switch (id) {
    case kMsgTransitionEnded:
        mucFlags |= kFlagSnapToObject;
        return 1;
    case kMsgPlaceAtObject:
        PlaceAtObject();
        return 1;
    // An end that does not belong to the current mash cue gives 0 here and is passed on to the
    // base class.
    case kMsgPostAnimEnd: {
        const uint32_t result = HandlePostAnimEnd(static_cast<AnimCueEnd_MsgData*>(data));
        return result != 0 ? result : VantorModule::HandleMessageWhenActive(id, data);
    }
    case kMsgIsEncounterModule:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case kMsgGetEventObject:
        if (data != nullptr)
            std::memcpy(data, &mhEventObject, sizeof(mhEventObject));
        return 1;
    case kMsgHit:
    case kMsgDodge: {
        // Hits and dodges are swallowed during the finish move, so nothing can interrupt it;
        // returning 1 marks them as handled.
        if (state == STATE_FINISHMOVE || data == nullptr)
            return 1;
        // The data is the index of the reaction. The state changes only when the matching play
        // method reports that a reaction has begun.
        uint32_t reaction = 0;
        std::memcpy(&reaction, data, sizeof(reaction));
        if (id == kMsgHit && PlayHitAnim(reaction))
            SetNextState(STATE_LOCKPOS_HIT, 0);
        else if (id == kMsgDodge && PlayDodgeAnim(reaction))
            SetNextState(STATE_LOCKPOS_DODGE, 0);
        return 1;
    }
    case kMsgEndAlign:
        if (data != nullptr) {
            // The copy takes a whole BXMatrix4, so a sender must supply a full matrix, as
            // HandleFinishMoveEnd does.
            BXMatrix4 frame;
            std::memcpy(static_cast<void*>(&frame), data, sizeof(frame));
            TransitionOut(frame);
        }
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

// Counterpart of the pause at kEventPause: the hero's animation stands still until this action
// arrives.
uint32_t Vantor_ButtonMash::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionUnpause)
        return 0;
    PauseMash(mHeroAnims.GetObject(), mHeroAnims.GetTree(), false);
    return 1;
}

// Starts the next round of the mash animation after HandleAnimEnd posted the end to this module.
// It compares with the current set, so an end from before a ChangeAnimSet to another cue is not
// taken up. There is no blend, so the rounds join directly.
uint32_t Vantor_ButtonMash::HandlePostAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiEndedAnim != Cue(CUE_HEROMASH) || Cue(CUE_HEROMASH) == kNoResourceHandle)
        return 0;
    mHeroAnims.Play(kMashSlot, Cue(CUE_HEROMASH), kPlayOnceNotify, kTransitionNone, kfNoBlend, kfNoStart, kfFullSpeed,
                    kfFullWeight, mHeroAnims.muiPlayValue);
    if (mpObjectAnims != nullptr && Cue(CUE_OBJECTMASH) != kNoResourceHandle)
        mpObjectAnims->Play(kObjectSlot, Cue(CUE_OBJECTMASH), kPlayOnceNotify, kTransitionNone, kfNoBlend, kfNoStart,
                            kfFullSpeed, kfFullWeight, mpObjectAnims->muiPlayValue);
    return 1;
}

// Sorts ended animations by cue, and the order matters: reactions come before the mash and finish
// cues, so a cue used for both is treated as a reaction while one is running.
uint32_t Vantor_ButtonMash::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = data->muiEndedAnim;
    // An empty handle must stop here, because cleared members and unset cues hold the same value
    // and would match it.
    if (ended == kNoResourceHandle)
        return 0;
    uint32_t handled = 0;
    // Does not return, since PlayDodgeAnim stored the same cue as the last reaction as well; the
    // next check has to see it to leave the lock state.
    if (ended == mhLastDodgeCue) {
        Fire(MashArgs::kDodgeEndActions, mhEventObject);
        mhLastDodgeCue = kNoResourceHandle;
        handled = 1;
    }
    if (ended == mhLastReactionCue) {
        // Cleared before returning, so a later end of the same cue is not taken for this reaction.
        mhLastReactionCue = kNoResourceHandle;
        ReturnFromReaction();
        return 1;
    }
    if (ended == Cue(CUE_HEROMASH)) {
        // Fast enough means another round, which HandlePostAnimEnd starts when the message
        // arrives; otherwise the hero falls back to idle. The size is passed along so that the
        // posted message can carry the data.
        if ((mucFlags & kFlagFastEnough) != 0 && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostAnimEnd, data, sizeof(AnimCueEnd_MsgData),
                                    ENGINE_STATE_CURRENT_PHASE);
        else
            SetNextState(STATE_IDLE, 0);
        return 1;
    }
    if (ended == Cue(CUE_HEROFINISH)) {
        HandleFinishMoveEnd();
        return 1;
    }
    return handled;
}

// Handles events placed in the animations. Those that fire actions or set a flag need no state
// change; only kEventTooSlow leads to another state.
uint32_t Vantor_ButtonMash::HandlePostAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    switch (event->muiId) {
    case kEventActionsA:
        Fire(MashArgs::kEventActionsA, mhEventObject);
        return 1;
    case kEventPause:
        Fire(MashArgs::kPauseEventActions, mhEventObject);
        // The actions above fire at each such event, while the pause also needs the setting in the
        // arguments and happens at most once per dodge.
        if (mpArgs != nullptr && mpArgs->ReadWord(MashArgs::kPauseAtEvent) != 0 && mbPauseOnce == 0) {
            mbPauseOnce = 1;
            PauseMash(mHeroAnims.GetObject(), mHeroAnims.GetTree(), true);
        }
        return 1;
    case kEventWebRushInFinish:
        mucFlags |= kFlagWebRushInFinish;
        return 1;
    case kEventActionsB:
        Fire(MashArgs::kEventActionsB, mhEventObject);
        return 1;
    case kEventTooSlow: {
        // The event marks the place in the mash animation where the hero stops if the player is
        // too slow. At sufficient speed it is ignored and the animation runs on.
        if ((mucFlags & kFlagFastEnough) != 0)
            return 1;
        PauseMash(mHeroAnims.GetObject(), mHeroAnims.GetTree(), true);
        if (mpObjectAnims != nullptr)
            PauseMash(mpObjectAnims->GetObject(), mpObjectAnims->GetTree(), true);
        const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        // The event itself may bring a cue, which is looped on the additive slot over the paused
        // animation. EnterMash fades it out when the player gets going again.
        const ResourceHandle cue = CueOf(params, kEventCueField);
        if (cue != kNoResourceHandle)
            mHeroAnims.Play(kAdditiveSlot, cue, kPlayLoop, kTransitionBlend, kfStateBlend, kfNoStart, kfFullSpeed,
                            kfFullWeight, mHeroAnims.muiPlayValue);
        SetNextState(STATE_IDLE, 0);
        return 1;
    }
    default:
        return VantorModule::HandlePostAnimEvent(event);
    }
}

// --- Web ropes -------------------------------------------------------------------------------

// A rope without an end block of its own ends at the event object.
void Vantor_ButtonMash::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    CreateWebRopeEndingAt(mhEventObject, args, data);
}

void Vantor_ButtonMash::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    VantorModule::DestroyWebRope(args);
}
