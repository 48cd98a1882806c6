/*
 * Runs a usable object through its states: out of reach, usable, in use, done and the ways back.
 * The step functions of the two reach states move between them by the hero's distance and
 * condition, while messages and trigger actions cause the other changes. Init must come first,
 * since it fills the arguments, the block and the hero's handle that the rest reads. Decisions use
 * the state requested last, not the one running. The enabled flag, the prompt object and the halo
 * are switched together, and the owner's trigger lists are fired at the turning points.
 */
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/CutsceneParams.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICutscene.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/InteractionParams.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

using Module = InteractiveObjectModule;

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Waiting means no state at all, so no step function runs. Enable, reset and the messages about
// the mini-game's end lead out of it.
constexpr uint32_t kWaiting = BaseObject::kNoState;
constexpr uint32_t kPassOn = 2;
// Input masks of the press: objects that read it themselves, others.
constexpr uint32_t kMaskObjectOnly = 0x80;
constexpr uint32_t kMaskOthers = 0x800;
constexpr uint32_t kHeroStateFacing = 7;
constexpr uint32_t kHeroStateNoEnemies = 0;
// About 60 degrees to either side.
constexpr float kfMaxFacingAngle = 1.0472f;
// The square of 2.5, compared with squared distances.
constexpr float kfEnemyNearSq = 6.25f;
constexpr float kfDefaultPickUpDistance = 0.949f;
constexpr uint32_t kPromptShown = 1;
constexpr uint32_t kFlagConfirm = 0x1;
constexpr uint32_t kFlagExtra = 0x2;
constexpr uint32_t kEndlessLoop = 0xFFFFFFFFu;
constexpr uint8_t kWebRushLand = 3;
// A loop animation shorter than this cannot be counted in.
constexpr float kfMinLoopDuration = 1e-6f;

// The cues' plays: the reaction looping notice (flags 16, transition 1),
// the immediate return (flags 24, transition 2).
constexpr uint32_t kFlagsReaction = AnimCueParams::kNotifyEnd;
constexpr uint32_t kFlagsReturnAtOnce = AnimCueParams::kNotifyEnd | AnimCueParams::kHold;
constexpr uint8_t kTransitionCue = 1;
constexpr uint8_t kTransitionReturnAtOnce = 2;

// The halo shown: on, second switch off, third on, white, full.
constexpr float kfHaloColour = 1.0f;
constexpr float kfHaloValue = 1.0f;

// The throw of InteractWithRef.
constexpr float kfThrowMass = 10.0f;
constexpr unsigned int kThrowPhysicFlags = 0x82;
constexpr float kfThrowImpulse = 108.0f;
constexpr float kfThrowImpulseRange = 24.0f;
constexpr float kfThrowSpin = 2.5f;
// Brings a 15-bit draw into the range 0 to 1, both ends included.
constexpr float kfRandScale = 1.0f / 32767.0f;
constexpr uint32_t kRandMask = 0x7FFF;
constexpr unsigned int kImpulseKind = 2;

struct TypeOfBlock {
    uint32_t block;
    uint8_t type;
};
constexpr TypeOfBlock kTypesOfBlocks[] = {
    {Module::kWebSensorBlock, 5}, {0x1994C2AE, 7}, {0x26A36EB2, 3}, {0x437A5428, 2}, {0x4BB1FF66, 1},
    {0x7412CAB2, 1},              {0x7958AE84, 4}, {0xDA1FCB0B, 4}, {0xA62E0E44, 0}, {0xAE467F5E, 6}};

// Gives the interaction type that belongs to a block's name hash; an unlisted block stays unset.
uint8_t TypeOf(uint32_t block)
{
    for (const TypeOfBlock& entry : kTypesOfBlocks)
        if (entry.block == block)
            return entry.type;
    return Module::kTypeUnset;
}

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

