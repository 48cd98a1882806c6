/*
 * Runs the tabs of a shop where every purchase takes one player level and its price in experience.
 * LoadUpgrades fills each tab's list from the construction arguments, and Activate turns the
 * player's experience into a number of affordable levels, which is what SetFunds receives.
 * BuyUpgrade works on the selected upgrade, changes the live player data first and copies the
 * result to the save record. The price depends on the player's level alone, not on the upgrade.
 */
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeOrganic.h"

#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// The manager's kind of each tab.
constexpr uint32_t kOrganicKinds[HUD_Mid_UpgradeBase::kTypeCount] = {UpgradeManager::UPGRADE_COMBAT,
                                                                     UpgradeManager::UPGRADE_WEBRUSH};

} // namespace

BaseObject* GLInstanciateHUD_Mid_UpgradeOrganic(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_UpgradeOrganic>(args, first, second);
}

void HUD_Mid_UpgradeOrganic::PostInit()
{
    HUD_Mid_UpgradeBase::PostInit();
    for (uint32_t t = 0; t < kTypeCount; ++t) {
        mahTypeNames[t] = ArgString(kArgTypeNames[t]);
        mahTypeHeaders[t] = ArgTexture(kArgTypeHeaders[t]);
    }
    mhTypeTitle = ArgString(kArgTypeTitle);
    muiPointsCount = 0;
}

// The id field is passed twice, the second time where the web-tech shop passes its cost field,
// because purchases here are charged by Price().
void HUD_Mid_UpgradeOrganic::LoadUpgrades()
{
    for (uint32_t t = 0; t < kTypeCount; ++t)
        ReadList(t, kArgLists[t], kOrganicKinds[t], kLevelId, kLevelId);
}

void HUD_Mid_UpgradeOrganic::Activate()
{
    HUD_Mid_UpgradeBase::Activate();
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // A copy, so counting does not spend the player's experience. With 5000 points at level 0 the
    // loop takes 2250, then 2500, and stops at 250 left with a count of 2.
    uint32_t experience = player.muiExperiencePoints;
    muiPointsCount = 0;
    // Levels whose price stays strictly below the experience left.
    while (player.muiExperienceLevel + muiPointsCount < kMaxLevel &&
           Price(player.muiExperienceLevel + muiPointsCount) < experience) {
        experience -= Price(player.muiExperienceLevel + muiPointsCount);
        ++muiPointsCount;
    }
    SetFunds(muiPointsCount);
}

void HUD_Mid_UpgradeOrganic::BuyUpgrade()
{
    MidUpgrade* upgrade = Selected();
    if (upgrade == nullptr || !upgrade->CanBuy())
        return;
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // Read before the level rises, since the next price is higher: 3000 at level 3, 3250 at level
    // 4.
    const uint32_t price = Price(player.muiExperienceLevel);
    if (player.muiExperiencePoints < price || player.muiExperienceLevel >= kMaxLevel) {
        Refuse(kRefusalMessage);
        return;
    }
    // The upgrade's level still indexes the one being bought; it is raised only after the unlock.
    UpgradeManager::UnlockUpgrade(kOrganicKinds[GetCurrentType()], upgrade->levels[upgrade->level].upgradeId);
    ++player.muiExperienceLevel;
    ++player.muiPurchases;
    player.muiExperiencePoints -= price;
    // Without a record for the slot only the live values change.
    if (PlayerDataSaveData* saved = SaveDataManager::GetPlayerDataSaveData()) {
        saved->muiExperienceLevel = player.muiExperienceLevel;
        saved->muiExperience = player.muiExperiencePoints;
    }
    ++upgrade->level;
    Bought();
    // The count is unsigned, so it must not be lowered from zero.
    if (muiPointsCount > 0)
        --muiPointsCount;
    SetFunds(muiPointsCount);
    UpdateButtonHelpers();
}

bool HUD_Mid_UpgradeOrganic::IsUpgradeAvailable()
{
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // One price covers whichever upgrade is picked, so the funds are checked once, before the
    // lists are walked.
    if (player.muiExperiencePoints < Price(player.muiExperienceLevel) || player.muiExperienceLevel >= kMaxLevel)
        return false;
    for (const MidUpgradeList& list : maLists)
        for (uint32_t i = 0; i < list.count; ++i)
            for (uint32_t j = list.upgrades[i].level; j < list.upgrades[i].levelCount; ++j)
                if (!list.upgrades[i].levels[j].blocked)
                    return true;
    return false;
}
