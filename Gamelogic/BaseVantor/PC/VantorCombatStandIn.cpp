// Stand-ins for the combat module's behaviour that has not landed yet:
// move start and playback, the entry checks, the collision windows, hit
// effects and the body settings of a move, dodges, web grab, web-rush
// engagements, environment detection, web ropes and civilian interaction.
// Checks answer false (the transition checks as told, counting their
// calls), queries answer none, operations do nothing beyond keeping what
// the tests of the module need to see.
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"

void VantorCombat::EnterStandIn(uint32_t) {}

void VantorCombat::UpdateStandIn(float) {}

void VantorCombat::ExitStandIn(uint32_t) {}

bool VantorCombat::Passed()
{
    ++muiCheckCalls;
    if (mbCheckResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbCheckResult;
}

bool VantorCombat::CheckCombat(float)
{
    return Passed();
}

bool VantorCombat::CheckDodgeAttack(float)
{
    return Passed();
}

bool VantorCombat::CheckWebAttack(float)
{
    return Passed();
}

bool VantorCombat::CheckSingleTargetAttack()
{
    return false;
}

bool VantorCombat::CheckDodgeAttackGeneric()
{
    return false;
}

bool VantorCombat::CheckSignatureHitAttack()
{
    return false;
}

bool VantorCombat::CheckStandAloneAttack()
{
    return false;
}

bool VantorCombat::CheckWebAttackGeneric()
{
    return false;
}

bool VantorCombat::CheckWebRushEngagementFollowUp()
{
    return false;
}

void VantorCombat::FireActionList(CombatActionList_e list)
{
    if (!mFiredActionLists.IsFull())
        mFiredActionLists.PushBack(list);
}

bool VantorCombat::CheckIsWallTooCloseToTarget() const
{
    return false;
}

bool VantorCombat::CheckIsWallTooClose(uint32_t) const
{
    return false;
}

bool VantorCombat::HandleMultipleRayCastHitEnv(void*)
{
    return false;
}

void VantorCombat::HandleCollateralDamage(void*) {}

bool VantorCombat::CheckWebRushEngagement()
{
    return false;
}

void VantorCombat::SetupCombatModule(uint32_t, bool) {}

uint32_t VantorCombat::HandleSetNextMove(void*)
{
    return 0;
}

void VantorCombat::PostHandleCivilianInteraction() {}

void VantorCombat::HandleWebRushAborted() {}

uint32_t VantorCombat::HandlePhysicPrimCol(void*)
{
    return 0;
}

void VantorCombat::RemoveCombatChild() {}

void VantorCombat::SpawnHangingWebRope(void*) {}

void VantorCombat::SpawnHitFXOnContact(const BXVector3&, uint32_t) {}

uint8_t VantorCombat::DetectValidEnvironnementData(GameObjHandle, const BXMatrix4&, const BXMatrix4&)
{
    return CombatHelperData::kNoEnvironment;
}

bool VantorCombat::MayChainSignature() const
{
    return false;
}

GameObjHandle VantorCombat::GetWebShotTarget() const
{
    return kNoGameObjHandle;
}

GameObjHandle VantorCombat::GetDodgeMiniBoss() const
{
    return kNoGameObjHandle;
}
