// Fixture of the enemy fight tests: the enemy object rig with a hero that
// answers the enemy's questions, the token, currency and three-way fight
// managers as test logics, the stun effect's template (its copies are the
// stun effects spawned), and the real button-prompt element.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/HUD/ButtonPromptsScreen.h"
#include "../../Common/Util/EffectCopies.h"
#include "../Manager/ManagerRig.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"

class EnemyFightRig : public ManagerRig {
protected:
    static constexpr uint32_t kStunBlockName = 0x57B;
    static constexpr float kPromptFrame = 1.0f / 30.0f;

    void SetUp() override
    {
        ManagerRig::SetUp();
        mpPrompts = std::make_unique<ButtonPromptsScreen>();
        mpPrompts->Build(Object("HUDButtonPrompts"));
        muiSavedCombatUpgrades = UpgradeManager::smuiCombatUpgradesUnlocked;
        UpgradeManager::smuiCombatUpgradesUnlocked = 0;
        MathUtil::smRandGen.SetSeed(0);
        mEffectCopies.Install();
        mhStunTemplate = EffectCopies::Template(BaseEnemy::kStunEffectTemplate, GAMEOBJ_EMITTER);

        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == BaseEnemy::kMsgHeroStunPower)
                *static_cast<float*>(data) = mfHeroStunPower;
            if (id == BaseEnemy::kMsgHeroPromptAllowed)
                *static_cast<uint8_t*>(data) = muiPromptReply;
            return 1;
        };
        mpTokens = Built("tokens");
        mpCurrency = Built("currency");
        mpThreeWay = Built("threeway");
        TokenManager::smhTokenManager = mpTokens->GetHandle();
        CurrencyManager::smhMyHandle = mpCurrency->GetHandle();
        ThreeWayFightManager::smhThreeWayFight = mpThreeWay->GetHandle();
    }

    void TearDown() override
    {
        TokenManager::smhTokenManager = kNoGameObjHandle;
        CurrencyManager::smhMyHandle = kNoGameObjHandle;
        ThreeWayFightManager::smhThreeWayFight = kNoGameObjHandle;
        UpgradeManager::smuiCombatUpgradesUnlocked = muiSavedCombatUpgrades;
        mEffectCopies.Uninstall();
        MathUtil::smRandGen.SetSeed(0);
        ManagerRig::TearDown();
        mpPrompts.reset();
    }

    // A placed, initialised and post-initialised enemy, its activation
    // messages delivered.
    GOGameObj* Ready(std::map<uint32_t, uint32_t> fields = {}, const std::vector<uint32_t>& after = {})
    {
        GOGameObj* object = Place(std::move(fields), after);
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        TakeLog();
        TakeLogicLog();
        return object;
    }

    // A hit from the attacker with the fields the enemy reads.
    static HitData Hit(GameObjHandle attacker, uint32_t kind, uint32_t category, int32_t damage, uint32_t flags,
                       uint32_t type = 0)
    {
        HitData hit;
        hit.type = kind;
        hit.element = category;
        hit.damage = damage;
        hit.flags = flags;
        hit.code = type;
        hit.attacker = attacker;
        return hit;
    }

    // A difficulty block naming the stun block; its thresholds by upgrade.
    void AddStunBlocks(float base, float upgrade9, float upgrade10, float upgrade11)
    {
        mRootExtras = {Block(EnemyParamsHelper::kTypeDifficulty, {kStunBlockName})};
        AddResource(kStunBlockName, {Block(kPlainType, {F(base), F(upgrade9), F(upgrade10), F(upgrade11)})});
    }

    static uint32_t F(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    GameObjHandle Hero() const { return mpHero->GetHandle(); }

    // The stun effects spawned, oldest first.
    std::vector<GameObjHandle> StunEffects() const { return EffectCopies::Of(mhStunTemplate); }

    // The texts the button prompts hold at the priority.
    ButtonPromptsScreen::Texts PromptAt(uint32_t priority) const { return mpPrompts->Held(priority); }
    // The enemy's signature-move prompt as the button prompts hold it.
    static ButtonPromptsScreen::Texts SignaturePrompt()
    {
        return ButtonPromptsScreen::Prompt(BaseEnemy::kPromptText, BaseEnemy::kPromptSecondText);
    }
    // What the button prompts show once the posted messages are delivered
    // and they have run a frame.
    ButtonPromptsScreen::Texts PromptOnScreen()
    {
        FlushAll();
        mpPrompts->Update(kPromptFrame);
        FlushAll();
        return mpPrompts->OnScreen();
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpTokens = nullptr;
    GOGameObj* mpCurrency = nullptr;
    GOGameObj* mpThreeWay = nullptr;
    float mfHeroStunPower = 0.0f;
    uint8_t muiPromptReply = 1;
    EffectCopies mEffectCopies;
    std::unique_ptr<ButtonPromptsScreen> mpPrompts;
    GameObjHandle mhStunTemplate = kNoGameObjHandle;
    uint32_t muiSavedCombatUpgrades = 0;
};
