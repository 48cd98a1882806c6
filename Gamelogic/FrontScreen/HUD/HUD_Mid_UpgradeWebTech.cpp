/*
 * Runs the tabs of a shop whose levels each carry their own price, paid from the player's tech
 * points. LoadUpgrades reads ids and costs into the lists, SetUpgradeIcon shows the next level's
 * cost in its grid cell, and BuyUpgrade charges that same cost. The balance lives in PlayerData,
 * and each purchase changes it there before copying it to the save record and to the display.
 */
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeWebTech.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUD_Mid_UpgradeWebTech(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_UpgradeWebTech>(args, first, second);
}

void HUD_Mid_UpgradeWebTech::PostInit()
{
    HUD_Mid_UpgradeBase::PostInit();
    for (uint32_t t = 0; t < kTypeCount; ++t) {
        mahTypeNames[t] = ArgString(kArgTypeNames[t]);
        mahTypeHeaders[t] = ArgTexture(kArgTypeHeaders[t]);
    }
    mhTypeTitle = ArgString(kArgTypeTitle);
}

// Both tabs unlock through the same manager kind; they differ only in the list they read.
void HUD_Mid_UpgradeWebTech::LoadUpgrades()
{
    for (uint32_t t = 0; t < kTypeCount; ++t)
        ReadList(t, kArgLists[t], UpgradeManager::UPGRADE_WEBTECH, kLevelId, kLevelCost);
}

void HUD_Mid_UpgradeWebTech::Activate()
{
    HUD_Mid_UpgradeBase::Activate();
    SetFunds(PlayerData::smPlayerInfo.muiTechPoints);
}

void HUD_Mid_UpgradeWebTech::SetUpgradeIcon(uint32_t column, uint32_t row)
{
    HUD_Mid_UpgradeBase::SetUpgradeIcon(column, row);
    BU_ASSERT(column < kColumns && row < kRows, "cell off the grid");
    const MidUpgrade& upgrade = maLists[GetCurrentType()].upgrades[IndexOf(column, row)];
    // Cells are stored column by column, so column 1, row 0 is at index kRows.
    MidUpgradeHUD& cell = maCells[column * kRows + row];
    const bool priced = upgrade.CanBuy();
    cell.windows[CELL_COST_TAG].SetVisible(priced);
    cell.windows[CELL_COST_TEXT].SetVisible(priced);
    // The cost is read only when CanBuy holds; otherwise both price windows are hidden and their
    // text is left alone.
    if (priced)
        cell.windows[CELL_COST_TEXT].SetText(FrontScreenKit::FindString(kCostFormat),
                                             upgrade.levels[upgrade.level].cost);
}

void HUD_Mid_UpgradeWebTech::BuyUpgrade()
{
    MidUpgrade* upgrade = Selected();
    if (upgrade == nullptr || !upgrade->CanBuy())
        return;
    // Bound to the current level's entry, so raising upgrade->level further down does not change
    // which id and cost are used.
    const MidUpgradeLevel& level = upgrade->levels[upgrade->level];
    uint32_t& currency = PlayerData::smPlayerInfo.muiTechPoints;
    // A balance equal to the cost is enough. The check also keeps the unsigned subtraction below
    // from wrapping.
    if (currency < level.cost) {
        Refuse(kRefusalMessage);
        return;
    }
    UpgradeManager::UnlockUpgrade(UpgradeManager::UPGRADE_WEBTECH, level.upgradeId);
    currency -= level.cost;
    // Without a record for the slot only the live value changes.
    if (PlayerDataSaveData* saved = SaveDataManager::GetPlayerDataSaveData())
        saved->muiTechPoints = currency;
    ++upgrade->level;
    Bought();
    SetFunds(currency);
    UpdateButtonHelpers();
}

bool HUD_Mid_UpgradeWebTech::IsUpgradeAvailable()
{
    const uint32_t currency = PlayerData::smPlayerInfo.muiTechPoints;
    for (const MidUpgradeList& list : maLists)
        for (uint32_t i = 0; i < list.count; ++i) {
            const MidUpgrade& upgrade = list.upgrades[i];
            // CanBuy is tested before the level is indexed, and only the next level of each
            // upgrade counts.
            if (upgrade.CanBuy() && upgrade.levels[upgrade.level].cost <= currency)
                return true;
        }
    return false;
}
