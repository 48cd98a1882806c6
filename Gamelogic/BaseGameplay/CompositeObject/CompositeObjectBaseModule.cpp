/*
 * Passes the state and layer counts to the module base and adds nothing else.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

CompositeObjectBaseModule::CompositeObjectBaseModule(uint32_t stateCount, uint32_t layerCount)
    : BaseModule(stateCount, layerCount)
{}

CompositeObjectBaseModule::~CompositeObjectBaseModule() = default;
