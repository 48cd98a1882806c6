// The ranged human enemy: a ranged attacker (flag 0x800) that idles when
// its tree finds nothing else to do, and a priority web-shot target while
// it attacks the hero.
#pragma once

#include "Gamelogic/BaseEnemies/AI/Behavior/IdleBehavior.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyIdle.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"

class EnemyHumanRange : public EnemyHuman {
public:
    static constexpr unsigned int kLayerCount = 3;
    static constexpr uint32_t kMsgWebShotPriority = 0x624EA0AC;
    static constexpr uint32_t kWebShotPriority = 5;

    explicit EnemyHumanRange(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Reset() override;
    void InitBehavior() override;
    bool InitParams() override;
    bool ModuleNeedsDetection(BaseModule* module) override;

    EnemyHumanTree mTree;
    BaseEnemyIdle mIdle;
    IdleBehavior mIdleNode{&mIdle};
};

BaseObject* GLInstanciateEnemyHumanRange(const BaseArgs* args, uint32_t* first, uint32_t* second);
