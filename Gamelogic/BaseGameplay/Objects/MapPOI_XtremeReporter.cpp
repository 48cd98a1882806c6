/*
 * Puts a time limit on the click sequence: entering idle clears the clock, and active updates
 * advance it until the limit is passed and STATE_LOSE is requested.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI_XtremeReporter.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMapPOI_XtremeReporter(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MapPOI_XtremeReporter>(args, first, second);
}

MapPOI_XtremeReporter::MapPOI_XtremeReporter(const BaseArgs* args) : MapPOI_ClickSequence(args) {}

void MapPOI_XtremeReporter::EnterIdle(uint32_t previous)
{
    MapPOI_ClickSequence::EnterIdle(previous);
    mfElapsed = 0.0f;
}

void MapPOI_XtremeReporter::UpdateActive(float dt)
{
    MapPOI_ClickSequence::UpdateActive(dt);
    mfElapsed += dt;
    // Without arguments the limit is 0, so the first update with a positive dt loses.
    const float limit = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgTimeLimit, 0.0f) : 0.0f;
    if (mfElapsed > limit)
        SetNextState(STATE_LOSE, BaseObject::kExecutingSlot);
}
