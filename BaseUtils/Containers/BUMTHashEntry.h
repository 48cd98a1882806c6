// An entry of a lockable hash table. The entries of one key, value and page
// size share one pool, which grows by N entries at a time;
// GEEngineMgr::StaticInitContainers gives the engine's tables their first page.
#pragma once

#include <cstddef>

#include "BaseUtils/Containers/BUPool.h"

// The links of a bucket's circular list; a bucket's sentinel is a bare link.
struct BUMTHashLink {
    BUMTHashLink* prev;
    BUMTHashLink* next;
};

template <class K, class V, unsigned N>
struct BUMTHashEntry : BUMTHashLink {
    K key;
    V value;

    static BUPool<BUMTHashEntry, 4> sPool;

    // Adds the first page of N entries.
    static void StaticInit() { sPool.StaticInit(BUPoolPageSizes{"BUMTHashEntry", 4, N, N}); }
    static void* operator new(size_t) noexcept { return sPool.Alloc(); }
    static void operator delete(void* entry) { sPool.Free(entry); }
};

template <class K, class V, unsigned N>
BUPool<BUMTHashEntry<K, V, N>, 4> BUMTHashEntry<K, V, N>::sPool{N};
