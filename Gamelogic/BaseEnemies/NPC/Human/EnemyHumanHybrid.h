// The hybrid human enemy: a ranged attacker carrying a weapon object that
// follows its hand. A disarming hit or the disarm animation event takes the
// weapon away and makes it a melee fighter. Hit four times in a row by the
// hero it stops reacting to ordinary hits and may use its special move.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

class EnemyHumanHybrid : public EnemyHuman {
public:
    static constexpr unsigned int kLayerCount = 4;
    static constexpr uint32_t kLayerWeapon = 3;
    static constexpr uint32_t kStateWeapon = 0;
    static constexpr uint32_t kMsgUpdateWeaponPos = 0xE0AD11C1;
    static constexpr uint32_t kMsgDisarm = 0x16EB6CC4;
    static constexpr uint32_t kMsgWeaponDropped = 0x79864357;
    static constexpr uint32_t kMsgAskFirst = 0x199AA158;
    static constexpr uint32_t kAnimEventDisarm = 0xA874FD22;
    static constexpr uint32_t kAnimEventTwoHanded = 0xC4A5D673;
    static constexpr int kConsecutiveHitsForSpecial = 4;
    // The parameter slot of the weapon block.
    static constexpr uint32_t kWeaponSlot = EnemyParamsHelper::SLOT_TYPED_15;

    explicit EnemyHumanHybrid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void DropAllWeapons() override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    bool CanCounterCombatJump() override { return true; }
    void Reset() override;
    void FillRequestedCombatData(CombatHelperData& data, bool withReset) override;
    bool HandleHit(HitData* hit) override;
    void InitBehavior() override;
    bool WillBlockWebGrab() override { return true; }
    bool CheckMustDisarm(unsigned int hits) override;

    void UpdateWeaponPos(float dt);
    void PostUpdateWeaponPos();

    EnemyHumanTree mTree;
    GameObjHandle mhWeapon = kNoGameObjHandle;
    uint32_t muiHandBone = 0;
    uint32_t muiWeaponGripBone = 0;
    uint32_t muiDisarmThreshold = 0;
    uint32_t muiWeaponSecondBone = 0;
    uint32_t muiSecondObjectBone = 0;
    GameObjHandle mhSecondObject = kNoGameObjHandle;
    uint8_t mbTwoHanded = 0;
    uint8_t mbHitsIgnored = 0;
    uint8_t mbWeaponDropped = 0;

private:
    void FindWeapon(const BaseArgs& block);
};

BaseObject* GLInstanciateEnemyHumanHybrid(const BaseArgs* args, uint32_t* first, uint32_t* second);
