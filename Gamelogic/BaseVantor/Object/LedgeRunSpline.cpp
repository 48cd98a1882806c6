#include "Gamelogic/BaseVantor/Object/LedgeRunSpline.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr unsigned int kActivateOff = 0;

void PostToManager(uint32_t id, GameObjHandle spline)
{
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_LEDGERUN], nullptr, id, &spline, sizeof(spline),
                            ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateLedgeRunSpline(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LedgeRunSpline>(args, first, second);
}

LedgeRunSpline::LedgeRunSpline(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    GLAPIGameObj::SetGroupId(mhSelf, nullptr, kuiGroupId);
}

LedgeRunSpline::~LedgeRunSpline()
{
    Register(false);
}

void LedgeRunSpline::Init()
{
    Register(GLAPIGameObj::IsActive(mhSelf, nullptr));
    BaseLogic::Init();
}

void LedgeRunSpline::Register(bool on)
{
    if (on && !mbRegistered && GLAPIGameObj::GetType(mhSelf, nullptr) == GAMEOBJ_SPLINE)
        PostToManager(LedgeRunManager::kMsgRegisterSpline, mhSelf);
    else if (!on && mbRegistered)
        PostToManager(LedgeRunManager::kMsgUnregisterSpline, mhSelf);
    mbRegistered = on;
}

uint32_t LedgeRunSpline::HandleMessage(uint32_t id, void* data)
{
    if (id == GOAutoDeactivationMgr::kMsgAutoDeactivation && data != nullptr)
        Register(*static_cast<const uint8_t*>(data) != 0);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t LedgeRunSpline::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionActivate:
        GLAPIGameObj::Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOn);
        Register(true);
        return 1;
    case kActionDeactivate:
        GLAPIGameObj::Activate(mhSelf, nullptr, kActivateOff);
        Register(false);
        return 1;
    default:
        return 0;
    }
}
