#include "Gamelogic/Sample/SampleCamera.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

namespace {

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

} // namespace

SampleCamera::SampleCamera(const BaseArgs* args) : BaseLogic(0, args) {}

void SampleCamera::Init()
{
    const BaseArgs* args = GetArgs();
    const uint32_t screen = args != nullptr ? args->ReadField<uint32_t>(kArgScreen, kUpperScreen) : kUpperScreen;
    gpAPICamera->SetRenderCam(kSelf, nullptr, screen);
    if (screen == kUpperScreen)
        gpAPI3DS->SetStereoActive(true);
}
