#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceDamage.h"

void DamageSurfaceDamage::FillFrom(const ParamDescBlocks::DamageSurfaceDamageArgs* args)
{
    if (args == nullptr)
        return;
    mfTickInterval = args->ReadField<float>(kTickIntervalOffset, mfTickInterval);
    muiCode = args->ReadField<uint32_t>(kHitCodeOffset, muiCode);
    // Raised to the minimum; a value that is not a number counts as below it.
    const float leaveDelay = args->ReadField<float>(kLeaveDelayOffset, mfLeaveDelay);
    mfLeaveDelay = leaveDelay >= kfMinLeaveDelay ? leaveDelay : kfMinLeaveDelay;
    mDamage.FillFrom(*args);
}
