/*
 * Answers a few calls of the object framework by passing them on to the engine manager and the CRC
 * helper.
 */
#include "Gamelogic/API/GLAPIStandIn.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GEEngineMgr.h"

float GLAPIStandIn::EngineGetDeltaTime(uint32_t)
{
    // The step is 0 while there is no engine manager.
    return gpEngineMgrPtr ? gpEngineMgrPtr->GetStep() : 0.0f;
}

bool GLAPIStandIn::EngineIsInSingleThreadedState()
{
    return true;
}

uint32_t GLAPIStandIn::StringGenerateCRC(const char* text, uint32_t maxLength)
{
    return BUCRCGenerate(text, maxLength);
}
