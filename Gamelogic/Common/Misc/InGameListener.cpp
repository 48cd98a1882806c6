/*
 * Moves one game object along with a camera so that the audio engine has a place to hear from.
 * Init registers the object as the sound listener and enters the single state, whose step compares
 * the object's parent with the handle Target returns and re-parents it when they differ. The same
 * step shifts the object's position when the hero's state flags enter or leave a set of states.
 * mucOffsetApplied, shared by that step and Register, records whether the shifted position was the
 * last one written.
 */
#include "Gamelogic/Common/Misc/InGameListener.h"

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

GameObjHandle InGameListener::smhListener = kNoGameObjHandle;

BaseObject* GLInstanciateInGameListener(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<InGameListener>(args, first, second);
}

InGameListener::InGameListener(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&InGameListener::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void InGameListener::Init()
{
    // The first listener to initialise keeps the shared handle; a later one finds it taken and
    // leaves it, though it still registers itself for sound.
    if (smhListener == kNoGameObjHandle)
        smhListener = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    Register();
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

uint32_t InGameListener::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgEngineReset:
    case kMsgLevelRespawn:
    case kMsgCameraReset:
        Register();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void InGameListener::Register()
{
    mucOffsetApplied = 0;
    gpAPIAudio2->SetListener(kSoundListener, gpAPIGameObj->GetGameObj(kSelf, nullptr), nullptr);
}

// The second lens's camera, while one other than the first is set; else the
// camera rendering the game.
GameObjHandle InGameListener::Target()
{
    const GameObjHandle first = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    const GameObjHandle second = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND];
    if (second != kNoGameObjHandle && second != first)
        return first;
    return gpAPICamera->GetRenderCam(kRenderScreen);
}

void InGameListener::UpdateActive(float)
{
    const GameObjHandle target = Target();
    // Re-parenting waits for a change of target; the axes and zero position written afterwards
    // line the object up with its new parent.
    if (gpAPIGameObj->GetParent(kSelf, nullptr) != target) {
        gpAPIGameObj->LeaveParent(kSelf, nullptr);
        gpAPIGameObj->AddChild(target, nullptr, kSelf, nullptr);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->SetPos(kSelf, nullptr, &up, &at, &origin);
    }
    const bool offsetState = (PlayerData::smuiHeroStateFlags & kOffsetHeroStates) != 0;
    // Either bit of the mask is enough: flags of 0x20 give 0x20 & 0x20020 = 0x20, which is
    // non-zero. The mark limits SetPos to one call per change of state.
    if (offsetState && mucOffsetApplied == 0) {
        const BUVector3 behind(0.0f, 0.0f, -1.0f);
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &behind);
        mucOffsetApplied = 1;
    } else if (!offsetState && mucOffsetApplied != 0) {
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &origin);
        mucOffsetApplied = 0;
    }
}
