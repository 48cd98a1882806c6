/*
 * Runs a backpack module as a layer of a logic object: Init attaches the module and posts a
 * message to its own object, and the handler of that message gives the module the construction
 * arguments.
 */
#include "Gamelogic/BaseGameplay/HumanBackpack/HumanBackPack.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateHumanBackPack(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HumanBackPack>(args, first, second);
}

HumanBackPack::HumanBackPack(const BaseArgs* args) : BaseLogic(0, args, kLayerCount) {}

void HumanBackPack::Init()
{
    BaseLogic::Init();
    mModule.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mModule, kModuleLayer);
    // Posted and not called directly, so the module's Init runs from HandleMessage, after the
    // owner and layer are set.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitModule, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t HumanBackPack::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgInitModule) {
        mModule.Init(GetArgs());
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}
