// Composite-object factories: a factory is a table of rows binding module
// parameter blocks to module classes. Two global slots hold the gameplay
// factory (0) and the hero's (1); a composite object asks them, slot 0
// first, to build one module for each of its module blocks, at most five.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"

struct CompositeObjectModuleData;

enum CompositeObjectFactoryID_e : uint32_t {
    COMPOSITEOBJECTFACTORY_GAMEPLAY = 0,
    COMPOSITEOBJECTFACTORY_HERO = 1,
    COMPOSITEOBJECTFACTORY_COUNT = 2,
};

class CompositeObjectFactory {
public:
    // Modules and the pathfinding block start at offsets of this alignment.
    static constexpr uint32_t kModuleAlignment = alignof(std::max_align_t);
    static constexpr unsigned short kBufferTag = 1;

    CompositeObjectFactory(const CompositeObjectModuleInfo* rows, uint32_t rowCount)
        : mpRows(rows), muiRowCount(rowCount)
    {}
    CompositeObjectFactory(const CompositeObjectFactory&) = delete;
    CompositeObjectFactory& operator=(const CompositeObjectFactory&) = delete;

    // The first row, in row order, for the block type; rows whose module
    // class has no build function yet are passed over. Null when none.
    const CompositeObjectModuleInfo* FindRow(uint32_t blockTypeId) const;
    uint32_t GetRowCount() const { return muiRowCount; }
    const CompositeObjectModuleInfo& GetRow(uint32_t index) const;

    // The first registration of a slot wins; a slot past the table or a
    // null factory is refused.
    static void RegisterFactory(CompositeObjectFactoryID_e id, const CompositeObjectFactory* factory);
    // Empties the slot only while it holds that factory.
    static void UnregisterFactory(CompositeObjectFactoryID_e id, const CompositeObjectFactory* factory);
    static const CompositeObjectFactory* GetFactory(CompositeObjectFactoryID_e id);

    // Builds the modules of the owner's module blocks into data, in block
    // order, and adds their saved bytes to its total.
    static void Construct(GameObjHandle owner, CompositeObjectModuleData& data);

    // Bytes of the pathfinding block: the module and its avoidance agent.
    static uint32_t PathfindingBlockSize();
    static uint32_t AlignModuleSize(uint32_t size) { return (size + kModuleAlignment - 1) & ~(kModuleAlignment - 1); }

private:
    // The row of the first slot, slot 0 first, that knows the block type.
    static const CompositeObjectModuleInfo* Find(uint32_t blockTypeId);

    const CompositeObjectModuleInfo* mpRows;
    uint32_t muiRowCount;

    static inline const CompositeObjectFactory* globalFactories[COMPOSITEOBJECTFACTORY_COUNT] = {};
};
