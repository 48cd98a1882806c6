// Record of a relocatable block's copy, given to its owner. The last field
// comes preset to the owner's tag; whatever it holds afterwards is the
// number of heap updates to wait before the move goes on.
#pragma once

#include <cstdint>

struct MMDefragDataMoved {
    unsigned char* mpDst = nullptr;
    const unsigned char* mpSrc = nullptr;
    uint32_t muiSize = 0;
    uint32_t muiWait = 0;
};
