/*
 * Plays a staged event on the hero: staged layers run in order, and custom layers can cut in and
 * return to the current one. Init must come first; HeroStartStagedEvent then offers the module to
 * the hero, and Activate asks the event object for the start layer. When the hero's animation
 * ends, HandleLayerEnd starts the next layer or ends the event, which aligns the hero by a posted
 * message and hands it to ground or fall. A second state layer runs alongside and updates web-rush
 * permission, following and velocity. muiStagedIndex and muiCustomIndex hold the event's place.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Object/StagedEventArgs.h"
#include "Gamelogic/BaseVantor/PC/EncounterHelper.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

// --- Helpers ---------------------------------------------------------------------------------

ResourceHandle Vantor_StagedEvent::FindCue(uint32_t name)
{
    return name == Args::kNone ? kNoResourceHandle : VantorHurtHelper::FindAnim(name);
}

// A missing block, a missing field and the name kNone all come out as kNoResourceHandle, so
// callers have one value to test.
ResourceHandle Vantor_StagedEvent::CueOf(const BaseArgs* block, uint32_t offset)
{
    return block != nullptr ? FindCue(block->ReadField<uint32_t>(offset, Args::kNone)) : kNoResourceHandle;
}

AnimCueGetParams Vantor_StagedEvent::CueAddress(AnimTreeHandle tree, uint32_t slot)
{
    AnimCueGetParams address;
    address.muiTree = tree;
    address.muiNameCRC = slot;
    return address;
}

// A null block reads as type 0, which lets callers switch on the type without a null test. No
// block type may therefore use 0.
uint32_t Vantor_StagedEvent::BlockType(const BaseArgs* block)
{
    return block != nullptr ? block->muiTypeId : 0;
}

bool Vantor_StagedEvent::IsMashBlock(const BaseArgs* block)
{
    const uint32_t type = BlockType(block);
    return type == Args::kBlockProgressiveMash || type == Args::kBlockLoopMash;
}

// The hero's first reference bone in the world; the origin without a model.
static BXVector3 StagedEventFirstBonePos()
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj == nullptr)
        return pos;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, EncounterHelper::kFirstReferenceBone);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &pos);
    return pos;
}

// The base gets two kinds of work to run side by side: the event's own states on the main layer
// and UpdateGeneralSettings on the settings layer.
Vantor_StagedEvent::Vantor_StagedEvent()
    : VantorModule(STATE_COUNT, kLayerCount),
      mhEventCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kEventCameraName)), mAnims(0, kSelf)
{
    // A transition needs no step of its own, because HandleAnimEnd moves the event on when the
    // hero's animation ends.
    SetStateFn(STATE_TRANSITION, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_EVENTOUT, static_cast<StepFn>(&Vantor_StagedEvent::UpdateEventOut), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    SetStateFn(STATE_GENERALSETTINGS, static_cast<StepFn>(&Vantor_StagedEvent::UpdateGeneralSettings), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
    // Each mash state shares its step and exit functions with its waiting or idle partner, so a
    // change to one of them affects both states.
    for (uint32_t state : {STATE_PROGRESSIVEMASH, STATE_PROGRESSIVEMASH_WAIT})
        SetStateFn(state, static_cast<StepFn>(&Vantor_StagedEvent::UpdateProgressiveMash), nullptr,
                   static_cast<TransitionFn>(&Vantor_StagedEvent::ExitProgressiveMash), nullptr, nullptr, nullptr,
                   kNoState);
    for (uint32_t state : {STATE_LOOPMASH, STATE_LOOPMASH_IDLE})
        SetStateFn(state, static_cast<StepFn>(&Vantor_StagedEvent::UpdateLoopMash), nullptr,
                   static_cast<TransitionFn>(&Vantor_StagedEvent::ExitLoopMash), nullptr, nullptr, nullptr, kNoState);
}

Vantor_StagedEvent::~Vantor_StagedEvent()
{
    // Ropes passed in through GiveWebRopesOwnership belong to this module, so they are ended here
    // as well as in Deactivate.
    KillWebRopes();
}

// --- Calls of the event object ---------------------------------------------------------------

void Vantor_StagedEvent::Init(GameObjHandle eventObject, const ParamDescBlocks::StagedEventArgs* args)
{
    mhEventObject = eventObject;
    mpArgs = args;
    // Without a record both counts are zero. Later code relies on this: an index that passes a
    // count check also proves that mpArgs is set.
    muiStagedCount = args != nullptr ? args->GetStagedCount() : 0;
    muiCustomCount = args != nullptr ? args->GetCustomCount() : 0;
    mhGenericMashCue = FindCue(kGenericMashCue);
    muiMashActionText = HUDButtonPrompts::FindStringFromCRC(kMashActionText);
    // The table is built on the first call only, so a repeated Init keeps the progress already
    // stored.
    if (mbProgressReady == 0)
        InitProgressData();
}

// One entry per staged layer, then one per custom layer, as far as the
// table holds.
void Vantor_StagedEvent::InitProgressData()
{
    maProgress.Clear();
    const uint32_t wanted = muiStagedCount + muiCustomCount;
    // Staged layers come first: with three staged layers, custom layer 1 has entry 4. Layers
    // beyond the table's capacity get no entry.
    for (uint32_t i = 0; i < wanted && !maProgress.IsFull(); ++i)
        maProgress.PushBack(ProgressEntry{0.0f, 0});
    mbProgressReady = 1;
}

void Vantor_StagedEvent::HeroStartStagedEvent()
{
    // The message carries the address of a BaseModule pointer. Going through this variable gives
    // the receiver a pointer of exactly that type, converted from the derived class.
    BaseModule* module = this;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
}

// Answers whether the hero currently runs this module in its main slot. Calls from outside are
// dropped when it does not.
bool Vantor_StagedEvent::IsMainModule() const
{
    const Vantor* hero = GetVantor();
    return hero != nullptr && hero->GetCurrentModule(Vantor::kMainSlot) == this;
}

// Carries a call of the event object to the hero. If the code already runs as the hero, the
// message is handled on the spot; otherwise it goes to the hero's object. Nothing happens unless
// this module is the hero's main one.
void Vantor_StagedEvent::Request(uint32_t id, const void* data, uint32_t size)
{
    if (!IsMainModule())
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero != kNoGameObjHandle && GLAPIGameObj::GetGameObj(kSelf, nullptr) == hero) {
        // The const_cast holds only because the three messages sent through here have their data
        // read and not written. A new message that answers through data must not take this path.
        HandleMessageWhenActive(id, const_cast<void*>(data));
        return;
    }
    ManagerMessaging::SendOrPost(hero, id, data, size);
}

void Vantor_StagedEvent::HeroPlayStagedEventLayer(uint32_t index)
{
    Request(kMsgStartStagedLayer, &index, sizeof(index));
}

void Vantor_StagedEvent::HeroPlayCustomEventLayer(uint32_t index)
{
    Request(kMsgStartCustomLayer, &index, sizeof(index));
}

void Vantor_StagedEvent::HeroEndStagedEvent(bool success)
{
    // The result travels as a single byte, and HandleMessageWhenActive reads back just that byte.
    const int8_t value = success ? 1 : 0;
    Request(kMsgEndStagedEvent, &value, sizeof(value));
}

void Vantor_StagedEvent::HeroSetEventAllowedWebRushType(uint32_t type)
{
    if (IsMainModule())
        SetAllowedWebRushType(type);
}

void Vantor_StagedEvent::GiveWebRopesOwnership(GameObjHandle* ropes, uint32_t count)
{
    TakeWebRopes(ropes, count);
}

// --- Switching -------------------------------------------------------------------------------

void Vantor_StagedEvent::Activate(LogicModuleEnabled_MsgData& data)
{
    VantorModule::Activate(data);
    // With nothing to play, the module goes straight to its way out. Deactivate tests the same two
    // values, so it undoes only what the rest of this function has set up.
    if (mpArgs == nullptr || muiStagedCount == 0) {
        SetNextState(STATE_EVENTOUT, kMainLayer);
        return;
    }
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebShot().ForceStopRecharge();
    muiAllowedWebRushType = WEBRUSH_NONE;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, false);
    if (hero != nullptr && mpArgs->ReadWord(Args::kGravityOff) != 0)
        hero->EnableGravity(false);
    VantorHurtHelper::ZeroLinearVelocity();
    if (hero != nullptr && gpAPIPhysic != nullptr) {
        // The flags are kept because Deactivate must remove exactly the ones added here.
        muiSavedColFlags = gpAPIPhysic->ColPrimGetFlags(kSelf, nullptr, hero->GetMainColPrim());
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    }
    mbFollow = 0;
    // Success starts as false, so an event that is taken away before it ends counts as failed.
    mbSuccess = 0;
    mbKeepProgress = 0;
    if (mpArgs->ReadWord(Args::kUseCamera) != 0)
        StartCamera();
    if (hero != nullptr)
        mAnims = hero->GetAnimTree();
    // The start actions go out before the start layer is asked for, so they come ahead of the
    // first layer's own start actions.
    Fire(mpArgs, Args::kStartActions);
    // The bone position must be fresh before the settings layer runs. Otherwise the first velocity
    // sample would measure the jump from wherever the last event ended.
    mLastBonePos = StagedEventFirstBonePos();
    mSmoothedVelocity = BXVector3(0.0f, 0.0f, 0.0f);
    SetNextState(STATE_GENERALSETTINGS, kSettingsLayer);
    // Both values are preset, so an event object that does not answer leaves kNoLayer and no layer
    // is started.
    uint32_t layer = kNoLayer;
    uint8_t kind = kStartKindUnset;
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgGetStartLayer, &layer);
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgGetStartKind, &kind);
    }
    // The module stays active without a layer and waits for a message to start one.
    if (layer == kNoLayer)
        return;
    if (kind == kStartKindCustom)
        StartCustomEventLayer(layer);
    else
        StartStagedEventLayer(layer);
}

void Vantor_StagedEvent::StartCamera()
{
    if (gpAPILogic == nullptr || mhEventCamera == kNoGameObjHandle)
        return;
    const bool snap = mpArgs->ReadWord(Args::kCameraTransition) != 0;
    // Preset to zero, so a camera that does not answer is not registered. The step messages
    // further down are sent to it either way.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(mhEventCamera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed != 0) {
        const RegisterCamData request{kCameraPriority, kCameraLayer, mhEventCamera,
                                      snap ? kCameraTransitionSnap : kCameraTransitionBlend};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                                sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        if (snap)
            gpAPILogic->SendMessage(mhEventCamera, nullptr, CameraWebRush::kMsgSnap, nullptr);
    }
    if (mpArgs->ReadWord(Args::kCameraVariant) != 0) {
        GameObjHandle player = PlayerData::smPlayerInfo.mhHero;
        gpAPILogic->SendMessage(mhEventCamera, nullptr, CameraWebRush::kMsgStepAnimatedWithSpeed, &player);
    } else {
        gpAPILogic->SendMessage(mhEventCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr);
    }
    float scale[2] = {kfCameraScale, kfCameraScale};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, kMsgCameraManagerScale, scale);
    // The web-rush selection camera is switched off only inside a level section; StopCamera
    // switches it on again without asking for the section.
    if (GameManager::smuiCurrentLevelSection != kNoCameraSection) {
        uint8_t off = 0;
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &off);
    }
}

void Vantor_StagedEvent::StopCamera()
{
    if (gpAPILogic == nullptr)
        return;
    const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhEventCamera,
                                  kCameraTransitionBlend};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                            sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, kMsgCameraManagerRelease, nullptr);
    uint8_t on = 1;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera, &on);
}

void Vantor_StagedEvent::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    // The same condition as in Activate, so that gravity, collision flags, ghosts and camera are
    // restored only if they were touched.
    if (mpArgs != nullptr && muiStagedCount != 0) {
        KillWebRopes();
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, true);
        if (hero != nullptr)
            hero->EnableGravity(true);
        if (hero != nullptr && gpAPIPhysic != nullptr)
            gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
        if (mpArgs->ReadWord(Args::kUseCamera) != 0)
            StopCamera();
        // Exactly one of the two action lists is fired. mbSuccess becomes 1 only through
        // EndStagedEvent(true).
        Fire(mpArgs, mbSuccess != 0 ? Args::kSuccessActions : Args::kFailureActions);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgEventEnded, &mbSuccess);
    // UpdateGeneralSettings never requests another state, so the settings layer has no end of its
    // own. Both its current and its next state are emptied here.
    if (BaseObjectStateInfo* settings = GetStateInfo(kSettingsLayer)) {
        settings->muiCurrentState = static_cast<uint16_t>(kNoState);
        settings->muiNextState = static_cast<uint16_t>(kNoState);
    }
    VantorModule::Deactivate(data);
    if (hero != nullptr)
        UnregisterOwner(hero->GetHandle());
}

uint32_t Vantor_StagedEvent::GetStateFlag()
{
    // Only the active mash state reports kStateFlagMashing; its waiting partner
    // STATE_PROGRESSIVEMASH_WAIT reports the other flag.
    return GetCurrentState(kMainLayer) == STATE_PROGRESSIVEMASH ? kStateFlagMashing : kStateFlagOther;
}

// --- Actions and web-rush permission ---------------------------------------------------------

// Lists inside a layer block may lie after it: they are checked against the
// whole record.
void Vantor_StagedEvent::Fire(const BaseArgs* block, uint32_t offset)
{
    // The block must lie inside the record and be long enough to contain the list header. These
    // tests have to come before the cast below, which reads the bytes as an action list.
    if (mpArgs == nullptr || block == nullptr || !mpArgs->Holds(block) ||
        !block->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(block) + offset);
    ActionContext context(mhEventObject, 0);
    TriggerUtil::SendActions(*mpArgs, *list, &context, TriggerDebugInfo{});
}

void Vantor_StagedEvent::SetAllowedWebRushType(uint32_t type)
{
    // Values above WEBRUSH_ALL are ignored and leave the current permission in place. An unchanged
    // type returns as well, so the ghosts are not switched again.
    if (type > WEBRUSH_ALL || type == muiAllowedWebRushType)
        return;
    // The ghosts change only when the permission enters or leaves WEBRUSH_ALL. A change between
    // two of the lower types leaves them as they are.
    if (type == WEBRUSH_ALL)
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, true);
    else if (muiAllowedWebRushType == WEBRUSH_ALL)
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_BUTTONMASH, false);
    muiAllowedWebRushType = type;
}

void Vantor_StagedEvent::UpdateGeneralSettings(float dt)
{
    if (Vantor* hero = GetVantor()) {
        VantorWebRushSelector& selector = hero->GetWebRushSelector();
        if (muiAllowedWebRushType == WEBRUSH_ALL)
            selector.AllowWebRush(dt);
        else
            selector.AllowWebRush(false, false, muiAllowedWebRushType == WEBRUSH_BACK_ONLY);
    }
    // The hero is not placed during this update. The module posts a message to itself, and
    // UpdateHeroFollowPos does the work in the later flush phase.
    if (mbFollow != 0 && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgFollow, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    // A frame without time says nothing of the speed: the smoothed
    // velocity keeps its last value.
    const BXVector3 pos = StagedEventFirstBonePos();
    // Averages the old value with the new sample. If the old speed is 4 and the bone moved 0.2 in
    // 0.1 seconds, the sample is 2 and the result 3. The factor 1/dt is also why a zero dt has to
    // be kept out.
    if (dt > 0.0f)
        mSmoothedVelocity = (mSmoothedVelocity + (pos - mLastBonePos) * (1.0f / dt)) * 0.5f;
    mLastBonePos = pos;
}

void Vantor_StagedEvent::SetFollow(const BaseArgs* block)
{
    // Following is switched off first and on again only when a source is found, so a layer without
    // a follow setting also ends that of the layer before.
    mbFollow = 0;
    if (block == nullptr || block->ReadField<uint32_t>(Args::kLayerFollow, 0) == 0)
        return;
    // The event object takes precedence: if the layer names it, the linked position block is not
    // looked at.
    if (block->ReadField<uint32_t>(Args::kLayerFollowEventObject, 0) != 0) {
        mFollowPos.Init(mhEventObject, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_OBJECT, nullptr);
        mbFollow = 1;
        return;
    }
    const BaseArgs* pos = mpArgs != nullptr ? mpArgs->LinkedBlock(*block, Args::kLayerFollowPos) : nullptr;
    if (pos == nullptr)
        return;
    // The cast requires the linked block to have the layout of PositionHelperArgs; nothing here
    // checks its type.
    mFollowPos = reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(pos);
    mbFollow = 1;
}

void Vantor_StagedEvent::UpdateHeroFollowPos()
{
    // A follow message may still be on its way when following stops. This test turns it into a
    // no-op, so it cannot move the hero after the event has begun to end.
    if (mbFollow == 0)
        return;
    const BXVector3 pos = mFollowPos.GetPos();
    BXMatrix3 ori;
    mFollowPos.GetOri(ori);
    const BXVector3 up = ori.GetUp();
    const BXVector3 at = ori.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
    if (mpArgs != nullptr && mpArgs->ReadWord(Args::kNotifyFollow) != 0 && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhEventObject, nullptr, kMsgFollowPlaced, nullptr);
}

// --- Layers ----------------------------------------------------------------------------------

void Vantor_StagedEvent::StartStagedEventLayer(uint32_t index)
{
    // An index past the last layer ends the event as failed. It also covers the case without a
    // record, where the count is zero.
    if (index >= muiStagedCount) {
        EndStagedEvent(false);
        return;
    }
    // The end actions of the layer being left go out here, not when its animation ends. Starting
    // the same layer again, as after a custom layer, does not fire them.
    if (muiStagedIndex != kNoLayer && muiStagedIndex != index)
        SendOnEndLayerEvent(mpArgs->GetStagedLayer(muiStagedIndex));
    // Must be cleared, or HandleLayerEnd would treat the end of this layer's animation as the end
    // of a custom layer.
    muiCustomIndex = kNoLayer;
    muiStagedIndex = index;
    const BaseArgs* block = mpArgs->GetStagedLayer(index);
    mpCurrentBlock = block;
    switch (BlockType(block)) {
    case Args::kBlockProgressiveMash:
        PlayProgressiveMashAnimSet(block);
        break;
    case Args::kBlockLoopMash:
        PlayLoopMashAnimSet(block);
        break;
    case Args::kBlockTransition:
        PlayTransitionAnimSet(block);
        break;
    case Args::kBlockBase: {
        // A base layer animates only the hero, so objects listed by an earlier layer are dropped
        // and none are added.
        ClearObjects();
        AnimCuePlayParams play;
        PlayBaseAnimSet(block, play);
        SetNextState(STATE_TRANSITION, kMainLayer);
        Fire(block, Args::kLayerStartActions);
        break;
    }
    default:
        break;
    }
}

void Vantor_StagedEvent::StartCustomEventLayer(uint32_t index)
{
    if (index >= muiCustomCount) {
        EndStagedEvent(false);
        return;
    }
    // muiStagedIndex is left as it is, because HandleCustomLayerEnd uses it to return to the
    // interrupted staged layer.
    muiCustomIndex = index;
    const BaseArgs* block = mpArgs->GetCustomLayer(index);
    // Other block types only record the index and play nothing. Dodge layers are started by
    // StartDodgeEventLayer, which also needs the branch.
    if (BlockType(block) == Args::kBlockCustomTransition)
        PlayTransitionAnimSet(block);
}

bool Vantor_StagedEvent::IsDodgeLayer(uint32_t index) const
{
    return mpArgs != nullptr && index < muiCustomCount && BlockType(mpArgs->GetCustomLayer(index)) == Args::kBlockDodge;
}

const BaseArgs* Vantor_StagedEvent::DodgeBranch(uint32_t index, DodgeBranch_e branch) const
{
    // Besides checking the type, this test guarantees a valid record and index for the line below.
    if (!IsDodgeLayer(index))
        return nullptr;
    return mpArgs->LinkedBlock(*mpArgs->GetCustomLayer(index), branch == DODGE_A ? Args::kDodgeA : Args::kDodgeB);
}

void Vantor_StagedEvent::StartDodgeEventLayer(uint32_t index, DodgeBranch_e branch)
{
    if (!IsDodgeLayer(index)) {
        EndStagedEvent(false);
        return;
    }
    const BaseArgs* block = DodgeBranch(index, branch);
    // A branch without an animation is refused before any state changes, so the current layer
    // simply goes on.
    if (block == nullptr || block->ReadField<uint32_t>(Args::kLayerCue, Args::kNone) == Args::kNone)
        return;
    muiCustomIndex = index;
    PlayTransitionAnimSet(block);
}

// Starts the layer's animation on the hero and applies its follow and web-rush settings. The block
// must not be null. The caller gets play back with flags and blend filled in, so that object
// animations can be started to match the hero's.
void Vantor_StagedEvent::PlayBaseAnimSet(const BaseArgs* block, AnimCuePlayParams& play)
{
    mhHeroLayerCue = CueOf(block, Args::kLayerCue);
    SetFollow(block);
    play.muiCue = mhHeroLayerCue;
    play.muiFlags = block->ReadField<uint32_t>(Args::kLayerPlayOnce, 0) != 0 ? kPlayLoop : kPlayOnceNotify;
    const float blend = block->ReadField<float>(Args::kLayerBlendIn, 0.0f);
    // Only a positive blend time selects the blended start. A time of 0.2 is used as it is; zero,
    // a negative value or a missing field gives the start without a transition.
    play.mucTransition = blend > 0.0f ? kTransitionBlendIn : kTransitionNone;
    play.mfTransitionTime = blend > 0.0f ? blend : kfNoBlend;
    mbHeroAnimPlaying = 0;
    if (mhHeroLayerCue != kNoResourceHandle && gpAPIAnimation != nullptr)
        mbHeroAnimPlaying = mAnims.Play(kHeroFullBodySlot, play) != AnimTreeHelper::kNoId ? 1 : 0;
    // A block without this field falls back to the current type, which SetAllowedWebRushType then
    // ignores as unchanged.
    SetAllowedWebRushType(block->ReadField<uint32_t>(Args::kLayerWebRushType, muiAllowedWebRushType));
    // Flags and blend are meant for reuse, the hero's animation is not; the caller has to put in
    // the cue of each object.
    play.muiCue = kNoResourceHandle;
}

void Vantor_StagedEvent::PlayTransitionAnimSet(const BaseArgs* block)
{
    mpCurrentBlock = block;
    // The object list belongs to one layer, so it is emptied before this layer's objects are
    // added.
    ClearObjects();
    AnimCuePlayParams play;
    PlayBaseAnimSet(block, play);
    const uint32_t count = mpArgs->GetObjectCount(*block, Args::kTransitionObjects);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* info = mpArgs->GetObject(*block, Args::kTransitionObjects, i);
        // The result is an index into maObjects and not the loop counter: entries can be skipped
        // or shared, so the two may differ.
        const uint32_t entry = AddObjToStagedEventObjList(info);
        if (entry == kNoObject)
            continue;
        ObjEntry& object = maObjects[entry];
        play.muiCue = CueOf(info, Args::kObjectCue);
        object.mbTransitionPlaying = play.muiCue != kNoResourceHandle && gpAPIAnimation != nullptr &&
                                             object.mTransitionAnims.Play(object.muiSlot, play) != AnimTreeHelper::kNoId
                                         ? 1
                                         : 0;
    }
    SetNextState(STATE_TRANSITION, kMainLayer);
    // Start actions go out after the hero and object animations have been requested.
    Fire(block, Args::kLayerStartActions);
}

void Vantor_StagedEvent::ClearObjects()
{
    maObjects.Clear();
}

// Finds the object a layer block describes and returns its place in maObjects, or kNoObject if it
// cannot be used. It also makes sure that the object has an animation tree and a slot to play on.
uint32_t Vantor_StagedEvent::AddObjToStagedEventObjList(const BaseArgs* info)
{
    if (info == nullptr)
        return kNoObject;
    const uint32_t name = info->ReadField<uint32_t>(Args::kObjectName, Args::kNone);
    GameObjHandle object = kNoGameObjHandle;
    // A block without a name means the event object itself, provided it is a 3D object. A name
    // that is not found does not fall back to the event object.
    if (name != Args::kNone)
        object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    else if (GLAPIGameObj::GetType(mhEventObject, nullptr) == GAMEOBJ_3DOBJ)
        object = mhEventObject;
    if (object == kNoGameObjHandle || GLAPIGameObj::IsKilled(object, nullptr))
        return kNoObject;
    // An object listed twice shares one entry. It keeps the helpers, slot and arguments of the
    // first listing.
    for (uint32_t i = 0; i < maObjects.GetCount(); ++i) {
        if (maObjects[i].mhObject == object)
            return i;
    }
    if (maObjects.IsFull())
        return kNoObject;
    ObjEntry entry;
    entry.mhObject = object;
    entry.mpArgs = info;
    entry.mTransitionAnims = AnimTreeHelper(0, object);
    entry.mMashAnims = AnimTreeHelper(0, object);
    const uint32_t tree = gpAPIAnimation != nullptr ? gpAPIAnimation->BlendTreeGetCRC(object, nullptr) : 0;
    // An object without a tree is given the standard one, whose slot is known. An object that has
    // another tree must supply its slot: first from the block, then by answering a message.
    if (tree == 0 || tree == AnimTreeHelper::kNoId) {
        if (gpAPIAnimation != nullptr && gpAPIResource != nullptr)
            gpAPIAnimation->TreeInitializeFromResourceID(
                object, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kObjectTree));
        entry.muiSlot = kObjectSlot;
    } else if (tree == kObjectTree) {
        entry.muiSlot = kObjectSlot;
    } else {
        entry.muiSlot = info->ReadField<uint32_t>(Args::kObjectSlot, AnimTreeHelper::kNoId);
        // The field is its own default: if the object does not answer, the slot stays kNoId.
        if (entry.muiSlot == AnimTreeHelper::kNoId && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(object, nullptr, kMsgGetObjectSlot, &entry.muiSlot);
    }
    maObjects.PushBack(entry);
    return maObjects.GetCount() - 1;
}

void Vantor_StagedEvent::SendOnEndLayerEvent(const BaseArgs* block)
{
    // Dodge layers are not in this list. The end actions of their branches are fired by
    // HandleCustomLayerEnd.
    switch (BlockType(block)) {
    case Args::kBlockBase:
    case Args::kBlockTransition:
    case Args::kBlockProgressiveMash:
    case Args::kBlockLoopMash:
    case Args::kBlockCustomTransition:
        Fire(block, Args::kLayerEndActions);
        break;
    default:
        break;
    }
}

void Vantor_StagedEvent::HandleLayerEnd()
{
    // A custom layer interrupts a staged one without clearing its index, so both can be set at
    // once and the custom one has to be tested first.
    if (muiCustomIndex != kNoLayer)
        HandleCustomLayerEnd(mhHeroLayerCue);
    else
        HandleStagedLayerEnd();
}

void Vantor_StagedEvent::HandleStagedLayerEnd()
{
    if (muiStagedIndex >= muiStagedCount)
        return;
    if (muiStagedIndex + 1 == muiStagedCount) {
        // No further layer start will fire the last layer's end actions, so it is done here. With
        // three layers, index 2 is the last, as 2 + 1 equals the count.
        SendOnEndLayerEvent(mpArgs->GetStagedLayer(muiStagedIndex));
        EndStagedEvent(true);
        return;
    }
    // The next layer is started by a posted message, not from within the handling of the animation
    // end. StartStagedEventLayer then fires the end actions of the current layer.
    const uint32_t next = muiStagedIndex + 1;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartStagedLayer, &next, sizeof(next), ENGINE_STATE_CURRENT_PHASE);
}

void Vantor_StagedEvent::HandleCustomLayerEnd(ResourceHandle ended)
{
    if (mpArgs == nullptr || muiCustomIndex >= muiCustomCount)
        return;
    const BaseArgs* block = mpArgs->GetCustomLayer(muiCustomIndex);
    if (BlockType(block) == Args::kBlockDodge) {
        const BaseArgs* a = DodgeBranch(muiCustomIndex, DODGE_A);
        // The running branch is not stored, so it is recognised by the animation that ended.
        // Branch B is taken whenever A does not match, and A wins if both use the same animation.
        block = a != nullptr && CueOf(a, Args::kLayerCue) == ended ? a : DodgeBranch(muiCustomIndex, DODGE_B);
    } else if (BlockType(block) != Args::kBlockCustomTransition) {
        return;
    }
    if (block == nullptr)
        return;
    Fire(block, Args::kLayerEndActions);
    // Without the return flag nothing is started here. The event then waits for a message to start
    // another layer or to end it.
    if (block->ReadField<uint32_t>(Args::kTransitionReturn, 0) == 0 || gpAPILogic == nullptr)
        return;
    // Set before the staged layer is posted, so that the choice is in place when that layer starts
    // again.
    mbKeepProgress = block->ReadField<uint32_t>(Args::kTransitionKeepProgress, 0) != 0 ? 1 : 0;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartStagedLayer, &muiStagedIndex, sizeof(muiStagedIndex),
                            ENGINE_STATE_CURRENT_PHASE);
}

// --- Ending ----------------------------------------------------------------------------------

void Vantor_StagedEvent::EndStagedEvent(bool success)
{
    mbSuccess = success ? 1 : 0;
    // Following has to stop now, or a pending follow message could overwrite the final placement.
    mbFollow = 0;
    // The wanted frame is taken at this moment and sent along. The hero is moved to it when the
    // message arrives in the flush phase, and only then does the way-out state begin.
    const BXMatrix4 frame = EncounterHelper::FindWantedHeroAlign();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgEndAlign, &frame, sizeof(frame), ENGINE_STATE_FLUSH_PHASE_2);
}

void Vantor_StagedEvent::AlignHeroEnd(const BXMatrix4& frame)
{
    BXMatrix3 ori;
    frame.GetRotation(ori);
    // Pauses the full-body animation and places the hero at the frame in one call. Without the
    // animation interface the move is skipped, but the event still goes to its way out.
    if (gpAPIAnimation != nullptr)
        mAnims.PauseAndMove(kHeroFullBodySlot, frame.GetTranslation(), ori, false, nullptr, 0);
    SetNextState(STATE_EVENTOUT, kMainLayer);
}

VantorFall::EntryParams Vantor_StagedEvent::FallEntryParams()
{
    return VantorFall::ScriptedEntry(kfFallEntryBlend);
}

// In the air the hero keeps the speed its body had and falls.
void Vantor_StagedEvent::UpdateEventOut(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, EncounterHelper::kfGroundProbe);
    // Near the ground the smoothed velocity is not applied. Gravity is switched on here because
    // the event may have turned it off, and a fall needs it before the module is left.
    if (ground.mfDistance > EncounterHelper::kfInAirDistance) {
        SetHeroVelocity(mSmoothedVelocity);
        hero->EnableGravity(true);
    }
    EncounterHelper::LeaveToGroundOrFall(*this, *hero, FallEntryParams());
}

// --- Messages and animation ------------------------------------------------------------------

uint32_t Vantor_StagedEvent::HandleMessageWhenActive(uint32_t id, void* data)
{
    uint32_t index = 0;
    // The three excluded messages carry something other than an index. The end flag, for instance,
    // is one byte long, so a four-byte copy would read past it.
    if (data != nullptr && id != kMsgEndStagedEvent && id != kMsgEndAlign && id != kMsgIsEncounterModule)
        std::memcpy(&index, data, sizeof(index));
    switch (id) {
    case kMsgEndStagedEvent: {
        int8_t success = 0;
        if (data != nullptr)
            std::memcpy(&success, data, sizeof(success));
        EndStagedEvent(success != 0);
        return 1;
    }
    case kMsgStartStagedLayer:
        StartStagedEventLayer(index);
        return 1;
    case kMsgStartCustomLayer:
        StartCustomEventLayer(index);
        return 1;
    // The play messages go through Request and its main-module test, and come back as the matching
    // start message. The start messages above act directly.
    case kMsgPlayStagedLayer:
        HeroPlayStagedEventLayer(index);
        return 1;
    case kMsgPlayCustomLayer:
        HeroPlayCustomEventLayer(index);
        return 1;
    case kMsgDodgeA:
    case kMsgDodgeB:
        StartDodgeEventLayer(index, id == kMsgDodgeA ? DODGE_A : DODGE_B);
        return 1;
    case kMsgDodgeCueA:
    case kMsgDodgeCueB: {
        if (data == nullptr)
            return 1;
        const BaseArgs* branch = DodgeBranch(index, id == kMsgDodgeCueA ? DODGE_A : DODGE_B);
        if (branch != nullptr) {
            const ResourceHandle cue = CueOf(branch, Args::kLayerCue);
            // This message is answered in place: the index is read from the front of data and the
            // animation is written to mhCue. If the branch does not exist, mhCue keeps the
            // caller's value.
            std::memcpy(static_cast<uint8_t*>(data) + offsetof(DodgeCue_MsgData, mhCue), &cue, sizeof(cue));
        }
        return 1;
    }
    case kMsgEndAlign:
        if (data != nullptr) {
            BXMatrix4 frame;
            // The bytes are copied into a local matrix, so nothing depends on how the message data
            // is aligned.
            std::memcpy(static_cast<void*>(&frame), data, sizeof(frame));
            // Without this reset the next layer start would fire the end actions of the finished
            // event's last layer again.
            muiStagedIndex = kNoLayer;
            AlignHeroEnd(frame);
        }
        return 1;
    case kMsgFollow:
        UpdateHeroFollowPos();
        return 1;
    case kMsgStopFollow:
        mbFollow = 0;
        return 1;
    case kMsgRefreshLoopObjects:
        RefreshLoopObjects();
        return 1;
    case kMsgIsEncounterModule:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t Vantor_StagedEvent::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || data->muiEndedAnim == kNoResourceHandle)
        return 0;
    const uint32_t state = GetCurrentState(kMainLayer);
    // The mash animation is tested before the layer animation and only in the two loop-mash
    // states, because its end has its own handling and does not end the layer.
    if ((state == STATE_LOOPMASH || state == STATE_LOOPMASH_IDLE) && data->muiEndedAnim == mhMashCue) {
        HandleLoopMashEnd();
        return 1;
    }
    // Ends of other animations, such as one already replaced by a newer layer, must not advance
    // the event.
    if (data->muiEndedAnim != mhHeroLayerCue)
        return 0;
    HandleLayerEnd();
    return 1;
}

uint32_t Vantor_StagedEvent::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
    // An event without parameters, or without the field, yields kNone. The cases below have to
    // cope with that value.
    const uint32_t value = params != nullptr ? params->ReadField<uint32_t>(kEventValueField, Args::kNone) : Args::kNone;
    switch (event->muiId) {
    case kEventWebRushType:
        SetAllowedWebRushType(value);
        return 1;
    case kEventDodgeActions:
        // The layer test also covers a missing record and an index out of range, so the call below
        // needs no check of its own.
        if (IsDodgeLayer(muiCustomIndex))
            Fire(mpArgs->GetCustomLayer(muiCustomIndex), Args::kDodgeEventActions);
        return 1;
    case kEventActionBlock:
        // With two blocks, the values 0 and 1 are valid and 2 is refused. A refused event returns
        // 0, as if it had not been handled.
        if (mpArgs == nullptr || value >= mpArgs->GetAnimEventBlockCount())
            return 0;
        Fire(mpArgs->GetAnimEventBlock(value), Args::kEventBlockActions);
        return 1;
    default:
        return VantorModule::HandleAnimEvent(event);
    }
}

// --- Web ropes -------------------------------------------------------------------------------

// A rope without an end block of its own ends at the event object.
void Vantor_StagedEvent::CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data)
{
    CreateWebRopeEndingAt(mhEventObject, args, data);
}

void Vantor_StagedEvent::DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args)
{
    VantorModule::DestroyWebRope(args);
}
