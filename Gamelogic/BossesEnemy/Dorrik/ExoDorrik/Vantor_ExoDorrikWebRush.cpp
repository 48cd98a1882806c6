/*
 * Keeps the hero frozen under the fight camera until a follow-up module is named. Init has to run
 * first, because Activate registers the camera that Init looked up. Activate then saves the hero,
 * his object and his collision flags, and starts the single WAIT state, whose update polls
 * mpRequest and switches the hero's main slot once it is set. Deactivate undoes the hold on a
 * normal switch, and LeaveHero does so when the boss goes first.
 */
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/Vantor_ExoDorrikWebRush.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

Vantor_ExoDorrikWebRush::Vantor_ExoDorrikWebRush() : WebRushModule<ExoDorrik>(STATE_COUNT, kLayerCount)
{
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&Vantor_ExoDorrikWebRush::UpdateWait),
               static_cast<TransitionFn>(&Vantor_ExoDorrikWebRush::EnterWait), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

void Vantor_ExoDorrikWebRush::Init(GameObjHandle boss, ExoDorrik* owner)
{
    SetOwner(owner, boss);
    mhCamera = SaurianFightCamera::Find();
}

// The hero is frozen and the fight camera taken before the selector loses
// its camera, so that the selector never falls back to its own.
void Vantor_ExoDorrikWebRush::Activate(LogicModuleEnabled_MsgData&)
{
    // LeaveHero works from this stored pair and checks both with IsHeroInPlay before it touches
    // the pointer.
    mpHeldHero = GetVantor();
    mhHeldHero = PlayerData::smPlayerInfo.mhHero;
    // Release needs these flags back, in Deactivate or in LeaveHero, so nothing may overwrite them
    // during the hold.
    muiSavedColFlags = SaurianHeroHold::Freeze(GetVantor());
    SaurianFightCamera::Register(mhCamera);
    SaurianFightCamera::Step(mhCamera, true);
    SaurianHeroHold::SetSelectionCamera(false);
    SetNextState(STATE_WAIT, kMainLayer);
}

void Vantor_ExoDorrikWebRush::Deactivate(LogicModuleDisabled_MsgData& data)
{
    UnregisterCameraSlot_MsgData slot{SaurianFightCamera::kPriority, SaurianFightCamera::kLayer};
    SendToHero(kMsgUnregisterCameraSlot, &slot);
    SaurianHeroHold::Release(GetVantor(), muiSavedColFlags);
    SaurianHeroHold::SetSelectionCamera(true);
    VantorModule::Deactivate(data);
    UnregisterOwner(kSelf);
}

void Vantor_ExoDorrikWebRush::RequestGroundMove()
{
    if (Vantor* hero = GetVantor())
        mpRequest = &hero->GetGroundMove();
}

void Vantor_ExoDorrikWebRush::LeaveHero()
{
    Vantor* hero = mpHeldHero;
    if (!IsHeroInPlay(hero, mhHeldHero))
        return;
    // LeaveHeroSlots stands first so that it runs even for an inactive module; with the operands
    // swapped, slots could go on naming this module.
    if (LeaveHeroSlots(*hero) && HasFlags(kFlagActive)) {
        UnregisterCameraSlot_MsgData slot{SaurianFightCamera::kPriority, SaurianFightCamera::kLayer};
        SendToHero(kMsgUnregisterCameraSlot, &slot);
        SaurianHeroHold::Release(hero, muiSavedColFlags);
        SaurianHeroHold::SetSelectionCamera(true);
        // This path does not call Deactivate, so the active flag is cleared by hand.
        RemoveFlags(kFlagActive);
    }
    UnregisterOwner(mhHeldHero);
    mpHeldHero = nullptr;
}

AnimTreeHelper Vantor_ExoDorrikWebRush::HeroAnims() const
{
    if (Vantor* hero = GetVantor())
        return hero->GetAnimTree();
    return AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero);
}

// The hero's bone table is asked first, then the object is searched by the bone name's CRC;
// without the 3D API the result is kNoBone.
uint32_t Vantor_ExoDorrikWebRush::HeroReferenceBone() const
{
    if (Vantor* hero = GetVantor())
        return hero->GetBone(kHeroReferenceBone);
    if (gpAPI3dObj == nullptr)
        return GLAPI3dObj::kNoBone;
    return gpAPI3dObj->FindBoneIndexFromCRC(PlayerData::smPlayerInfo.mhHero, nullptr, kHeroReferenceBoneName);
}

void Vantor_ExoDorrikWebRush::EnterWait(uint32_t)
{
    // A request left from an earlier hold would otherwise end the new one at its first update.
    mpRequest = nullptr;
}

// The rush that brought the hero drops its camera as it ends, and that drop
// lands after the hold has registered the same object as the fight camera:
// while the hold runs, a fight camera that is not the active one is
// registered again.
void Vantor_ExoDorrikWebRush::KeepCamera()
{
    if (mhCamera == kNoGameObjHandle || CameraManager::smhMyHandle == kNoGameObjHandle ||
        CameraManager::GetActiveCamHandle() == mhCamera)
        return;
    SaurianFightCamera::Register(mhCamera);
    SaurianFightCamera::Step(mhCamera, true);
}

void Vantor_ExoDorrikWebRush::UpdateWait(float)
{
    KeepCamera();
    if (mpRequest == nullptr)
        return;
    // mpRequest stays set after the call, so the switch is asked for again on each update until
    // the module is left.
    if (Vantor* hero = GetVantor())
        hero->SetNextModule(mpRequest, Vantor::kMainSlot);
}
