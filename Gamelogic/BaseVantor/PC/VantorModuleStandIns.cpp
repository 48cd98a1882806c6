#include "Gamelogic/BaseVantor/PC/VantorModuleStandIns.h"

// VantorGroundMove: stand-in checks, never passing.

bool VantorGroundMove::CheckLand(float)
{
    return false;
}

bool VantorGroundMove::CheckMove(float)
{
    return false;
}

// VantorJump: stand-in checks, never passing.

bool VantorJump::CheckJump(float)
{
    return false;
}

// VantorFall: stand-in checks, never passing.

bool VantorFall::CheckFall(float)
{
    return false;
}

// VantorWebSwing: stand-in checks, never passing.

bool VantorWebSwing::CheckWebSwingFromGround(float)
{
    return false;
}

bool VantorWebSwing::CheckWebSwing(float)
{
    return false;
}

// VantorWebSwingIndoors: stand-in checks, never passing.

bool VantorWebSwingIndoors::CheckWebSwingIndoors(float)
{
    return false;
}

// VantorCrawl: stand-in checks, never passing.

bool VantorCrawl::CheckWalkToWall(float)
{
    return false;
}

bool VantorCrawl::CheckWallStick(float)
{
    return false;
}

bool VantorCrawl::CheckWallToJump(float)
{
    return false;
}

bool VantorCrawl::CheckWallMove(float)
{
    return false;
}

bool VantorCrawl::CheckWallIdle(float)
{
    return false;
}

bool VantorCrawl::CheckWallToWalk(float)
{
    return false;
}

// VantorWallRun: stand-in checks, never passing.

bool VantorWallRun::CheckCrawlToWallRun(float)
{
    return false;
}

bool VantorWallRun::CheckWallRunToCrawl(float)
{
    return false;
}

bool VantorWallRun::CheckWallRunToSwing(float)
{
    return false;
}

// VantorPhoto: stand-in checks, never passing.

bool VantorPhoto::CheckPhoto1st(float)
{
    return false;
}

// VantorPerch: stand-in checks, never passing.

bool VantorPerch::CheckInteraction(float)
{
    return false;
}

// VantorLedgeRun: stand-in checks, never passing.

bool VantorLedgeRun::CheckWalkToLedge(float)
{
    return false;
}

bool VantorLedgeRun::CheckLandOnLedge(float)
{
    return false;
}

bool VantorLedgeRun::CheckLedgeMove(float)
{
    return false;
}

// VantorObstacleAvoidance: stand-in checks, never passing.

bool VantorObstacleAvoidance::CheckAvoid(float)
{
    return false;
}

bool VantorObstacleAvoidance::CheckDrop(float)
{
    return false;
}

// VantorInteraction: stand-in checks, never passing.

bool VantorInteraction::CheckInteraction(float)
{
    return false;
}

// VantorWallIdle: stand-in checks, never passing.

bool VantorWallIdle::CheckWallIdle(float)
{
    return false;
}

// VantorCombat: stand-in checks, never passing.

bool VantorCombat::CheckCombat(float)
{
    return false;
}

bool VantorCombat::CheckDodgeAttack(float)
{
    return false;
}

bool VantorCombat::CheckWebAttack(float)
{
    return false;
}

// VantorWebRushSelector: stand-in checks, never passing.

bool VantorWebRushSelector::AllowWebRush(float)
{
    return false;
}

bool VantorWebRushSelector::AllowWebRushAirborne(float)
{
    return false;
}
