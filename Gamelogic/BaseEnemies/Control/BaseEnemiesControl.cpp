/*
 * Creates the control object: the constructor puts it in object group 31 and registers its single
 * state, whose step function is empty.
 */
#include "Gamelogic/BaseEnemies/Control/BaseEnemiesControl.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/BaseObjectStateEntry.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr bool kNotAModule = false;
constexpr uint32_t kOneSlot = 1;

} // namespace

BaseObject* GLInstanciateBaseEnemiesControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseEnemiesControl>(args, first, second);
}

BaseEnemiesControl::BaseEnemiesControl(const BaseArgs* args) : BaseObject(kStateCount, args, kNotAModule, kOneSlot)
{
    // The group goes to the running logic object, so this relies on being constructed as that
    // object; without the API the step is skipped.
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetGroupId(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kObjectGroup);
    SetStateFn(kStateActive, static_cast<StepFn>(&BaseEnemiesControl::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}
