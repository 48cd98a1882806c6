/*
 * Switches a HUD prompt on and off by the hero's distance, using two states that hand over to each
 * other. Init has to accept the settings before Activate has any effect; after that each state's
 * update polls the distance, and the enter and exit functions of the shown state send the HUD its
 * messages.
 */
#include "Gamelogic/BaseGameplay/Objects/ReminderModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

ReminderModule::ReminderModule() : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_REMINDER, static_cast<StepFn>(&ReminderModule::UpdateReminder), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_REMINDER_SHOWN, static_cast<StepFn>(&ReminderModule::UpdateReminderShown),
               static_cast<TransitionFn>(&ReminderModule::EnterReminderShown),
               static_cast<TransitionFn>(&ReminderModule::ExitReminderShown), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void ReminderModule::Init(const ReminderModuleArgs& args)
{
    // Written as a negated greater-than so that a distance that is not a number is turned away
    // too.
    if (args.TextCRC == kNoText || args.SecondTextCRC == kNoText || !(args.ShowDistanceSq > kfMinShowDistanceSq))
        return;
    muiTextCRC = args.TextCRC;
    muiSecondTextCRC = args.SecondTextCRC;
    mfShowDistanceSq = args.ShowDistanceSq;
    mbEnabled = true;
}

void ReminderModule::Activate(LogicModuleEnabled_MsgData&)
{
    // Starts in the waiting state even if the hero is already close; its first update then moves
    // on to the shown state.
    if (mbEnabled)
        SetNextState(STATE_REMINDER, kExecutingSlot);
}

// Leaving the shown state takes the prompt away.
void ReminderModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    SetNextState(kNoState, kExecutingSlot);
}

bool ReminderModule::HeroDistanceSq(float& distanceSq) const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // With no hero both updates see false and stay put, so a prompt already showing remains.
    if (hero == kNoGameObjHandle)
        return false;
    BUVector3 heroPos(0.0f, 0.0f, 0.0f);
    BUVector3 ownPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(hero, nullptr, nullptr, nullptr, nullptr, &heroPos);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &ownPos);
    const BUVector3 d(heroPos.x - ownPos.x, heroPos.y - ownPos.y, heroPos.z - ownPos.z);
    // Left squared because the limit is squared as well: the default of 25 means 5 units.
    distanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
    return true;
}

void ReminderModule::UpdateReminder(float)
{
    float distanceSq = 0.0f;
    if (HeroDistanceSq(distanceSq) && distanceSq <= mfShowDistanceSq)
        SetNextState(STATE_REMINDER_SHOWN, kExecutingSlot);
}

void ReminderModule::UpdateReminderShown(float)
{
    float distanceSq = 0.0f;
    // The limit itself counts as near in both states, so a hero standing exactly on it does not
    // make the prompt flicker.
    if (HeroDistanceSq(distanceSq) && distanceSq > mfShowDistanceSq)
        SetNextState(STATE_REMINDER, kExecutingSlot);
}

void ReminderModule::EnterReminderShown(uint32_t)
{
    BU_ASSERT(mbEnabled, "reminder shown while not set up");
    HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(muiTextCRC),
                               HUDButtonPrompts::FindStringFromCRC(muiSecondTextCRC), 0};
    gpAPILogic->SendMessage(HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object, nullptr,
                            HUDManager::kMsgAddButtonPrompt, &prompt);
}

void ReminderModule::ExitReminderShown(uint32_t)
{
    // The removal message carries only the priority, so it must be the same one the enter function
    // added the prompt with.
    uint32_t priority = kPromptPriority;
    gpAPILogic->SendMessage(HUDManager::smHudData[HUDManager::kEntryButtonPrompts].object, nullptr,
                            HUDManager::kMsgRemoveButtonPrompt, &priority);
}
