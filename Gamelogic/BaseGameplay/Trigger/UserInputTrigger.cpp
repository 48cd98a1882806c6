/*
 * Adds the object's argument record to the manager's profiles in PostInit and takes it out again
 * in the destructor, with no states or update of its own.
 */
#include "Gamelogic/BaseGameplay/Trigger/UserInputTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/UserInputTriggerManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateUserInputTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<UserInputTrigger>(args, first, second);
}

UserInputTrigger::UserInputTrigger(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(TriggerHelper::kSelf, nullptr))
{}

UserInputTrigger::~UserInputTrigger()
{
    // Needed because the manager keeps a pointer to the record, not a copy of it.
    UserInputTriggerManager::RemoveProfile(mhSelf);
}

void UserInputTrigger::PostInit()
{
    if (GetArgs() != nullptr)
        UserInputTriggerManager::AddProfile(mhSelf, *GetArgs());
}
