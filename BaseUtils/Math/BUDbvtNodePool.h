// The shared pool of bounding-volume tree nodes: every BUDbvtNode<T>, for
// any T, is allocated here. Pages come from the caller's current heap.
#pragma once

#include <cstddef>

template <class T, unsigned N, bool kPagesOnMainHeap>
class BUPool;
template <class T>
class BUDbvtNode;

class BUDbvtNodePool {
public:
    // Called once by the engine's initialisation: first page of 64 nodes.
    static void StaticInit();

    // One node, or null when memory runs out. The size is always a node's.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* node) noexcept;

    // Nodes of every T share one layout; the void form sizes the slots.
    static BUPool<BUDbvtNode<void>, 16, false> sPool;
};
