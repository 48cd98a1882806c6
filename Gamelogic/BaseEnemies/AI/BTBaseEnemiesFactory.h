// Builds the enemies' combat trees: the attack and block/counter leaves by
// the type id of their data node, every other node by the gameplay factory.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"

class BTBaseEnemiesFactory : public BTBaseGameplayFactory {
public:
    uint32_t CreateNode(const ParamTreeNode* node, BTBaseNode* at) override;
};
