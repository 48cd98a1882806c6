/*
 * Sets up the hero's shared services while the control is being constructed, then switches its own
 * object off. The work is done by the constructor and the factory member, so the object needs no
 * updates afterwards.
 */
#include "Gamelogic/BaseVantor/Misc/BaseVantorControl.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateBaseVantorControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseVantorControl>(args, first, second);
}

BaseVantorControl::BaseVantorControl(const BaseArgs* args) : BaseLogic(0, args, 1)
{
    // The factory member is already built when this body starts, so its registration comes before
    // the groups are applied.
    ApplyResourceListGroups();
    GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, 0);
}

void BaseVantorControl::ApplyResourceListGroups()
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kResourceListGroupsBlock);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    // Without the block or its data, the groups set earlier stay in force.
    if (block == nullptr || block->GetData() == nullptr)
        return;
    ResourceListGroupManager::SetResourceListGroups(
        static_cast<const ParamDescBlocks::ResourceListGroupsArgs&>(*block->GetData()));
}