// A missing name gives no handle without a search, so a field read with its fallback can be passed
// straight in. FindObject does the same.
ResourceHandle FindCue(uint32_t name)
{
    return name == kNone ? kNoResourceHandle : gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

GameObjHandle FindObject(GameObjectTypes_e type, uint32_t name)
{
    return name == kNone ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(type, name);
}

bool CutsceneOn(GameObjHandle hero)
{
    return gpAPICutscene != nullptr && gpAPICutscene->GetPlayingOnObj(hero) != kNoCutsceneHandle;
}

// Sending to no object does nothing and answers 0, so the result of a failed search can be used as
// the receiver.
uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return to != kNoGameObjHandle ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

// The loops that fill the duration, rounded up and kept in the s32 range.
int32_t LoopsFor(float duration, float once)
{
    // A duration of 5 with an animation of 2 gives 2.5 and so 3 loops.
    const double loops = std::ceil(static_cast<double>(duration) / static_cast<double>(once));
    // A NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // same holds for values outside the integer's range, hence the two limits.
    if (std::isnan(loops))
        return 0;
    if (loops >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (loops <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(loops);
}

struct Axes {
    BXVector3 up{0.0f, 1.0f, 0.0f};
    BXVector3 at{0.0f, 0.0f, 1.0f};
    BXVector3 position;
};

Axes AxesOf(GameObjHandle object)
{
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, &up, &at, &position);
    return {BXVector3(up), BXVector3(at), BXVector3(position)};
}

} // namespace

// Interacting and confirmation have no functions of their own: the object only waits there for a
// message or an action. No state has a parent.
InteractiveObjectModule::InteractiveObjectModule() : BaseModule(STATE_COUNT), mAnimTree(0, kSelf)
{
    SetStateFn(STATE_CANNOT_INTERACT, static_cast<StepFn>(&Module::UpdateCannotInteract), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_CAN_INTERACT, static_cast<StepFn>(&Module::UpdateCanInteract),
               static_cast<TransitionFn>(&Module::EnterCanInteract),
               static_cast<TransitionFn>(&Module::ExitCanInteract), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_INTERACTING, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_DONE, nullptr, static_cast<TransitionFn>(&Module::EnterDone), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_CONFIRMATION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_RESETTING, nullptr, static_cast<TransitionFn>(&Module::EnterResetting), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_CANCELING, nullptr, static_cast<TransitionFn>(&Module::EnterCanceling), nullptr, nullptr, nullptr,
               nullptr, kNoState);
}

// Arg reads the placed object's own arguments and Block the interaction block it names. Both
// return the fallback while their record is missing.
uint32_t InteractiveObjectModule::Arg(size_t offset, uint32_t fallback) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, fallback) : fallback;
}

uint32_t InteractiveObjectModule::Block(size_t offset, uint32_t fallback) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<uint32_t>(offset, fallback) : fallback;
}

void InteractiveObjectModule::Fire(size_t list)
{
    if (mpArgs != nullptr)
        TriggerHelper::Fire(mpArgs, list);
}

bool InteractiveObjectModule::IsOwnerActive() const
{
    return (GLAPIGameObj::GetActivationState(kSelf, nullptr) & GLAPIGameObj::kActivateOn) != 0;
}

bool InteractiveObjectModule::IsOwner3d() const
{
    return GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_3DOBJ;
}

bool InteractiveObjectModule::IsWebRushPuzzle() const
{
    return Arg(kArgWebRushPuzzle, 0) != 0;
}

bool InteractiveObjectModule::HasMiniGame() const
{
    return Arg(kArgMiniGame, kNone) != kNone;
}

// Without arguments the owner is killed. Without an interaction block the setup stops early and no
// state is requested, so the reach tests do not start. The later steps build on the earlier ones:
// the type decides the facing distance, and the enabled flag decides prompt and halo.
void InteractiveObjectModule::Init(const BaseArgs* args, bool* enabled)
{
    mpArgs = args;
    if (args == nullptr) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupInteractive);
    mhZone = FindObject(GAMEOBJ_ZONE, Arg(kArgZone, kNone));
    mhHero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t blockName = Arg(kArgInteractionBlock, kNone);
    const GLParamBlock* block =
        gpAPIResource->GetParamBlock(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, blockName), 0);
    if (block == nullptr)
        return;
    mpBlock = block->GetData();
    ReadBlock();
    // A type that is already set is kept; the block's name only fills in an unset one.
    if (mucType == kTypeUnset)
        mucType = TypeOf(blockName);
    const uint32_t text = Arg(kArgPromptText, kNone);
    // The object's own prompt text goes before the block's.
    muiPromptText = HUDButtonPrompts::FindStringFromCRC(text != kNone ? text : Block(kBlockPromptText, kNone));
    mfFacingDistance = 0.0f;
    if (IsOwner3d() && mucType != kTypeObjectOnly) {
        // The hero's distance comes from his intro cue. Only the animation-driven type has a
        // default for a cue without a parameter block; other types stay at 0.
        const GLParamBlock* cueBlock = gpAPIResource->GetParamBlock(FindCue(Block(kBlockInCue, kNone)), 0);
        if (cueBlock != nullptr)
            mfFacingDistance = cueBlock->GetData()->ReadField<float>(kCueFacingDistance, 0.0f);
        else if (mucType == kTypeAnimDriven)
            mfFacingDistance = kfDefaultPickUpDistance;
    }
    mhPrompt = FindObject(GAMEOBJ_ALL, Arg(kArgPromptObject, kNone));
    const GLParamBlock* shared =
        gpAPIResource->GetParamBlock(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSharedBlock), 0);
    mpSharedBlock = shared != nullptr ? shared->GetData() : nullptr;
    // The caller's value, when given, replaces the start setting in the arguments.
    // InteractiveObject passes null and so leaves it to the arguments.
    mbEnabled = enabled != nullptr ? (*enabled ? 1 : 0) : (Arg(kArgStartEnabled, 0) != 0 ? 1 : 0);
    SetPromptObject(mbEnabled != 0);
    // A 3D owner lights up itself; any other owner names the 3D object that does it.
    mhHalo = IsOwner3d() ? GLAPIGameObj::GetGameObj(kSelf, nullptr)
                         : FindObject(GAMEOBJ_3DOBJ, Arg(kArgHaloObject, kNone));
    if (mbEnabled != 0)
        ActivateHalo();
    else
        DeactivateHalo();
    if (IsOwnerActive()) {
        Fire(kArgActiveList);
        ActivateHalo();
    }
    SetNextState(STATE_CANNOT_INTERACT, kStateSlot);
}

