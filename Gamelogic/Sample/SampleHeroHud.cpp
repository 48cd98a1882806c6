#include "Gamelogic/Sample/SampleHeroHud.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"

namespace {

constexpr uint32_t kShowState = 0;

} // namespace

SampleHeroHud::SampleHeroHud(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroHud::Init()
{
    if (gpAPI3DS != nullptr) {
        gpAPI3DS->SetStereoActive(true);
        gpAPI3DS->SetUpperHUDStereo(true);
    }
    SetStateFn(kShowState, static_cast<StepFn>(&SampleHeroHud::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kShowState, kExecutingSlot);
}

// Each element appears with its own transition.
void SampleHeroHud::Update(float)
{
    if (mbShown || gpAPILogic == nullptr)
        return;
    mbShown = true;
    for (const char* name : {samplehero::hud::kTitleName, samplehero::hud::kBadgeName}) {
        const GameObjHandle element = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
        bool animate = true;
        gpAPILogic->SendMessage(element, nullptr, BaseHUDElement::kMsgShow, &animate);
    }
}
