/*
 * Turns the parameter blocks of a game object into modules that lie side by side in one
 * allocation. Factories enter their row tables in a global slot array, and lookups walk it in slot
 * order, so the lower slot wins when two factories know the same block type. Construct goes over
 * the blocks once to add up sizes and a second time to build. Block order decides module order.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"

#include <new>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleData.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Keeps what the first pass found, so the second builds exactly the modules that were measured.
struct PendingModule {
    CompositeObjectCreateFn mCreate;
    const BaseArgs* mpArgs;
};

// The argument record of the owner's block at index; null without one.
const BaseArgs* BlockArgs(GameObjHandle owner, uint32_t index)
{
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(owner, nullptr, index));
    return block != nullptr ? block->GetData() : nullptr;
}

// Works for alignments that are a power of two. With 16, address 0x1003 moves up to 0x1010, and
// 0x1010 stays as it is.
uint8_t* AlignUp(uint8_t* at)
{
    const uintptr_t mask = CompositeObjectFactory::kModuleAlignment - 1;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + mask) & ~mask);
}

} // namespace

const CompositeObjectModuleInfo* CompositeObjectFactory::FindRow(uint32_t blockTypeId) const
{
    for (uint32_t i = 0; i < muiRowCount; ++i) {
        // A row without a build function counts as no match, so the search can still find a later
        // row or another factory.
        if (mpRows[i].muiBlockTypeId == blockTypeId && mpRows[i].mCreate != nullptr)
            return &mpRows[i];
    }
    return nullptr;
}

const CompositeObjectModuleInfo& CompositeObjectFactory::GetRow(uint32_t index) const
{
    BU_ASSERT(index < muiRowCount, "factory row out of range");
    return mpRows[index];
}

void CompositeObjectFactory::RegisterFactory(CompositeObjectFactoryID_e id, const CompositeObjectFactory* factory)
{
    // The first factory keeps the slot, and a later one is turned away silently.
    if (id >= COMPOSITEOBJECTFACTORY_COUNT || factory == nullptr || globalFactories[id] != nullptr)
        return;
    globalFactories[id] = factory;
}

void CompositeObjectFactory::UnregisterFactory(CompositeObjectFactoryID_e id, const CompositeObjectFactory* factory)
{
    // Only the factory that holds the slot can empty it, so one that was turned away can't remove
    // the holder.
    if (id >= COMPOSITEOBJECTFACTORY_COUNT || globalFactories[id] != factory)
        return;
    globalFactories[id] = nullptr;
}

const CompositeObjectFactory* CompositeObjectFactory::GetFactory(CompositeObjectFactoryID_e id)
{
    return id < COMPOSITEOBJECTFACTORY_COUNT ? globalFactories[id] : nullptr;
}

const CompositeObjectModuleInfo* CompositeObjectFactory::Find(uint32_t blockTypeId)
{
    for (const CompositeObjectFactory* factory : globalFactories) {
        if (factory == nullptr)
            continue;
        if (const CompositeObjectModuleInfo* row = factory->FindRow(blockTypeId))
            return row;
    }
    return nullptr;
}

uint32_t CompositeObjectFactory::PathfindingBlockSize()
{
    // Has to agree with the placement at the end of Construct, which puts the second object one
    // aligned size behind the first.
    return AlignModuleSize(sizeof(PathfindingModule)) + AlignModuleSize(sizeof(VelocityObstacleAvoidance));
}

void CompositeObjectFactory::Construct(GameObjHandle owner, CompositeObjectModuleData& data)
{
    BU_ASSERT(data.muiCount == 0 && data.mpBuffer == nullptr, "modules are built once");
    PendingModule pending[CompositeObjectModuleData::kCapacity];
    uint32_t pendingCount = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t saved = 0;
    const uint32_t blockCount = GLAPIGameObj::GetParamBlockCount(owner, nullptr);
    // Blocks without a matching row take up no capacity. Once the capacity is reached, the
    // remaining blocks are ignored.
    for (uint32_t i = 0; i < blockCount && pendingCount < CompositeObjectModuleData::kCapacity; ++i) {
        const BaseArgs* args = BlockArgs(owner, i);
        if (args == nullptr)
            continue;
        const CompositeObjectModuleInfo* row = Find(args->muiTypeId);
        if (row == nullptr)
            continue;
        // With a null address the build function reports only its size. It must report the same
        // size when it builds, or the modules would outgrow the buffer.
        size += AlignModuleSize(row->mCreate(nullptr, args));
        flags |= row->muiFlags;
        saved += row->muiSavedBytes;
        pending[pendingCount++] = {row->mCreate, args};
    }
    const bool pathfinding = (flags & CompositeObjectModuleInfo::kFlagPathfinding) != 0;
    if (pathfinding)
        size += PathfindingBlockSize();
    if (size == 0)
        return;

    // Room to align the first module, whatever alignment the block has.
    const uint32_t bufferSize = size + kModuleAlignment - 1;
    auto* buffer = static_cast<uint8_t*>(AllocUtil::MemAlloc(bufferSize, kBufferTag, MEMALLOCTYPE_OBJECT));
    // The data stays empty after a failed allocation, so the object lives on without modules.
    if (buffer == nullptr)
        return;
    data.mpBuffer = buffer;
    data.muiBufferSize = bufferSize;
    // The unaligned start stays in mpBuffer, because that is the address to free.
    uint8_t* position = AlignUp(buffer);
    for (uint32_t i = 0; i < pendingCount; ++i) {
        const uint32_t built = pending[i].mCreate(position, pending[i].mpArgs);
        // The pointer is taken from the module's own address, so the base class must sit at the
        // very start of each module.
        data.mapModules[data.muiCount++] = std::launder(reinterpret_cast<CompositeObjectBaseModule*>(position));
        position += AlignModuleSize(built);
    }
    if (pathfinding) {
        data.mpPathfinding = new (position) PathfindingModule;
        data.mpAvoidance = new (position + AlignModuleSize(sizeof(PathfindingModule))) VelocityObstacleAvoidance;
    }
    // Added after the build, so a failed allocation claims no saved bytes for modules that don't
    // exist.
    data.muiSavedBytes += saved;
}