// Needs mpBlock to be set, since the radius is read from it directly.
void InteractiveObjectModule::ReadBlock()
{
    muiHeroState = Block(kBlockHeroState, 0);
    const float radius = mpBlock->ReadField<float>(kBlockRadius, 0.0f);
    // Kept squared so that the test on each step needs no root: a radius of 3 is stored as 9.
    mfRadiusSq = radius * radius;
    mhCue1 = FindCue(Block(kBlockObjectCue1, kNone));
    mhCue2 = FindCue(Block(kBlockObjectCue2, kNone));
    // A 3D owner plays its cues on the tree the interactions share.
    if (IsOwner3d()) {
        const ResourceHandle tree = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kOwnerTree);
        if (tree != kNoResourceHandle)
            gpAPIAnimation->TreeInitializeFromResourceID(kSelf, nullptr, tree);
    }
    muiRopePoint0 = Block(kBlockRopePoint0, 0);
    muiRopePoint1 = Block(kBlockRopePoint1, 0);
}

void InteractiveObjectModule::SetPromptObject(bool on)
{
    if (mhPrompt != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhPrompt, nullptr, on ? GLAPIGameObj::kActivateOn : 0);
}

// Another object's halo is not changed while objects are being built.
void InteractiveObjectModule::ActivateHalo()
{
    if (mbEnabled == 0 || mhHalo == kNoGameObjHandle)
        return;
    if (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() || !gpAPIEngine->IsInSingleThreadedState())
        return;
    HaloParams halo;
    halo.on = 1;
    halo.second = 0;
    halo.third = 1;
    halo.red = halo.green = halo.blue = kfHaloColour;
    halo.value = kfHaloValue;
    gpAPI3dObj->HaloParamsSet(mhHalo, nullptr, halo);
    mbHaloOn = true;
}

void InteractiveObjectModule::DeactivateHalo()
{
    if (mhHalo == kNoGameObjHandle)
        return;
    // The current settings are read back and only the main switch is cleared, so the colour and
    // the rest stay as they were.
    HaloParams halo;
    gpAPI3dObj->HaloParamsGet(mhHalo, nullptr, halo);
    halo.on = 0;
    gpAPI3dObj->HaloParamsSet(mhHalo, nullptr, halo);
    mbHaloOn = false;
}

// An owner that is already inactive neither fires the deactivation list nor has its halo touched
// here.
void InteractiveObjectModule::GoQuiet()
{
    if (!IsOwnerActive())
        return;
    DeactivateHalo();
    Fire(kArgDeactivateList);
}

// Makes the object usable again from the start. The flag must be set before ActivateHalo, which
// does nothing while it is 0.
void InteractiveObjectModule::Reset(bool resetHierarchy)
{
    SetNextState(STATE_CANNOT_INTERACT, kStateSlot);
    mbEnabled = 1;
    SetPromptObject(true);
    ActivateHalo();
    if (resetHierarchy && IsOwner3d())
        gpAPI3dObj->HierarchyReset(kSelf, nullptr, true);
}

// Starts without testing distance or hero and without asking for confirmation, but only from the
// two reach states. An object in use, done, waiting or on its way back is left alone.
void InteractiveObjectModule::TryForceStartInteraction()
{
    const uint32_t next = GetNextState(kStateSlot);
    if (next != STATE_CANNOT_INTERACT && next != STATE_CAN_INTERACT)
        return;
    if (HasMiniGame()) {
        BeginMiniGame();
        return;
    }
    StartInteraction(true);
}

// Hands over to the mini-game object and waits. A win then starts the interaction, while leaving
// the game makes the object usable again.
void InteractiveObjectModule::BeginMiniGame()
{
    Send(FindObject(GAMEOBJ_BASE, Arg(kArgMiniGame, kNone)), kMsgBeginMiniGame, nullptr);
    SetNextState(kWaiting, kStateSlot);
}

// With keep the object stays in the interacting state until the hero reports the end; without it
// the object is done at once.
void InteractiveObjectModule::StartInteraction(bool keep)
{
    Fire(kArgStartList);
    ActivateWRPuzzleFX(false);
    GoQuiet();
    mbEnabled = 0;
    SetPromptObject(false);
    // Not covered by GoQuiet, which skips the halo when the owner is inactive.
    DeactivateHalo();
    SetNextState(keep ? STATE_INTERACTING : STATE_DONE, kStateSlot);
}

