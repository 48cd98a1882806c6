// Reads the suit table, the parameter block that pairs each suit's id (the
// value kept in the player data and the save) with the name hash of its
// resource: an array in the block's first field of records {u32 suit id at
// 12, u32 resource hash at 16}. Only words inside the block are read.
#pragma once

#include <cstdint>

class SuitTable {
public:
    static constexpr uint32_t kBlockName = 0x0C7F27B9;
    static constexpr uint32_t kNoResource = 0xFFFFFFFF;
    static constexpr uint32_t kNoSuitId = 0;

    // The id of the record naming the resource, else the first record's;
    // kNoSuitId without a table or records.
    static uint32_t FindSuitId(uint32_t resource);
    // The resource of the first record with the id, else the first
    // record's; kNoResource without a table or records.
    static uint32_t FindResource(uint32_t suitId);
};
