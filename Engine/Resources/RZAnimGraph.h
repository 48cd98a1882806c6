// An animation graph (type 26): 16-byte records found by their first word
// through a hash table. Records, hash nodes and the table share one block.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZAnimGraph : public RZResource {
    BU_DECLARE_POOL(RZAnimGraph, 16)

public:
    static constexpr unsigned int kRecordFileSize = 16;
    static constexpr unsigned int kRecordWords = 4;

    struct Record {
        // Word 0 is the key.
        uint32_t mauiWords[kRecordWords];
    };

    explicit RZAnimGraph(unsigned int nameCRC) : RZResource(CM_RESOURCE_ANIM_GRAPH, nameCRC, false) {}
    ~RZAnimGraph() override { Unload(); }

    // u32 count, then the records; a count the payload does not hold, or a
    // short read, leaves the graph empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    // The last record entered with that key, null when none.
    const Record* Find(uint32_t key) const;

    uint32_t GetCount() const { return muiCount; }
    const Record* GetRecords() const { return mpRecords; }
    uint32_t GetBucketCount() const { return mTable.muiBucketCount; }
    // The first prime of the bucket list not below count; the largest for more.
    static uint32_t BucketCountFor(uint32_t count);

private:
    struct Node {
        const Record* mpRecord;
        Node* mpNext;
    };

    struct Table {
        Node** mapBuckets = nullptr;
        uint32_t muiBucketCount = 0;
        uint32_t muiEntryCount = 0;
        uint8_t mucOwned = 0;
    };

    bool Allocate(uint32_t count);
    void IndexRecords();

    uint32_t muiCount = 0;
    Record* mpRecords = nullptr;
    Node* mpNodes = nullptr;
    uint8_t* mpBlock = nullptr;
    Table mTable;
};