// Also stores the interaction position that ActorCanInteract measures from, so it must be called
// before that one. The position is the prompt object's when there is one. A hero exactly on the
// radius is inside, and the zone is an extra condition only where one was found.
bool InteractiveObjectModule::IsInsideInteractionZone()
{
    mInteractionPos = PositionOf(mhPrompt != kNoGameObjHandle ? mhPrompt : kSelf);
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    if ((hero - mInteractionPos).SquaredLength() > mfRadiusSq)
        return false;
    return mhZone == kNoGameObjHandle || gpAPIZone->IsPointInZone(mhZone, nullptr, hero);
}

// The answer starts at 0, so a missing hero counts as "no".
uint32_t InteractiveObjectModule::AskHero(uint32_t id) const
{
    uint8_t answer = 0;
    Send(mhHero, id, &answer);
    return answer;
}

// Checks the hero's side of the interaction in order: bans, his current state, the two questions
// to him and, for one hero state only, whether he faces the object.
bool InteractiveObjectModule::ActorCanInteract() const
{
    if (mucType == kTypeAnimDriven && PlayerData::smPlayerInfo.mbInteractionForbid != 0)
        return false;
    const bool cutscene = CutsceneOn(mhHero);
    // During a cutscene the hero's state bits are not consulted, and the object-only type needs no
    // further test.
    if (cutscene && mucType == kTypeObjectOnly)
        return true;
    // The range is tested first because shifting a 32-bit word by 32 or more is undefined. A hero
    // state of 7 tests bit 0x80.
    if (!cutscene && (muiHeroState >= 32 || (PlayerData::smuiHeroStateFlags >> muiHeroState & 1u) == 0))
        return false;
    if (AskHero(kMsgHeroInteractionOn) != 0 || AskHero(kMsgHeroSmoothPaused) != 0)
        return false;
    if (muiHeroState != kHeroStateFacing)
        return true;
    BUVector3 heroAt(0.0f, 0.0f, 1.0f);
    BUVector3 heroPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhHero, nullptr, nullptr, nullptr, &heroAt, &heroPos);
    const BXVector3 toObject = mInteractionPos - BXVector3(heroPos);
    // Within the facing distance the direction does not matter; farther away the hero must look
    // towards the object.
    if (toObject.SquaredLength() <= mfFacingDistance * mfFacingDistance)
        return true;
    BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, nullptr, nullptr);
    // The angle is measured about the object's up axis, and its sign only tells the side, so it is
    // dropped.
    return std::fabs(MathUtil::Get2DVectorAngle(toObject, BXVector3(heroAt), BXVector3(up))) <= kfMaxFacingAngle;
}

// Applies to hero state 0 only. It counts enemies in combat closer than 2.5 to the owner itself,
// not to its prompt object.
bool InteractiveObjectModule::AreEnemiesNear() const
{
    if (muiHeroState != kHeroStateNoEnemies)
        return false;
    const BXVector3 own = PositionOf(kSelf);
    for (const CombatTableManager::CombatTableInfo& entry : CombatTableManager::smEnemiesArray) {
        if (entry.mhEnemy == kNoGameObjHandle || (entry.muiState & CombatTableManager::kStateInCombat) == 0)
            continue;
        if ((PositionOf(entry.mhEnemy) - own).SquaredLength() < kfEnemyNearSq)
            return true;
    }
    return false;
}

void InteractiveObjectModule::UpdatePuzzleFX()
{
    ActivateWRPuzzleFX(mbEnabled != 0 && PlayerData::mbIsWebRushSelectorActive);
}

// The step functions call this again and again, so a held handle prevents a second copy. Switching
// off tells the effect to end and forgets it, which lets a later call spawn a new one.
void InteractiveObjectModule::ActivateWRPuzzleFX(bool on)
{
    if (!on) {
        if (mhPuzzleFX != kNoGameObjHandle)
            Send(mhPuzzleFX, kMsgPuzzleFXEnd, nullptr);
        mhPuzzleFX = kNoGameObjHandle;
        return;
    }
    if (mhPuzzleFX != kNoGameObjHandle || smhWebRushPuzzleFXSource == kNoGameObjHandle)
        return;
    const Axes axes = AxesOf(mhPrompt != kNoGameObjHandle ? mhPrompt : kSelf);
    SpawnObjectParams spawn;
    spawn.mhTemplate = smhWebRushPuzzleFXSource;
    spawn.mUp = axes.up;
    spawn.mAt = axes.at;
    spawn.mPosition = axes.position;
    mhPuzzleFX = VFXUtil::SpawnObject(spawn, kSelf);
}

