// The shop of combat and web-rush upgrades, bought with experience levels:
// each purchase costs the next level's price in experience.
#pragma once

#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeBase.h"

class HUD_Mid_UpgradeOrganic : public HUD_Mid_UpgradeBase {
public:
    // Construction arguments of this shop.
    static constexpr uint32_t kArgLists[kTypeCount] = {40, 44};
    static constexpr uint32_t kArgTypeNames[kTypeCount] = {48, 52};
    static constexpr uint32_t kArgTypeTitle = 56;
    static constexpr uint32_t kArgTypeHeaders[kTypeCount] = {60, 64};
    static constexpr uint32_t kLevelId = 24;
    static constexpr uint32_t kRefusalMessage = 0x6FBC33ADu;
    // A level costs kBasePrice + kPriceStep x the levels bought; no more
    // than kMaxLevel levels can be bought.
    static constexpr uint32_t kBasePrice = 2250;
    static constexpr uint32_t kPriceStep = 250;
    static constexpr uint32_t kMaxLevel = 28;

    explicit HUD_Mid_UpgradeOrganic(const BaseArgs* args) : HUD_Mid_UpgradeBase(args) {}

    void PostInit() override;
    void LoadUpgrades() override;
    void Activate() override;
    void BuyUpgrade() override;
    bool IsUpgradeAvailable() override;

    static uint32_t Price(uint32_t level) { return kBasePrice + kPriceStep * level; }
    uint32_t GetPointsCount() const { return muiPointsCount; }

private:
    uint32_t muiPointsCount = 0;
};

BaseObject* GLInstanciateHUD_Mid_UpgradeOrganic(const BaseArgs* args, uint32_t* first, uint32_t* second);
