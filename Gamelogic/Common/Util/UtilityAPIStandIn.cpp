/*
 * Answers logic-input questions from the test's manager when one is set, else from the engine's,
 * and records level requests instead of carrying them out. With neither manager, inputs read as 0
 * and not pressed.
 */
#include "Gamelogic/Common/Util/UtilityAPIStandIn.h"

#include "Engine/Input/INInputMgr.h"

const INInputMgrBase* UtilityAPIStandIn::Input()
{
    return spInputForTest != nullptr ? spInputForTest : gpInputMgrPtr;
}

float UtilityAPIStandIn::InputGetInput(uint32_t input, uint32_t mask)
{
    const INInputMgrBase* manager = Input();
    return manager != nullptr ? manager->GetLogicInput(input, mask) : 0.0f;
}

bool UtilityAPIStandIn::InputIsInputDown(uint32_t input, uint32_t mask)
{
    const INInputMgrBase* manager = Input();
    return manager != nullptr && manager->IsLogicInputPressed(input, mask);
}

void UtilityAPIStandIn::ActivateLevelAtCheckpoint(const LevelRequest& request)
{
    // Only the latest request is kept while the count goes on, so after two requests the first
    // one's data is gone.
    sLastLevelRequest = request;
    ++suiLevelRequests;
}

void UtilityAPIStandIn::ResetForTest()
{
    suiLevelRequests = 0;
    sLastLevelRequest = {};
    spInputForTest = nullptr;
}
