// Refreshes the AI bank once per update, before the tree runs: the clock,
// the owner's position and axes, and the target's position.
#pragma once

class AIBaseKnowledgeBank;

class AIDefaultSensor {
public:
    void Update(float dt, AIBaseKnowledgeBank& bank);
};
