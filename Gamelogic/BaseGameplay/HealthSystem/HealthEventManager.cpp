/*
 * Switches between four health events, keeping at most one current, and gives each its hero
 * message, its sound and, for near death, a HUD prompt. Requests arrive as messages, normally
 * posted by HealthManager when the health level changes. TriggerEventInternal switches the old
 * event off through the handler table, then the new one on, and the handlers end in
 * TriggerGenericEvents, which does the work shared by the four. The current event and the playing
 * sound's handle are static, so they belong to the class and not to one instance.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HealthEventManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The key of the event sound on the hero.
constexpr uint32_t kSoundKey = 0;

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

} // namespace

// Indexed directly by event number, so the order must match Event_e: 0 near death, 1 weak, 2
// strong, 3 normal.
const HealthEventManager::TriggerFn HealthEventManager::smTriggerEventFunction[EVENT_COUNT] = {
    &HealthEventManager::TriggerNearDeath, &HealthEventManager::TriggerWeak, &HealthEventManager::TriggerStrong,
    &HealthEventManager::TriggerNormal};

BaseObject* GLInstanciateHealthEventManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HealthEventManager>(args, first, second);
}

HealthEventManager::HealthEventManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The idle state gets no functions, since the work here is driven by messages.
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    muiCurrentEvent = EVENT_NONE;
    // HealthManager posts its triggers to this handle.
    smhHealthEventManagerHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mhNearDeathWarningButtonHudString =
        gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kNearDeathPromptString) : kNoHudString;
    SetNextState(STATE_IDLE, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
}

uint32_t HealthEventManager::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgTriggerEvent)
        return BaseLogic::HandleMessage(id, data);
    // A trigger without data changes nothing but still counts as handled.
    if (data != nullptr)
        TriggerEventInternal(*static_cast<const HealthTriggerData*>(data));
    return 1;
}

// With weak (1) current, a request for near death (0) runs TriggerWeak(false), then
// TriggerNearDeath(true). A request for the current event is ignored if its flag is set; otherwise
// it switches that event off and leaves none current.
void HealthEventManager::TriggerEventInternal(const HealthTriggerData& trigger)
{
    const uint32_t requested = trigger.muiEvent;
    // Only the four events have a handler.
    if (requested >= EVENT_COUNT)
        return;
    const uint32_t current = muiCurrentEvent;
    // EVENT_NONE equals EVENT_COUNT (4), so this test also skips the switch-off when nothing is
    // current; the table has no entry for it.
    if (current < EVENT_COUNT) {
        if (current == requested && trigger.mbIgnoreIfCurrent != 0)
            return;
        const TriggerFn off = smTriggerEventFunction[current];
        (this->*off)(false);
        if (current == requested) {
            muiCurrentEvent = EVENT_NONE;
            return;
        }
    }
    muiCurrentEvent = requested;
    const TriggerFn on = smTriggerEventFunction[requested];
    (this->*on)(true);
}

void HealthEventManager::TriggerNearDeath(bool on)
{
    if (!on) {
        muiCurrentEvent = EVENT_NONE;
        TriggerGenericEvents();
        return;
    }
    muiCurrentEvent = EVENT_NEARDEATH;
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // Health is read when the message is handled, not when it was posted. The check is needed
    // because a hero at 0 health can also be at the near-death level.
    if (player.mbBossFight == 0 && HealthManager::smuiCurrentHealth > 0 &&
        player.muiPowerState > kPromptMinPowerState && player.mbBackPackOn == 0)
        HUDManager::AddContextualAction(mhNearDeathWarningButtonHudString, kPromptPriority);
    TriggerGenericEvents();
}

void HealthEventManager::TriggerWeak(bool on)
{
    TriggerLevel(EVENT_WEAK, on);
}

void HealthEventManager::TriggerStrong(bool on)
{
    TriggerLevel(EVENT_STRONG, on);
}

void HealthEventManager::TriggerNormal(bool on)
{
    TriggerLevel(EVENT_NORMAL, on);
}

void HealthEventManager::TriggerLevel(uint32_t event, bool on)
{
    if (on) {
        // The prompt is removed by the same priority it was added with, so the two calls must keep
        // using one constant.
        HUDManager::RemoveContextualAction(kPromptPriority);
        muiCurrentEvent = event;
    } else {
        muiCurrentEvent = EVENT_NONE;
    }
    TriggerGenericEvents();
}

void HealthEventManager::TriggerGenericEvents()
{
    // Handlers switching off have already set EVENT_NONE, so they stop here and the hero hears
    // only of events that switch on.
    if (muiCurrentEvent == EVENT_NONE)
        return;
    uint32_t event = muiCurrentEvent;
    gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroEvent, &event);
    ActivateSound(SoundOf(event));
}

// Follows the arguments from the event's record through its link to the sound record. Each missing
// or too short step gives kNoSound, which ActivateSound treats as silence.
uint32_t HealthEventManager::SoundOf(uint32_t event) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kEventsOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return kNoSound;
    const auto* events =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kEventsOffset);
    const BaseArgs* record = events->Get(*args, event);
    if (record == nullptr || !record->Covers(kEventSoundLinkOffset, sizeof(uint16_t)))
        return kNoSound;
    const auto* link =
        reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(record) + kEventSoundLinkOffset);
    const BaseArgs* sound = link->Get(*args);
    return sound != nullptr ? sound->ReadField<uint32_t>(kSoundEventOffset, kNoSound) : kNoSound;
}

void HealthEventManager::ActivateSound(uint32_t audioEvent)
{
    // The old sound stops before the new one is looked up, so an event with no sound still ends
    // the previous one and two never overlap beyond the fade.
    if (smhCurrentActiveSound != kInvalidAudioHandle) {
        gpAPIAudio2->StopHandle(kStopWithFade, smhCurrentActiveSound, kSoundFadeOut, AD_CURVE_LINEAR);
        smhCurrentActiveSound = kInvalidAudioHandle;
    }
    if (audioEvent == kNoSound)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, audioEvent);
    // Leaves the handle invalid when the hero is gone or the resource is not found, so the next
    // call has nothing to stop.
    if (GLAPIGameObj::IsKilled(Hero(), nullptr) || resource == kNoResourceHandle)
        return;
    smhCurrentActiveSound =
        gpAPIAudio2->TriggerEvent(Hero(), nullptr, kSoundKey, resource, Hero(), nullptr, kTriggerFlags);
    AudioUtil::ApplyLoadTimePauseRule(smhCurrentActiveSound, resource);
}
