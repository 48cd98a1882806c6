/*
 * Holds the hero still while a scripted move has him and plays animations on his tree. Freeze
 * returns the collision flags it muted, and the caller must keep them for Release, because nothing
 * is stored here. The play helpers also work without a running hero, through the hero handle in
 * the player info.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianHeroHold.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

uint32_t SaurianHeroHold::Freeze(Vantor* hero)
{
    if (gpAPIPhysic == nullptr)
        return 0;
    PSPhysicParams params;
    // The physics calls address kSelf while the primitive further down comes from hero, so this
    // has to run in the context of the hero's own object.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BXVector3::sZero);
    // Gravity and velocity are already cleared at this point; without a hero only the muting is
    // left out, and 0 says that no flag was muted.
    if (hero == nullptr)
        return 0;
    const uint32_t flags = gpAPIPhysic->ColPrimCollisionFlagsObjGet(kSelf, nullptr, hero->GetMainColPrim());
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), flags);
    return flags;
}

// Only the muted flags are taken back. The gravity that Freeze set to zero is not restored here.
void SaurianHeroHold::Release(Vantor* hero, uint32_t mutedFlags)
{
    if (gpAPIPhysic != nullptr && hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), mutedFlags);
}

void SaurianHeroHold::SetSelectionCamera(bool allowed)
{
    uint8_t value = allowed ? 1 : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgSelectionCamera,
                                &value);
}

AnimCuePlayParams SaurianHeroHold::Play(ResourceHandle anim, uint32_t flags, uint8_t transition, float blend)
{
    AnimCuePlayParams play;
    play.muiFlags = flags;
    play.muiCue = anim;
    play.mucTransition = transition;
    play.mfTransitionTime = blend;
    return play;
}

void SaurianHeroHold::PlayAndMove(Vantor* hero, const AnimCuePlayParams& play, const BXVector3& pos,
                                  const BXMatrix3& ori)
{
    // On this path only the animation is moved; the cameras are not told, since
    // ApplyPlayAndMoveToCameras needs a running hero.
    if (hero == nullptr) {
        AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero)
            .PlayAndMove(Saurian::kHeroLayer, play, pos, ori, false, nullptr, 0);
        return;
    }
    hero->GetAnimTree().PlayAndMove(Saurian::kHeroLayer, play, pos, ori, false, nullptr, 0);
    if (gpAPILogic != nullptr)
        VantorHurtHelper::ApplyPlayAndMoveToCameras(*hero, pos, ori);
}

void SaurianHeroHold::PlayHere(Vantor* hero, const AnimCuePlayParams& play)
{
    if (hero == nullptr) {
        AnimTreeHelper(AnimTreeHelper::kOwnTree, PlayerData::smPlayerInfo.mhHero).Play(Saurian::kHeroLayer, play);
        return;
    }
    hero->GetAnimTree().Play(Saurian::kHeroLayer, play);
}
