// The sentinels placed by the levels. Alpha and beta share their code and
// differ only in their class names and the data the levels give them: the
// ranged main tree, ending in the sentinel's own idle loop.
#pragma once

#include "Gamelogic/BaseEnemies/AI/Behavior/IdleBehavior.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyIdle.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanTree.h"
#include "Gamelogic/BaseEnemies/NPC/Sentinel/BaseSentinel.h"

class SentinelAlpha : public BaseSentinel {
public:
    explicit SentinelAlpha(const BaseArgs* args);

    void Init() override;
    void Reset() override;
    void InitBehavior() override;
    bool ModuleNeedsDetection(BaseModule* module) override;

    EnemyHumanTree mTree;
    BaseEnemyIdle mIdle;
    IdleBehavior mIdleNode{&mIdle};
};

class SentinelBeta : public SentinelAlpha {
public:
    explicit SentinelBeta(const BaseArgs* args) : SentinelAlpha(args) {}
};

BaseObject* GLInstanciateSentinelAlpha(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateSentinelBeta(const BaseArgs* args, uint32_t* first, uint32_t* second);
