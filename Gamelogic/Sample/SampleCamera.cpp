#include "Gamelogic/Sample/SampleCamera.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

BaseObject* GLInstanciateSampleCamera(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SampleCamera>(args, first, second);
}

} // namespace

GLInstanciateFn GLGetSampleLogicFn(const char* className)
{
    return std::strcmp(className, "SampleCamera") == 0 ? &GLInstanciateSampleCamera : nullptr;
}

SampleCamera::SampleCamera(const BaseArgs* args) : BaseLogic(0, args) {}

void SampleCamera::Init()
{
    const BaseArgs* args = GetArgs();
    const uint32_t screen = args != nullptr ? args->ReadField<uint32_t>(kArgScreen, kUpperScreen) : kUpperScreen;
    gpAPICamera->SetRenderCam(kSelf, nullptr, screen);
    if (screen == kUpperScreen)
        gpAPI3DS->SetStereoActive(true);
}
