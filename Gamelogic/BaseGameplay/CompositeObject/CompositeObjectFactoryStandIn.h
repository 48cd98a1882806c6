// Stand-in: the composite-object factory registry, until composite objects
// land. A factory is a table of module rows; the registry keeps one factory
// per slot and finds the row for an argument block by its block-type id,
// searching slot 0 first.
#pragma once

#include <cstdint>

struct BaseArgs;

class CompositeObjectFactoryStandIn {
public:
    // Builds the module in place (null place: only its size); 0 when the
    // block is not the row's.
    using CreateFn = uint32_t (*)(uint8_t* place, const BaseArgs* args);

    struct Row {
        uint32_t muiBlockTypeId;
        CreateFn mCreate;
        uint16_t muiSavedBytes;
        uint16_t muiFlags;
    };

    static constexpr uint32_t kSlotCount = 2;

    CompositeObjectFactoryStandIn(const Row* rows, uint32_t rowCount) : mpRows(rows), muiRowCount(rowCount) {}
    CompositeObjectFactoryStandIn(const CompositeObjectFactoryStandIn&) = delete;
    CompositeObjectFactoryStandIn& operator=(const CompositeObjectFactoryStandIn&) = delete;

    const Row* FindRow(uint32_t blockTypeId) const;
    uint32_t GetRowCount() const { return muiRowCount; }
    const Row& GetRow(uint32_t index) const { return mpRows[index]; }

    // A slot past the table is refused.
    static void RegisterFactory(uint32_t slot, CompositeObjectFactoryStandIn* factory);
    // Empties the slot only while it holds that factory.
    static void UnregisterFactory(uint32_t slot, const CompositeObjectFactoryStandIn* factory);
    static CompositeObjectFactoryStandIn* GetFactory(uint32_t slot);
    // The row of the first registered factory, slot 0 first, that knows the
    // block-type id; null when none does.
    static const Row* Find(uint32_t blockTypeId);

private:
    const Row* mpRows;
    uint32_t muiRowCount;

    static inline CompositeObjectFactoryStandIn* smapFactories[kSlotCount] = {};
};
