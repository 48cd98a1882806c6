/*
 * Saves both cone angles before the whole-object assignment overwrites them, then restores them.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegData.h"

void PhysicRobotLegData::Clear()
{
    const float coneA = mfConeA;
    const float coneB = mfConeB;
    *this = PhysicRobotLegData();
    mfConeA = coneA;
    mfConeB = coneB;
}
