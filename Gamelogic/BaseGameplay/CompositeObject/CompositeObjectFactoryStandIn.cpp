/*
 * Keeps two global factory slots and resolves a block-type id to a row, trying the slots in order;
 * factories are held as raw pointers, so each must be unregistered before it is destroyed.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactoryStandIn.h"

const CompositeObjectFactoryStandIn::Row* CompositeObjectFactoryStandIn::FindRow(uint32_t blockTypeId) const
{
    for (uint32_t i = 0; i < muiRowCount; ++i) {
        // When two rows share an id, the earlier one wins.
        if (mpRows[i].muiBlockTypeId == blockTypeId)
            return &mpRows[i];
    }
    return nullptr;
}

void CompositeObjectFactoryStandIn::RegisterFactory(uint32_t slot, CompositeObjectFactoryStandIn* factory)
{
    if (slot >= kSlotCount)
        return;
    // Overwrites whatever the slot held, so the latest registration counts.
    smapFactories[slot] = factory;
}

void CompositeObjectFactoryStandIn::UnregisterFactory(uint32_t slot, const CompositeObjectFactoryStandIn* factory)
{
    // A factory that was replaced in its slot cannot remove its successor.
    if (slot >= kSlotCount || smapFactories[slot] != factory)
        return;
    smapFactories[slot] = nullptr;
}

CompositeObjectFactoryStandIn* CompositeObjectFactoryStandIn::GetFactory(uint32_t slot)
{
    return slot < kSlotCount ? smapFactories[slot] : nullptr;
}

const CompositeObjectFactoryStandIn::Row* CompositeObjectFactoryStandIn::Find(uint32_t blockTypeId)
{
    for (const CompositeObjectFactoryStandIn* factory : smapFactories) {
        if (factory == nullptr)
            continue;
        if (const Row* row = factory->FindRow(blockTypeId))
            return row;
    }
    return nullptr;
}
