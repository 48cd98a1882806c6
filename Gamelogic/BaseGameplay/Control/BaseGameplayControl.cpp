#include "Gamelogic/BaseGameplay/Control/BaseGameplayControl.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr unsigned int kActivateOff = 0;

} // namespace

BaseObject* GLInstanciateBaseGameplayControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseGameplayControl>(args, first, second);
}

BaseGameplayControl::BaseGameplayControl(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kActivateOff);
}
