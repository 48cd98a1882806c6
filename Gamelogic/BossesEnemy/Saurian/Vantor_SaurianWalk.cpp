/*
 * Runs the hero's stay on the boss's back as a module with an idle and a walk state. Activate
 * freezes the hero, takes over the camera and looks up the goal object before it asks for idle;
 * Deactivate gives all of that back. The stick switches between the states: idle turns the hero to
 * the goal once on entry, and walk moves him toward it each frame by setting his position
 * directly. Init has to run before the module is activated, because both the goal and the
 * animations are read through the boss pointer.
 */
#include "Gamelogic/BossesEnemy/Saurian/Vantor_SaurianWalk.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianFightCamera.h"
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

static BXVector3 WalkPosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}

Vantor_SaurianWalk::Vantor_SaurianWalk() : VantorModule(STATE_COUNT, kLayerCount)
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&Vantor_SaurianWalk::UpdateIdle),
               static_cast<TransitionFn>(&Vantor_SaurianWalk::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_WALK, static_cast<StepFn>(&Vantor_SaurianWalk::UpdateWalk),
               static_cast<TransitionFn>(&Vantor_SaurianWalk::EnterWalk), nullptr, nullptr, nullptr, nullptr, kNoState);
    mhCamera = SaurianFightCamera::Find();
}

void Vantor_SaurianWalk::Init(GameObjHandle boss, Saurian* owner)
{
    mhBoss = boss;
    mpBoss = owner;
}

void Vantor_SaurianWalk::HandToHero()
{
    // The message carries the address of a base-class pointer, so the conversion is made here, in
    // a local, before its address is taken.
    BaseModule* module = this;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor::kMsgHandModule, &module);
}

ResourceHandle Vantor_SaurianWalk::Anim(uint32_t index) const
{
    return mpBoss != nullptr ? mpBoss->GetAnim(index) : kNoResourceHandle;
}

void Vantor_SaurianWalk::Activate(LogicModuleEnabled_MsgData&)
{
    // Freeze returns the collision flags that Release needs in Deactivate, so they must be kept
    // until then.
    muiSavedColFlags = SaurianHeroHold::Freeze(GetVantor());
    SaurianHeroHold::SetSelectionCamera(false);
    SaurianFightCamera::Register(mhCamera);
    SaurianFightCamera::Step(mhCamera, false);
    const BaseArgs* phase2 = mpBoss != nullptr ? mpBoss->GetBlock(Saurian::BLOCK_PHASE2) : nullptr;
    mhTarget = phase2 != nullptr ? GLAPIGameObj::FindGameObjFromCRC(
                                       GAMEOBJ_BASE, phase2->ReadField<uint32_t>(Saurian::kP2Goal, kNoGameObjHandle))
                                 : kNoGameObjHandle;
    // Requested last, since EnterIdle already needs mhTarget to work out the facing.
    SetNextState(STATE_IDLE, kMainLayer);
}

void Vantor_SaurianWalk::Deactivate(LogicModuleDisabled_MsgData& data)
{
    SaurianHeroHold::Release(GetVantor(), muiSavedColFlags);
    SaurianHeroHold::SetSelectionCamera(true);
    SaurianFightCamera::Drop(mhCamera);
    VantorModule::Deactivate(data);
    UnregisterOwner(kSelf);
}

float Vantor_SaurianWalk::ReadStick()
{
    // Without an input interface the stick reads as centred, which keeps or puts the hero in idle.
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(kInputMoveY, kInputMask) : 0.0f;
}

// Faces the target, height left out.
void Vantor_SaurianWalk::EnterIdle(uint32_t)
{
    const BXVector3 pos = WalkPosOf(kSelf);
    BXVector3 at = WalkPosOf(mhTarget) - pos;
    at.y = 0.0f;
    const float length = std::sqrt(at.SquaredLength());
    at = length > kfMinLength ? at * (1.0f / length) : BXVector3(0.0f, 0.0f, 1.0f);
    BXMatrix3 ori;
    // Right is up cross front: a front of (0, 0, 1) gives a right of (1, 0, 0).
    ori.SetRow(BXMatrix3::kRightRow, BXVector3(at.z, 0.0f, -at.x));
    ori.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    ori.SetRow(BXMatrix3::kAtRow, at);
    SaurianHeroHold::PlayAndMove(
        GetVantor(),
        SaurianHeroHold::Play(Anim(kAnimIdle), AnimCueParams::kLoop, AnimCueParams::kTransitionBlendEnded, kfBlend),
        pos, ori);
}

void Vantor_SaurianWalk::UpdateIdle(float)
{
    // Forward is negative. At exactly the threshold neither state switches, as both comparisons
    // are strict.
    if (ReadStick() < kfWalkThreshold)
        SetNextState(STATE_WALK, kMainLayer);
}

void Vantor_SaurianWalk::EnterWalk(uint32_t)
{
    SaurianHeroHold::PlayHere(GetVantor(), SaurianHeroHold::Play(Anim(kAnimWalk), AnimCueParams::kLoop,
                                                                 AnimCueParams::kTransitionBlendEnded, kfBlend));
}

// Straight at the target in all three axes, at most the walking speed;
// close enough, one step lands on it.
void Vantor_SaurianWalk::UpdateWalk(float dt)
{
    const BXVector3 pos = WalkPosOf(kSelf);
    BXVector3 step = WalkPosOf(mhTarget) - pos;
    const float lengthSq = step.SquaredLength();
    const float most = kfSpeed * dt;
    // When either test fails the whole remaining way is taken: within about 0.32 units, or within
    // one frame's travel. With dt 0.02 the limit is 0.03, so from 2 units away the step is scaled
    // by 0.015. The first test also keeps the division away from zero.
    if (lengthSq > kfSnapDistanceSq && lengthSq > most * most)
        step = step * (most / std::sqrt(lengthSq));
    const BUVector3 where = pos + step;
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &where);
    if (ReadStick() > kfWalkThreshold)
        SetNextState(STATE_IDLE, kMainLayer);
}
