/*
 * Answers the photo check with a preset result, counts every call and queues itself on a pass.
 */
#include "Gamelogic/BaseVantor/PC/VantorModuleStandIns.h"

#include "Gamelogic/BaseVantor/PC/Vantor.h"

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
