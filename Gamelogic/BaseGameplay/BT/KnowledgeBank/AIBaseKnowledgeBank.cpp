/*
 * Keeps the AI clock and the current target, which is taken from the front of the target manager's
 * list.
 */
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"

namespace {

GameObjHandle FirstTarget()
{
    const auto& targets = MultiTargetManager::mTargets;
    return targets.IsEmpty() ? kNoGameObjHandle : targets[0].mhObject;
}

} // namespace

AIBaseKnowledgeBank::AIBaseKnowledgeBank() : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_AIBASE), mhTarget(FirstTarget())
{}

void AIBaseKnowledgeBank::Reset()
{
    mfClock = 0.0f;
    // The list is read again, so the target may differ from the one picked at construction.
    mhTarget = FirstTarget();
}

uint8_t AIBaseKnowledgeBank::GetTargetCentralBone() const
{
    TargetInfo info;
    MultiTargetManager::GetTargetInfo(mhTarget, info);
    return info.muiCentralBone;
}
