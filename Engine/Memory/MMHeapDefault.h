// A heap of the manager's table (0, 2, 3, 4).
#pragma once

#include "Engine/Memory/MMHeapDebug.h"
#include "Engine/Memory/MMNode.h"

class MMHeapDefault : public MMHeapDebug<MMNode> {
public:
    explicit MMHeapDefault(MemoryHeaps_e id) : MMHeapDebug<MMNode>(id) {}
};
