/*
 * Keeps a list of light objects and messages them when emission starts and stops. The module owns
 * both the array and the lights in it, so ReleaseLights kills the objects before it frees the
 * memory. Set-up releases the old list, then posts a message to its own object whose handler sets
 * the count to 0; that count bounds each loop over the list.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleLight.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kListTag = 1;

} // namespace

FXEmitterModuleLight::FXEmitterModuleLight() : FXEmitterModule(STATE_COUNT) {}

FXEmitterModuleLight::~FXEmitterModuleLight()
{
    ReleaseLights();
}

// The lights in the list go with it.
void FXEmitterModuleLight::ReleaseLights()
{
    if (mpLights == nullptr)
        return;
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        // A light may already have been killed elsewhere, so empty and dead handles are passed
        // over.
        if (mpLights[i] != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mpLights[i], nullptr))
            GLAPIGameObj::Kill(mpLights[i], nullptr);
    }
    AllocUtil::MemFree(mpLights, kListTag);
    // Clearing the pointer lets the destructor call this again after a set-up without freeing the
    // array twice.
    mpLights = nullptr;
    muiLightCount = 0;
}

void FXEmitterModuleLight::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    ReleaseLights();
    mpArgs = &args;
    RegisterEmitterModuleOwner(owner);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgLightPost, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

uint32_t FXEmitterModuleLight::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgLightPost)
        return FXEmitterModule::HandleMessage(id, data);
    muiLightCount = 0;
    return 1;
}

void FXEmitterModuleLight::Start()
{
    if (gpAPILogic == nullptr)
        return;
    for (uint32_t i = 0; i < muiLightCount; ++i)
        gpAPILogic->SendMessage(mpLights[i], nullptr, kMsgLightOn, nullptr);
}

void FXEmitterModuleLight::Stop()
{
    if (gpAPILogic == nullptr)
        return;
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        // Lights can die between Start and Stop, hence the check before each send.
        if (mpLights[i] != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mpLights[i], nullptr))
            gpAPILogic->SendMessage(mpLights[i], nullptr, kMsgLightOff, nullptr);
    }
}
