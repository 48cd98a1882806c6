#pragma once

#include "Gamelogic/Main/Util/ListNode.h"

// The nodes a list takes its entries from, chained in array order while free.
template <class T>
class ListNodePool {
public:
    ListNodePool(ListNode<T>* nodes, unsigned int count) : mpNodes(nodes), mpFreeHead(nullptr), muiNodeCount(count)
    {
        for (unsigned int i = count; i > 0; --i)
            Free(&nodes[i - 1]);
    }

    ListNodePool(const ListNodePool&) = delete;
    ListNodePool& operator=(const ListNodePool&) = delete;

    unsigned int GetNodeCount() const { return muiNodeCount; }

    // Null when every node is in use.
    ListNode<T>* Alloc()
    {
        ListLink* node = mpFreeHead;
        if (node == nullptr)
            return nullptr;
        mpFreeHead = node->mpPrev;
        return static_cast<ListNode<T>*>(node);
    }

    void Free(ListLink* node)
    {
        node->mpPrev = mpFreeHead;
        mpFreeHead = node;
    }

private:
    ListNode<T>* mpNodes;
    ListLink* mpFreeHead;
    unsigned int muiNodeCount;
};
