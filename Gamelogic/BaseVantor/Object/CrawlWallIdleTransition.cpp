#include "Gamelogic/BaseVantor/Object/CrawlWallIdleTransition.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;
constexpr unsigned int kActivateOff = 0;
// Bit of the activation state: the object is switched on.
constexpr unsigned int kActivationSwitchedOn = 0x1;

void PostToManager(uint32_t id, GameObjHandle object)
{
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_CRAWLTOWALLIDLE], nullptr, id, &object,
                            sizeof(object), ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateCrawlWallIdleTransition(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CrawlWallIdleTransition>(args, first, second);
}

CrawlWallIdleTransition::CrawlWallIdleTransition(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

CrawlWallIdleTransition::~CrawlWallIdleTransition()
{
    Register(false);
}

void CrawlWallIdleTransition::Init()
{
    Register((GLAPIGameObj::GetActivationState(mhSelf, nullptr) & kActivationSwitchedOn) != 0);
}

void CrawlWallIdleTransition::Register(bool on)
{
    if (on && !mbRegistered)
        PostToManager(CrawlWallIdleTransitionManager::kMsgRegisterObj, mhSelf);
    else if (!on && mbRegistered)
        PostToManager(CrawlWallIdleTransitionManager::kMsgUnregisterObj, mhSelf);
    mbRegistered = on;
}

uint32_t CrawlWallIdleTransition::HandleMessage(uint32_t id, void* data)
{
    if (id == GOAutoDeactivationMgr::kMsgAutoDeactivation && data != nullptr)
        Register(*static_cast<const uint8_t*>(data) != 0);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t CrawlWallIdleTransition::HandleAction(const ActionContext* context)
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