void InteractiveObjectModule::UpdateCannotInteract(float)
{
    UpdatePuzzleFX();
    // The zone test stands before the hero test, which needs the position it stores. Enemies
    // matter only on this way in: one that comes near later does not take the object out of the
    // usable state.
    if (mbEnabled != 0 && IsInsideInteractionZone() && ActorCanInteract() && !PlayerData::mbIsWebRushSelectorActive &&
        !AreEnemiesNear())
        SetNextState(STATE_CAN_INTERACT, kStateSlot);
}

// A web-rush puzzle shows no button prompt. For other objects the prompt goes to the HUD, and a
// second object is told that it is shown.
void InteractiveObjectModule::EnterCanInteract(uint32_t)
{
    if (IsWebRushPuzzle())
        return;
    HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(kPromptText),
                               muiPromptText, 0};
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
    uint32_t shown = kPromptShown;
    Send(FindObject(GAMEOBJ_BASE, kPromptShowObject), kMsgPromptShown, &shown);
}

void InteractiveObjectModule::ExitCanInteract(uint32_t)
{
    // The prompt is removed by its priority, so this must be the value it was set with.
    uint32_t priority = kPromptPriority;
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgRemovePrompt, &priority);
    Send(FindObject(GAMEOBJ_BASE, kPromptShowObject), kMsgPromptHidden, nullptr);
}

void InteractiveObjectModule::UpdateCanInteract(float)
{
    UpdatePuzzleFX();
    const bool puzzle = IsWebRushPuzzle();
    // An active web-rush selector ends the usable state of ordinary objects but not of puzzles.
    if (mbEnabled == 0 || !IsInsideInteractionZone() || !ActorCanInteract() ||
        (!puzzle && PlayerData::mbIsWebRushSelectorActive)) {
        SetNextState(STATE_CANNOT_INTERACT, kStateSlot);
        return;
    }
    // Only objects that read the button themselves, and every object in a
    // cutscene, start here; the hero's interaction module starts the rest.
    if (mucType != kTypeObjectOnly && !CutsceneOn(mhHero))
        return;
    const uint32_t mask = mucType == kTypeObjectOnly ? kMaskObjectOnly : kMaskOthers;
    if (!gpAPIInput->IsInputDown(kInputInteract, mask))
        return;
    // The hero's module takes no part in a start made here, so no end message is waited for:
    // without a mini-game the object goes straight to done.
    if (HasMiniGame())
        BeginMiniGame();
    else
        StartInteraction(false);
}

// Also needed for a restored object, which gets here without passing StartInteraction and may have
// been lit by Init.
void InteractiveObjectModule::EnterDone(uint32_t)
{
    DeactivateHalo();
}

// All cues of the owner play on one layer, the one EnterCanceling asks for the running cue.
void InteractiveObjectModule::PlayCue(ResourceHandle cue, uint32_t flags, uint8_t transition)
{
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = cue;
    params.mucTransition = transition;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    mAnimTree.Play(kOwnerLayer, params);
}

// Without a return cue the reset is finished at once. Otherwise the cue is played and
// HandleAnimEnd completes the reset when it ends.
void InteractiveObjectModule::EnterResetting(uint32_t)
{
    if (mhCue2 == kNoResourceHandle) {
        Fire(kArgResetEndList);
        SetNextState(STATE_CANNOT_INTERACT, kStateSlot);
        return;
    }
    // This type has its return cue played straight after the reaction, so none is played here and
    // the object is only put back.
    if (mucType == kTypeReturnAtOnce) {
        Fire(kArgResetEndList);
        Reset(true);
        return;
    }
    PlayCue(mhCue2, kFlagsReaction, kTransitionCue);
}

// The return starts where it mirrors what is left of the interrupted
// reaction.
void InteractiveObjectModule::EnterCanceling(uint32_t)
{
    const ResourceHandle playing = mAnimTree.GetPlaying(kOwnerLayer);
    // With no return cue, or nothing playing to be taken back, the cancel is complete immediately.
    if (mhCue2 == kNoResourceHandle || playing == AnimTreeHelper::kNoId) {
        Fire(kArgCancelEndList);
        Reset(true);
        return;
    }
    const float duration = mAnimTree.GetDuration(kOwnerLayer);
    // Measured before the return is played, since that goes to the same layer. A cue of 2 s
    // stopped at 0.5 s has 1.5 s left, so a return of 2 s starts at 1.5 s and plays its last 0.5
    // s.
    const float left = duration - mAnimTree.GetTime(kOwnerLayer);
    PlayCue(mhCue2, kFlagsReaction, kTransitionCue);
    // A return shorter than the time left is not moved and plays from its beginning.
    if (AnimUtil::GetMinDuration(mhCue2) >= left)
        gpAPIAnimation->AnimCueSetTime(kSelf, nullptr, mAnimTree.GetCueQuery(), left);
}

