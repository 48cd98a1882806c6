/*
 * Init does all the work, in one pass: it claims the screen's rendering first, and only an
 * upper-screen camera goes on to stereo, the audio listener and the post effects. The screen
 * number and the set-up object's name hash come from the arguments, each with a default that also
 * stands in when there are no arguments.
 */
#include "Gamelogic/Sample/SampleCamera.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Camera/PostFXInitializer.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kListener = 0;
// The level's post effects show at once.
constexpr float kPostFxTime = 0.0f;

} // namespace

SampleCamera::SampleCamera(const BaseArgs* args) : BaseLogic(0, args) {}

void SampleCamera::Init()
{
    const BaseArgs* args = GetArgs();
    const uint32_t screen = args != nullptr ? args->ReadField<uint32_t>(kArgScreen, kUpperScreen) : kUpperScreen;
    gpAPICamera->SetRenderCam(kSelf, nullptr, screen);
    // A lower-screen camera ends here, so it leaves the stereo setting and listener 0 to the upper
    // one.
    if (screen != kUpperScreen)
        return;
    gpAPI3DS->SetStereoActive(true);
    gpAPIAudio2->SetListener(kListener, gpAPIGameObj->GetGameObj(kSelf, nullptr), nullptr);
    ApplyPostFx(args);
}

// Posted: the set-up object may not have been initialised yet.
void SampleCamera::ApplyPostFx(const BaseArgs* args) const
{
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgPostFx, kNoPostFx) : kNoPostFx;
    if (name == kNoPostFx)
        return;
    // The lookup happens once, during Init: if no object has this name hash by then, the effects
    // are skipped and nothing here tries again.
    const GameObjHandle setUp = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (setUp == kNoGameObjHandle)
        return;
    const PostFXInitializer::LenseTime_MsgData message{gpAPIGameObj->GetGameObj(kSelf, nullptr), kPostFxTime};
    gpAPILogic->PostMessage(setUp, nullptr, PostFXInitializer::kMsgInitAllPostFx, &message, sizeof message,
                            ENGINE_STATE_CURRENT_PHASE);
}
