/*
 * Ties a spline object to the ledge-run manager through ManagerListedLogic: the constructor names
 * the slot and messages, and Init makes the first request.
 */
#include "Gamelogic/BaseVantor/Object/LedgeRunSpline.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 1;

} // namespace

BaseObject* GLInstanciateLedgeRunSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LedgeRunSpline>(args, first, second);
}

LedgeRunSpline::LedgeRunSpline(const BaseArgs* args)
    : ManagerListedLogic(kStateCount, args,
                         {Managers::MANAGER_LEDGERUN, LedgeRunManager::kMsgRegisterSpline,
                          LedgeRunManager::kMsgUnregisterSpline})
{
    // The group is set on whatever object carries the logic; the spline test comes later, in
    // MayRegister.
    GLAPIGameObj::SetGroupId(mhSelf, nullptr, kuiGroupId);
}

void LedgeRunSpline::Init()
{
    Register(GLAPIGameObj::IsActive(mhSelf, nullptr));
    BaseLogic::Init();
}

// Asked by Register only when it is about to list the object.
bool LedgeRunSpline::MayRegister() const
{
    return GLAPIGameObj::GetType(mhSelf, nullptr) == GAMEOBJ_SPLINE;
}
