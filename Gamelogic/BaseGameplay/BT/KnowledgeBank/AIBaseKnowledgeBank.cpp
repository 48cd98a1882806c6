#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

#include "Gamelogic/BaseGameplay/Manager/MultiTargetManagerStandIn.h"

AIBaseKnowledgeBank::AIBaseKnowledgeBank()
    : BaseKnowledgeBank(Enums::KNOWLEDGEBANKTYPE_AIBASE), mhTarget(MultiTargetManagerStandIn::GetFirstTarget())
{}

void AIBaseKnowledgeBank::Reset()
{
    mfClock = 0.0f;
    mhTarget = MultiTargetManagerStandIn::GetFirstTarget();
}

uint8_t AIBaseKnowledgeBank::GetTargetCentralBone() const
{
    TargetInfo info;
    MultiTargetManagerStandIn::GetTargetInfo(mhTarget, info);
    return info.muiCentralBone;
}
