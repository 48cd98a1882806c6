/*
 * Runs the hero's side of a boss hold as a hero module with a single waiting state. HandToHero
 * offers the module to the hero by message; Activate then remembers him, freezes him and queues
 * the wait, which polls for the module the boss side names next. Freeze and Release work as a pair
 * through the saved collision flags, so a Release has to follow a Freeze of the same hero. The
 * remembered hero outlives Deactivate, which lets the destructor clear his slots later.
 */
#include "Gamelogic/BossesEnemy/Saurian/Vantor_BossHold.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

Vantor_BossHold::Vantor_BossHold() : VantorModule(STATE_COUNT, kLayerCount)
{
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&Vantor_BossHold::UpdateWait),
               static_cast<TransitionFn>(&Vantor_BossHold::EnterWait), nullptr, nullptr, nullptr, nullptr, kNoState);
}

Vantor_BossHold::~Vantor_BossHold()
{
    LeaveHero();
}

void Vantor_BossHold::LeaveHero()
{
    // The pointer is copied and cleared first, so a second call is left with a null hero; the
    // handle stays, because UnregisterOwner below still needs it.
    Vantor* hero = mpHeldHero;
    mpHeldHero = nullptr;
    if (!IsHeroInPlay(hero, mhHeldHero))
        return;
    // A hold still marked active is undone here directly, without going through Deactivate.
    if (LeaveHeroSlots(*hero) && HasFlags(kFlagActive)) {
        Release();
        RemoveFlags(kFlagActive);
    }
    UnregisterOwner(mhHeldHero);
}

void Vantor_BossHold::HandToHero()
{
    BaseModule* module = this;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
}

static void SendSelectionCamera(bool allowed)
{
    uint8_t value = allowed ? 1 : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &value);
}

void Vantor_BossHold::Freeze()
{
    Vantor* hero = GetVantor();
    if (gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        // The parameters are read first and written back whole, so gravity alone changes.
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
        gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
        if (hero != nullptr) {
            // The flags the primitive has now are both suppressed and saved, since Release must
            // remove exactly the same set.
            muiSavedColFlags = gpAPIPhysic->ColPrimCollisionFlagsObjGet(kSelf, nullptr, hero->GetMainColPrim());
            gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
        }
    }
    SendSelectionCamera(false);
}

void Vantor_BossHold::Release()
{
    Vantor* hero = GetVantor();
    if (gpAPIPhysic != nullptr && hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), muiSavedColFlags);
    SendSelectionCamera(true);
}

void Vantor_BossHold::Activate(LogicModuleEnabled_MsgData&)
{
    mpHeldHero = GetVantor();
    mhHeldHero = PlayerData::smPlayerInfo.mhHero;
    Freeze();
    SetNextState(STATE_WAIT, kMainLayer);
}

void Vantor_BossHold::Deactivate(LogicModuleDisabled_MsgData& data)
{
    Release();
    VantorModule::Deactivate(data);
    UnregisterOwner(kSelf);
}

void Vantor_BossHold::EnterWait(uint32_t)
{
    mpRequest = nullptr;
}

void Vantor_BossHold::UpdateWait(float)
{
    // The request is not cleared once used, so the switch is asked for again on each update until
    // the hold ends.
    if (mpRequest == nullptr)
        return;
    if (Vantor* hero = GetVantor())
        hero->SetNextModule(mpRequest, Vantor::kMainSlot);
}

void Vantor_BossHold::PlayHeroAndMove(uint32_t layer, const AnimCuePlayParams& play, const BXVector3& pos,
                                      const BXMatrix3& ori)
{
    Vantor* hero = GetVantor();
    // Without a hero module the animation still plays on the hero object's own tree, but the
    // cameras are not told of the move.
    if (hero == nullptr) {
        AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero)
            .PlayAndMove(layer, play, pos, ori, false, nullptr, 0);
        return;
    }
    hero->GetAnimTree().PlayAndMove(layer, play, pos, ori, false, nullptr, 0);
    if (gpAPILogic != nullptr)
        VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
}