// The end of another cue is not its own: it is left to the owner's others.
bool InteractiveObjectModule::HandleAnimEnd(const AnimCueEnd_MsgData& end)
{
    // An unset handle must be turned away first, because it would equal an unset mhCue1 or mhCue2.
    if (end.muiCue == kNoResourceHandle)
        return false;
    if (end.muiCue == mhCue2) {
        // Reset and cancel share the return cue, so the state tells which of the two has ended. It
        // must be read before Reset changes it.
        Fire(GetNextState(kStateSlot) == STATE_RESETTING ? kArgResetEndList : kArgCancelEndList);
        Reset(true);
        return true;
    }
    if (end.muiCue != mhCue1)
        return false;
    Fire(kArgCue1EndList);
    if (mucType == kTypeReturnAtOnce && mhCue2 != kNoResourceHandle)
        PlayCue(mhCue2, kFlagsReturnAtOnce, kTransitionReturnAtOnce);
    return true;
}

// A message without data counts as a start that keeps the interacting state. Only such a start
// asks for confirmation; one sent with 0 skips the question and can therefore also start an object
// that is waiting for it.
void InteractiveObjectModule::HandleStartMessage(const void* data)
{
    const uint8_t keep = data != nullptr ? *static_cast<const uint8_t*>(data) : 1;
    if (keep != 0 && Arg(kArgNeedsConfirmation, 0) != 0) {
        SetNextState(STATE_CONFIRMATION, kStateSlot);
        return;
    }
    if (HasMiniGame()) {
        BeginMiniGame();
        return;
    }
    StartInteraction(keep != 0);
}

// Answers the hero's question about the interaction. Handles whose names are missing from the
// block stay empty.
void InteractiveObjectModule::FillInteractionParams(InteractionParams& params) const
{
    params.mhObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    params.mhIntroAnim = FindCue(Block(kBlockInCue, kNone));
    params.mhLoopAnim = FindCue(Block(kBlockLoopCue, kNone));
    params.mhOutroAnim = FindCue(Block(kBlockOutCue, kNone));
    params.muiPlacementKind = muiHeroState;
    params.mfDistance = mfFacingDistance;
    params.mhCamera = FindObject(GAMEOBJ_BASE, Block(kBlockLookObject, kNone));
    // Stands only when there is no loop cue; with one, the count is worked out below.
    params.muiLoopCount = kEndlessLoop;
    if (params.mhLoopAnim != kNoResourceHandle) {
        // A loop animation of no length counts by LoopCount, as without a
        // duration.
        const float loopFor = mpArgs != nullptr ? mpArgs->ReadField<float>(kArgLoopDuration, 0.0f) : 0.0f;
        const ResourceHandle anim = AnimUtil::GetCueFirstAnim(params.mhLoopAnim);
        const float once = anim != kNoResourceHandle ? gpAPIAnimation->AnimationGetDuration(anim) : 0.0f;
        // Written as "not greater" so that a NaN length also falls back to the plain count. A
        // duration of 5 with an animation of 2 gives 3 loops.
        params.muiLoopCount = loopFor == 0.0f || !(once > kfMinLoopDuration)
                                  ? Arg(kArgLoopCount, 0)
                                  : static_cast<uint32_t>(LoopsFor(loopFor, once));
    }
    params.mhRopeTarget = mhHalo != kNoGameObjHandle ? mhHalo : params.mhObject;
    params.mucType = mucType;
    // A mini-game sets the same flag as a confirmation, as both put something between the button
    // and the start.
    params.muiFlags = (Arg(kArgNeedsConfirmation, 0) != 0 || HasMiniGame() ? kFlagConfirm : 0) |
                      (Block(kBlockHasExtra, 0) != 0 ? kFlagExtra : 0);
    params.mpParamBlock = GLAPIGameObj::GetParamBlock(kSelf, nullptr, 0);
}

