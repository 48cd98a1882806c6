/*
 * Kills its own object in PostInit and answers actions with the handled code, so the manager keeps
 * no state of its own.
 */
#include "Gamelogic/Common/Manager/AchievementManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kHandled = 1;

} // namespace

BaseObject* GLInstanciateAchievementManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AchievementManager>(args, first, second);
}

AchievementManager::AchievementManager(const BaseArgs* args) : BaseLogic(kNoStates, args) {}

void AchievementManager::PostInit()
{
    GLAPIGameObj::Kill(kSelf, nullptr);
}

// The context is not read, so it may be null, and the sender still sees the action as handled.
uint32_t AchievementManager::HandleAction(const ActionContext*)
{
    return kHandled;
}
