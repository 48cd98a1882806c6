#include "Gamelogic/BaseVantor/PC/VantorModuleStandIns.h"

#include "Gamelogic/BaseVantor/PC/Vantor.h"

// VantorWallRun: stand-in checks.

bool VantorWallRun::Passed()
{
    ++muiCheckCalls;
    if (mbCheckResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbCheckResult;
}

bool VantorWallRun::CheckCrawlToWallRun(float)
{
    return Passed();
}

bool VantorWallRun::CheckWallRunToCrawl(float)
{
    return Passed();
}

bool VantorWallRun::CheckWallRunToSwing(float)
{
    return Passed();
}

// VantorPhoto: stand-in checks.

bool VantorPhoto::Passed()
{
    ++muiCheckCalls;
    if (mbCheckResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbCheckResult;
}

bool VantorPhoto::CheckPhoto1st(float)
{
    return Passed();
}

// VantorPerch: stand-in checks.

bool VantorPerch::Passed()
{
    ++muiCheckCalls;
    if (mbCheckResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbCheckResult;
}

bool VantorPerch::CheckInteraction(float)
{
    return Passed();
}

// VantorLedgeRun: stand-in checks.

bool VantorLedgeRun::Passed()
{
    ++muiCheckCalls;
    if (mbCheckResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbCheckResult;
}

bool VantorLedgeRun::CheckWalkToLedge(float)
{
    return Passed();
}

bool VantorLedgeRun::CheckLandOnLedge(float)
{
    return Passed();
}

bool VantorLedgeRun::CheckLedgeMove(float)
{
    return Passed();
}

bool VantorLedgeRun::CheckVaultOverToLedge(float)
{
    ++muiVaultChecks;
    if (mbVaultResult && GetVantor() != nullptr)
        GetVantor()->SafeSetNextMainModule(this);
    return mbVaultResult;
}

