/*
 * Runs a timed button prompt once the hero steps into the object's zone, then fires a success or
 * failure list. PostInit posts a message that starts STATE_WAIT; UpdateWait looks for the hero and
 * posts kMsgStartQTE, which moves on to STATE_QTE. EnterQTE sets up the hold, the effect and the
 * prompts, UpdateQTE decides the outcome, and ExitQTE undoes the setup on either result.
 * mbTriggered stays set afterwards, so the zone starts the sequence once per PostInit.
 */
#include "Gamelogic/BaseGameplay/Trigger/QTETrigger.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

void PostToSelf(uint32_t id)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TriggerHelper::kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

GameObjHandle PromptObject()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, QTETrigger::kPromptObjectName);
}

} // namespace

BaseObject* GLInstanciateQTETrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<QTETrigger>(args, first, second);
}

QTETrigger::QTETrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&QTETrigger::UpdateWait), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_QTE, static_cast<StepFn>(&QTETrigger::UpdateQTE), static_cast<TransitionFn>(&QTETrigger::EnterQTE),
               static_cast<TransitionFn>(&QTETrigger::ExitQTE), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void QTETrigger::PostInit()
{
    mbTriggered = false;
    PostToSelf(TriggerHelper::kMsgAfterPostInit);
}

uint32_t QTETrigger::HandleMessage(uint32_t id, void* data)
{
    if (id == TriggerHelper::kMsgAfterPostInit)
        SetNextState(STATE_WAIT, 0);
    else if (id == kMsgStartQTE)
        SetNextState(STATE_QTE, 0);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t QTETrigger::HandleAction(const ActionContext* context)
{
    // Only a waiting trigger can be switched off this way; a running prompt carries on to its
    // result.
    if (TriggerHelper::ActionId(context) == kActionDeactivate && GetCurrentState(0) == STATE_WAIT)
        SetNextState(kNoState, 0);
    return BaseLogic::HandleAction(context);
}

void QTETrigger::UpdateWait(float)
{
    if (GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED || mbTriggered || gpAPIZone == nullptr)
        return;
    if (!gpAPIZone->IsObjInZone(TriggerHelper::kSelf, nullptr, PlayerData::smPlayerInfo.mhHero, nullptr))
        return;
    // Set before posting, because the state is still STATE_WAIT until the message is handled and
    // another update must not post a second start.
    mbTriggered = true;
    PostToSelf(kMsgStartQTE);
}

void QTETrigger::HoldHero(bool hold) const
{
    // The same flag governs hold and release, so a hero who was never held gets no release
    // message.
    if (GetArgs()->ReadField<uint32_t>(kArgHoldHero, 0) == 0)
        return;
    HoldHero_MsgData request{static_cast<uint8_t>(hold ? 1 : 0), hold ? kHoldInputFlags : 0};
    Send(PlayerData::smPlayerInfo.mhHero, kMsgHoldHero, &request);
}

void QTETrigger::EnterQTE(uint32_t)
{
    // Reloaded on each entry, since UpdateQTE counts this value down.
    mfTimeLeft = GetArgs()->ReadField<float>(kArgTimeLimit, 0.0f);
    HoldHero(true);
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_0);
    HUDButtonPromptData prompt{kPromptId, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(kPromptText),
                               kNoSecondText, 0};
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
    uint32_t show = kPromptObjectShowValue;
    Send(PromptObject(), kMsgPromptObjectShow, &show);
}

void QTETrigger::UpdateQTE(float dt)
{
    // Input is tested before the clock, so a press on the update in which time would run out still
    // succeeds.
    if (gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInput, kInputFlags)) {
        TriggerHelper::Fire(GetArgs(), kArgSuccessList);
        SetNextState(kNoState, 0);
        return;
    }
    mfTimeLeft -= dt;
    // With 0.05 s left and steps of 0.03 s, the first leaves 0.02 and goes on, the second gives
    // -0.01 and fails. A limit of 0 allows a single input test.
    if (mfTimeLeft > 0.0f)
        return;
    TriggerHelper::Fire(GetArgs(), kArgFailureList);
    SetNextState(kNoState, 0);
}

void QTETrigger::ExitQTE(uint32_t)
{
    HoldHero(false);
    if (muiTingle != kNoTingle) {
        ArkelSenseTingle::DeactivateFX(muiTingle);
        // Dropping the handle prevents a second deactivation of the same effect.
        muiTingle = kNoTingle;
    }
    uint32_t prompt = kPromptId;
    Send(HUDButtonPrompts::smhMyHandle, kMsgPromptRemove, &prompt);
    // The object is looked up again by name, as EnterQTE keeps no handle to it.
    Send(PromptObject(), kMsgPromptObjectHide, nullptr);
}
