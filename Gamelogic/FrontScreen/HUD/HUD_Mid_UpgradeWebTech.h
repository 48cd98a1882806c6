// The shop of web-tech upgrades, bought with web-tech currency: each level
// has its own price.
#pragma once

#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeBase.h"

// Adds no data of its own: the balance stays in PlayerData::smPlayerInfo and the lists and cells
// are the base class's.
class HUD_Mid_UpgradeWebTech : public HUD_Mid_UpgradeBase {
public:
    // Construction arguments of this shop.
    static constexpr uint32_t kArgTypeNames[kTypeCount] = {40, 44};
    static constexpr uint32_t kArgTypeTitle = 48;
    static constexpr uint32_t kArgTypeHeaders[kTypeCount] = {52, 56};
    static constexpr uint32_t kArgLists[kTypeCount] = {60, 64};
    // LoadUpgrades hands this and kLevelId to ReadList, the id first; the order matters because
    // both are plain uint32_t values.
    static constexpr uint32_t kLevelCost = 24;
    static constexpr uint32_t kLevelId = 28;
    static constexpr uint32_t kRefusalMessage = 0x83BDC7B8u;

    explicit HUD_Mid_UpgradeWebTech(const BaseArgs* args) : HUD_Mid_UpgradeBase(args) {}

    void PostInit() override;
    void LoadUpgrades() override;
    void Activate() override;
    // Extends the base version with the price, which the organic shop has no need to show per
    // cell.
    void SetUpgradeIcon(uint32_t column, uint32_t row) override;
    void BuyUpgrade() override;
    bool IsUpgradeAvailable() override;
};

BaseObject* GLInstanciateHUD_Mid_UpgradeWebTech(const BaseArgs* args, uint32_t* first, uint32_t* second);
