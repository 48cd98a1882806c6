#include "Gamelogic/Sample/SampleHeroStats.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"

namespace {

constexpr uint32_t kShowState = 0;

} // namespace

SampleHeroStats::SampleHeroStats(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleHeroStats::Init()
{
    mhWindow = HUD(BUCRCGenerate(samplehero::hud::kStatsWindow)).GetHandle();
    SetStateFn(kShowState, static_cast<StepFn>(&SampleHeroStats::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kShowState, kExecutingSlot);
}

void SampleHeroStats::Update(float)
{
    const uint32_t health = HealthManager::smuiCurrentHealth;
    const uint32_t techPoints = PlayerData::smPlayerInfo.muiTechPoints;
    if (gpAPIHUD == nullptr || (mbWritten && health == muiHealth && techPoints == muiTechPoints))
        return;
    mbWritten = true;
    muiHealth = health;
    muiTechPoints = techPoints;
    gpAPIHUD->TextWndSetString(mhWindow, "HEALTH %u  TECH %u", health, techPoints);
}
