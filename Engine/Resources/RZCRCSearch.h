// The bisection the resources use on their sorted name tables: it stops on
// the first equal entry it meets, then looks at the middle, low and high
// entries in that order.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUCRCTable.h"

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
