#include "Gamelogic/Sample/SampleCamera.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kListener = 0;

} // namespace

SampleCamera::SampleCamera(const BaseArgs* args) : BaseLogic(0, args) {}

void SampleCamera::Init()
{
    const BaseArgs* args = GetArgs();
    const uint32_t screen = args != nullptr ? args->ReadField<uint32_t>(kArgScreen, kUpperScreen) : kUpperScreen;
    gpAPICamera->SetRenderCam(kSelf, nullptr, screen);
    if (screen != kUpperScreen)
        return;
    gpAPI3DS->SetStereoActive(true);
    gpAPIAudio2->SetListener(kListener, gpAPIGameObj->GetGameObj(kSelf, nullptr), nullptr);
}
