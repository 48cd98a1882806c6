#pragma once

#include "Gamelogic/Common/Helper/localNode.h"

// The open set of a short-way search: a binary min-heap on f over a caller's
// array of node pointers. Every node knows its place in the heap (-1 when
// out of it), and a node is marked open exactly while it is in the heap.
class ShortWayHeap {
public:
    ShortWayHeap(localNode** entries, unsigned int capacity) : mppEntries(entries), muiCapacity(capacity) {}
    ShortWayHeap(const ShortWayHeap&) = delete;
    ShortWayHeap& operator=(const ShortWayHeap&) = delete;

    unsigned int GetCount() const { return muiCount; }
    bool IsEmpty() const { return muiCount == 0; }

    // Takes the node of the smallest f out of the heap.
    localNode* Pop();
    // Puts a node not in the heap in. A full heap first drops its last entry,
    // or refuses the node when that entry has a smaller f; false when refused.
    bool Push(localNode* node);
    // Moves a node whose f went down to its new place.
    void Improve(localNode* node);

    // True when every parent's f is at most its children's and every node's
    // index names its slot.
    bool IsValid() const;

private:
    void Place(localNode* node, unsigned int index);
    void Remove(localNode* node);
    void SiftUp(unsigned int index);
    void SiftDown(unsigned int index);

    localNode** mppEntries;
    unsigned int muiCapacity;
    unsigned int muiCount = 0;
};