// Places the hero at the facing distance from the reference and turns him back towards it. With a
// distance of 0.949 and a forward of +Z, he stands 0.949 along +Z and looks along -Z.
void InteractiveObjectModule::GetInteractionPosAndOriForWebRush(PositionHelper& point, BXMatrix3& ori) const
{
    const GameObjHandle reference = mhPrompt != kNoGameObjHandle ? mhPrompt : GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const Axes axes = AxesOf(reference);
    BXVector3 forward = axes.at;
    // For these types, and whenever a prompt object is the reference, the spot lies on the
    // opposite side.
    if (mucType == kTypeFacingAway || mucType == kTypeFarSide || mhPrompt != kNoGameObjHandle)
        forward = -forward;
    if (mfFacingDistance > 0.0f) {
        const BXVector3 offset = forward * mfFacingDistance;
        point.Init(reference, PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    } else {
        // Without a facing distance the spot is the reference itself.
        point.Init(reference, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    }
    ori.FromUpAndWantedAt(axes.up, -forward);
}

// The owner's forward axis itself serves as the offset, so the facing distance and the prompt
// object play no part.
void InteractiveObjectModule::GetInteractionPosAndOriForWebRushPuzzle(PositionHelper& point, BXMatrix3& ori) const
{
    const GameObjHandle owner = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const Axes axes = AxesOf(owner);
    point.Init(owner, PositionHelper::kuiNoBone, &axes.at, Enums::POSITIONOFFSET_WORLD, nullptr);
    ori.FromUpAndWantedAt(axes.up, -axes.at);
}

// The answer is written field by field at the record's own offsets.
void InteractiveObjectModule::AnswerGhostData(void* data) const
{
    auto* bytes = static_cast<uint8_t*>(data);
    auto* point = reinterpret_cast<PositionHelper*>(bytes + offsetof(WebRushLanding, mPoint));
    auto* ori = reinterpret_cast<BXMatrix3*>(bytes + offsetof(WebRushLanding, mOri));
    // A puzzle uses its own spot only while it is usable; otherwise it answers like any other
    // object.
    if (IsWebRushPuzzle() && GetNextState(kStateSlot) == STATE_CAN_INTERACT)
        GetInteractionPosAndOriForWebRushPuzzle(*point, *ori);
    else
        GetInteractionPosAndOriForWebRush(*point, *ori);
}

// The owner is thrown up and spun by an event of the hero's animation.
void InteractiveObjectModule::InteractWithRef(uint32_t ref)
{
    if (ref != kThrowRef)
        return;
    // The mass is set before the impulse so that the throw acts on this mass and not on the
    // object's own.
    gpAPIPhysic->SetMass(kSelf, nullptr, kfThrowMass);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kThrowPhysicFlags);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, nullptr, nullptr);
    const float r1 = static_cast<float>(MathUtil::smRandGen.Rand() & kRandMask);
    const float r2 = static_cast<float>(MathUtil::smRandGen.Rand() & kRandMask);
    // The impulse lies between 108 and 132 along the object's own up axis.
    const BXVector3 impulse = BXVector3(up) * (kfThrowImpulse + kfThrowImpulseRange * r1 * kfRandScale);
    gpAPIPhysic->ApplyImpulse(kSelf, nullptr, impulse, kImpulseKind, nullptr, 0);
    // Between 2.5 and 3.5, the same on all three axes.
    const float spin = kfThrowSpin + r2 * kfRandScale;
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3(spin, spin, spin));
}

