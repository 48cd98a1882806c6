/*
 * Owns the emotion channels and drives four of them from its single update state. The constructor
 * registers that state and then switches the object off, so nothing is published until it is
 * activated and put into the state.
 */
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;

} // namespace

BaseObject* GLInstanciatePlayerEmotionManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PlayerEmotionManager>(args, first, second);
}

PlayerEmotionManager::PlayerEmotionManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&PlayerEmotionManager::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

void PlayerEmotionManager::Update(float dt)
{
    // No channel reads a record member that another one writes.
    mCamera.Update(dt);
    mSFX.Update(dt);
    mVO.Update(dt);
    mAnim.Update(dt);
}
