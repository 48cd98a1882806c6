/*
 * Sets up a ranged drone whose behavior comes from the standard human tree, while an empty
 * analysis state is queued on a layer of its own after each reset.
 */
#include "Gamelogic/BaseEnemies/NPC/Drone/DroneStriker.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateDroneStriker(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DroneStriker>(args, first, second);
}

DroneStriker::DroneStriker(const BaseArgs* args) : BaseDrone(args, kStateCount, kLayerCount), mTree(*this)
{
    SetStateFn(kStateAnalyse, static_cast<StepFn>(&DroneStriker::AnalyseUpdate), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void DroneStriker::Reset()
{
    BaseDrone::Reset();
    // Set after the base Reset, so nothing done there can clear it.
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
}

void DroneStriker::PostReset()
{
    BaseDrone::PostReset();
    SetNextState(kStateAnalyse, kLayerAnalyse);
}

void DroneStriker::InitBehavior()
{
    mTree.BuildStandard(*this);
}
