/*
 * Keeps open nodes in an array where the children of slot i sit at 2i + 1 and 2i + 2. Slots are
 * written through Place, which keeps heapIndex in step, so Improve finds a node without a search.
 * The order holds only if f stays fixed while a node is in the heap, or goes down and Improve
 * follows at once.
 */
#include "Gamelogic/Common/Helper/ShortWayHeap.h"

#include "BaseUtils/Debug/BUAssert.h"

void ShortWayHeap::Place(localNode* node, unsigned int index)
{
    mppEntries[index] = node;
    node->heapIndex = static_cast<int32_t>(index);
}

// Only unmarks the node; the caller has to shrink the count or refill the slot.
void ShortWayHeap::Remove(localNode* node)
{
    node->open = 0;
    node->heapIndex = -1;
}

localNode* ShortWayHeap::Pop()
{
    if (muiCount == 0)
        return nullptr;
    localNode* root = mppEntries[0];
    --muiCount;
    if (muiCount != 0) {
        Place(mppEntries[muiCount], 0);
        SiftDown(0);
    }
    Remove(root);
    return root;
}

bool ShortWayHeap::Push(localNode* node)
{
    BU_ASSERT(node->heapIndex < 0, "node already in the open heap");
    if (muiCount >= muiCapacity) {
        // The last entry is a leaf but not always the worst: in a full heap of f 1, 5, 2 a node
        // with 3 is refused although 5 stays. On a tie the new node replaces it.
        localNode* last = mppEntries[muiCount - 1];
        if (last->f < node->f) {
            Remove(node);
            return false;
        }
        // Dropping a leaf keeps the heap order.
        --muiCount;
        Remove(last);
    }
    node->open = 1;
    Place(node, muiCount);
    ++muiCount;
    SiftUp(muiCount - 1);
    return true;
}

void ShortWayHeap::Improve(localNode* node)
{
    BU_ASSERT(node->heapIndex >= 0 && static_cast<unsigned int>(node->heapIndex) < muiCount &&
                  mppEntries[node->heapIndex] == node,
              "improved node not in the open heap");
    SiftUp(static_cast<unsigned int>(node->heapIndex));
}

void ShortWayHeap::SiftUp(unsigned int index)
{
    localNode* moving = mppEntries[index];
    while (index > 0) {
        const unsigned int parent = (index - 1) / 2;
        if (mppEntries[parent]->f <= moving->f)
            break;
        Place(mppEntries[parent], index);
        index = parent;
    }
    Place(moving, index);
}

void ShortWayHeap::SiftDown(unsigned int index)
{
    localNode* moving = mppEntries[index];
    for (;;) {
        unsigned int child = 2 * index + 1;
        if (child >= muiCount)
            break;
        // The smaller child has to rise, or it would end up below a larger sibling.
        if (child + 1 < muiCount && mppEntries[child + 1]->f < mppEntries[child]->f)
            ++child;
        if (moving->f <= mppEntries[child]->f)
            break;
        Place(mppEntries[child], index);
        index = child;
    }
    Place(moving, index);
}

bool ShortWayHeap::IsValid() const
{
    for (unsigned int i = 0; i < muiCount; ++i) {
        const localNode* node = mppEntries[i];
        if (node->heapIndex != static_cast<int32_t>(i) || !node->open)
            return false;
        if (i > 0 && mppEntries[(i - 1) / 2]->f > node->f)
            return false;
    }
    return true;
}
