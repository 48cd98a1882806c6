/*
 * Supplies the manager slot and the two message ids that ManagerListedLogic needs, and makes the
 * first listing at Init. Later changes of activation go through the base class.
 */
#include "Gamelogic/BaseVantor/Object/CrawlWallIdleTransition.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 1;
// Bit of the activation state: the object is switched on.
constexpr unsigned int kActivationSwitchedOn = 0x1;

} // namespace

BaseObject* GLInstanciateCrawlWallIdleTransition(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CrawlWallIdleTransition>(args, first, second);
}

CrawlWallIdleTransition::CrawlWallIdleTransition(const BaseArgs* args)
    : ManagerListedLogic(kStateCount, args,
                         {Managers::MANAGER_CRAWLTOWALLIDLE, CrawlWallIdleTransitionManager::kMsgRegisterObj,
                          CrawlWallIdleTransitionManager::kMsgUnregisterObj})
{}

void CrawlWallIdleTransition::Init()
{
    // Only the lowest bit decides: an activation state of 3 lists the object, a state of 2 does
    // not.
    Register((GLAPIGameObj::GetActivationState(mhSelf, nullptr) & kActivationSwitchedOn) != 0);
}
