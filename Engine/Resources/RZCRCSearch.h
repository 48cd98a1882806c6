// The bisection the resources use on their sorted name tables: it stops on
// the first equal entry it meets, then looks at the middle, low and high
// entries in that order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "Engine/Resources/RZChunkData.h"

using RZNameEntry = BUCRCTable<unsigned int, 4294967295u>::entry;
// An entry on file: u32 name hash, u32 value.
constexpr unsigned int kRZNameEntryFileSize = 8;

// Position of crc among count entries sorted by hash (unsigned), or -1.
inline int64_t RZFindCRCPosition(const RZNameEntry* entries, unsigned int count, unsigned int crc)
{
    if (entries == nullptr || count == 0)
        return -1;
    unsigned int low = 0;
    unsigned int high = count - 1;
    unsigned int middle = 0;
    while (high > low + 1) {
        middle = (low + high) / 2;
        if (entries[middle].hash > crc)
            high = middle;
        else if (entries[middle].hash < crc)
            low = middle;
        else
            break;
    }
    for (const unsigned int at : {middle, low, high}) {
        if (entries[at].hash == crc)
            return at;
    }
    return -1;
}

// Reads count entries {u32 hash, u32 value} into table (which owns them),
// sorted by hash when asked. False for entries past the chunk, a count past
// the table's u16, a value not below count, or no memory.
inline bool RZReadNameTable(LDChunk& chunk, BUStream& stream, uint32_t count, bool sort,
                            BUCRCTable<unsigned int, 4294967295u>& table)
{
    if (count > kRZMaxCount16 || !RZFits(chunk, stream, count, kRZNameEntryFileSize))
        return false;
    auto* entries = count != 0 ? new (std::nothrow) RZNameEntry[count] : nullptr;
    if (count != 0 && entries == nullptr)
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        entries[i].hash = stream.ReadInt32();
        entries[i].value = stream.ReadInt32();
        ok = ok && entries[i].value < count;
    }
    if (sort)
        std::sort(entries, entries + count, [](const RZNameEntry& a, const RZNameEntry& b) { return a.hash < b.hash; });
    table.Set(entries, static_cast<uint16_t>(count), true);
    return ok;
}