// The state is read once, before any case changes it. Most cases answer 1 even when they have
// nothing to do or the data is missing.
uint32_t InteractiveObjectModule::HandleMessage(uint32_t id, void* data)
{
    const uint32_t next = GetNextState(kStateSlot);
    switch (id) {
    case kMsgAnimEnd:
        return data != nullptr && HandleAnimEnd(*static_cast<const AnimCueEnd_MsgData*>(data)) ? 1 : 0;
    case kMsgStartInteraction:
        HandleStartMessage(data);
        return 1;
    case kMsgCanInteract:
        // Answers 0 for objects that read the button themselves and for puzzles, so that the
        // hero's module does not start them.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) =
                next == STATE_CAN_INTERACT && mucType != kTypeObjectOnly && !IsWebRushPuzzle() ? 1 : 0;
        return 1;
    case kMsgWebRushLand:
        // For a puzzle the asker's byte is left as it was.
        if (data != nullptr && !IsWebRushPuzzle())
            *static_cast<uint8_t*>(data) = kWebRushLand;
        return 1;
    case kMsgCancel:
        // An object that is done, on its way back or waiting has no running interaction to cancel.
        if (next != STATE_DONE && next != STATE_RESETTING && next != STATE_CANCELING && next != kWaiting)
            SetNextState(STATE_CANCELING, kStateSlot);
        return 1;
    case kMsgOutAnimEnd:
    case kMsgEndedWithoutOutro:
        // The hero has finished, with or without an outro, which ends the interacting state that a
        // start with keep began.
        SetNextState(STATE_DONE, kStateSlot);
        Fire(kArgDoneList);
        return 1;
    case kMsgMiniGameWon:
        // The game was the interaction, so the object goes straight to done; the hero is told
        // afterwards.
        StartInteraction(false);
        Send(mhHero, kMsgMiniGameWon, nullptr);
        return 1;
    case kMsgMiniGameLeft:
        SetNextState(STATE_CAN_INTERACT, kStateSlot);
        Send(mhHero, kMsgMiniGameLeft, nullptr);
        return 1;
    case kMsgLoopStarted:
        // The list runs in both cases: at once without a cue, or from HandleAnimEnd when the cue
        // ends.
        if (mhCue1 != kNoResourceHandle)
            PlayCue(mhCue1, kFlagsReaction, kTransitionCue);
        else
            Fire(kArgCue1EndList);
        return 1;
    case kMsgIntroEnded:
        Fire(kArgHeroEventAList);
        return 1;
    case kMsgOutroStarted:
        Fire(kArgHeroEventBList);
        return 1;
    case kMsgDescribe:
        if (data != nullptr)
            FillInteractionParams(*static_cast<InteractionParams*>(data));
        return 1;
    case kMsgRopeAttachPoint:
        if (data != nullptr) {
            auto* words = static_cast<uint32_t*>(data);
            // The first word asks and the second takes the answer: 0 gives the first point, 1 and
            // 2 the second, and larger numbers none.
            words[1] = words[0] == 0 ? muiRopePoint0 : words[0] <= 2 ? muiRopePoint1 : kNone;
        }
        return 1;
    case kMsgWebRushAvailable:
        if (data != nullptr) {
            const bool puzzle = IsWebRushPuzzle();
            // A puzzle is available while usable, but an ordinary object only while out of reach,
            // where the hero would have to travel to it.
            const uint32_t wanted = puzzle ? STATE_CAN_INTERACT : STATE_CANNOT_INTERACT;
            *static_cast<uint8_t*>(data) = mbEnabled != 0 && next == wanted ? 1 : 0;
        }
        return 1;
    case kMsgGetGhostData:
        if (data != nullptr)
            AnswerGhostData(data);
        return 1;
    case kMsgHalo:
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0)
            ActivateHalo();
        else
            DeactivateHalo();
        return 1;
    case kMsgInteractWithRef:
        if (data != nullptr)
            InteractWithRef(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgAnimEventToObject:
        // Only the first word, the reference, is posted; it comes back as kMsgInteractWithRef in a
        // later phase.
        if (data != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgInteractWithRef, data, sizeof(uint32_t),
                                    ENGINE_STATE_FLUSH_PHASE_1);
        return 1;
    case kMsgRestoreCursor:
    case kMsgSaveCursor: {
        // A cursor on the saved words; the next module of the owner takes
        // the words after this one.
        if (data == nullptr)
            return kPassOn;
        // The data is the address of the sender's cursor, so moving it here moves it for the
        // modules that follow.
        uint8_t*& cursor = *static_cast<uint8_t**>(data);
        if (cursor == nullptr)
            return kPassOn;
        if (id == kMsgRestoreCursor) {
            uint32_t word = 0;
            // Copied as bytes, so the saved record needs no alignment.
            std::memcpy(&word, cursor, sizeof(word));
            // Any word other than 0 means done. For 0 the state requested by Init stays.
            if (word != 0)
                SetNextState(STATE_DONE, kStateSlot);
        } else {
            // Only done is kept: an interaction still running at the checkpoint is saved as not
            // done.
            const uint32_t word = next == STATE_DONE ? kSavedDone : 0;
            std::memcpy(cursor, &word, sizeof(word));
        }
        // Moved on whatever the word was, so that saving and restoring step through the record
        // alike.
        cursor += sizeof(uint32_t);
        return kPassOn;
    }
    case kMsgAskStop:
    case kMsgIgnored:
        return 1;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

// Carries out the trigger actions. Unlike the messages, these can bring an object back from
// waiting or done.
uint32_t InteractiveObjectModule::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionEnable:
        // Only a waiting object goes back to the reach tests; one that is done stays done until it
        // is reset.
        if (GetNextState(kStateSlot) == kWaiting)
            SetNextState(STATE_CANNOT_INTERACT, kStateSlot);
        // Comes before the test of the owner's activity below, which decides whether the active
        // list is fired.
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        mbEnabled = 1;
        SetPromptObject(true);
        ActivateHalo();
        if (IsOwnerActive()) {
            Fire(kArgActiveList);
            ActivateHalo();
        }
        return 1;
    case kActionDisable:
        // Dropping the state first stops the step functions, which would otherwise go on testing
        // the hero.
        SetNextState(kWaiting, kStateSlot);
        ActivateWRPuzzleFX(false);
        GoQuiet();
        mbEnabled = 0;
        SetPromptObject(false);
        DeactivateHalo();
        return 1;
    case kActionAbort:
        // Ends the hero's part as well. Unlike disable, this leaves the enabled flag and the
        // prompt object as they are.
        Send(mhHero, kMsgHeroStopInteract, nullptr);
        SetNextState(kWaiting, kStateSlot);
        ActivateWRPuzzleFX(false);
        GoQuiet();
        return 1;
    case kActionReset: {
        const uint32_t next = GetNextState(kStateSlot);
        // Other states are answered but left alone, so a running interaction is not reset under
        // the hero.
        if (next != STATE_DONE && next != kWaiting)
            return 1;
        // EnterResetting plays the return. The flag, the prompt and the halo are already switched
        // on here, before it has ended.
        SetNextState(STATE_RESETTING, kStateSlot);
        ActivateWRPuzzleFX(false);
        GoQuiet();
        mbEnabled = 1;
        SetPromptObject(true);
        ActivateHalo();
        return 1;
    }
    default:
        return BaseModule::HandleAction(context);
    }
}
