/*
 * Keeps waiting actions in ascending key order on one linked list and their spare nodes on
 * another, so erased nodes serve later insertions. Init threads the whole block onto the free
 * list, Insert takes a node through NewNode and walks to its place, and Erase unlinks a node and
 * pushes it back. Term frees only what is on the free list, so the caller must have erased the
 * waiting nodes before.
 */
#include "SoundEngine/SeAudiolib/CSePendingMultimap.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SERESULT CSePendingMultimap::Init()
{
    m_pBlock = static_cast<Node*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, kPreallocatedNodes * sizeof(Node)));
    if (!m_pBlock)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < kPreallocatedNodes; ++i) {
        m_pBlock[i].pNextItem = m_pFree;
        m_pFree = &m_pBlock[i];
    }
    return SE_Success;
}

void CSePendingMultimap::Term()
{
    BU_ASSERT(m_pFirst == nullptr, "waiting actions left at termination");
    while (m_pFree) {
        Node* node = m_pFree;
        m_pFree = node->pNextItem;
        // Nodes of the block were not allocated singly, so they are skipped here and go back with
        // the block below.
        if (!IsInBlock(node))
            SE::MemoryMgr::Free(g_DefaultPoolId, node);
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, m_pBlock);
    m_pBlock = nullptr;
}

bool CSePendingMultimap::IsInBlock(const Node* node) const
{
    return m_pBlock && node >= m_pBlock && node < m_pBlock + kPreallocatedNodes;
}

CSePendingMultimap::Node* CSePendingMultimap::NewNode()
{
    if (m_uCount >= m_ulMaxNumListItems)
        return nullptr;
    if (m_pFree) {
        Node* node = m_pFree;
        m_pFree = node->pNextItem;
        return node;
    }
    return static_cast<Node*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Node)));
}

bool CSePendingMultimap::Insert(uint32_t key, SePendingAction* item)
{
    Node* node = NewNode();
    if (!node)
        return false;
    node->key = key;
    node->item = item;
    Node* prev = nullptr;
    Node* next = m_pFirst;
    // Passing equal keys keeps their order of insertion: with keys 5, 5, 8, a new 5 lands between
    // the second 5 and the 8.
    while (next && next->key <= key) {
        prev = next;
        next = next->pNextItem;
    }
    node->pNextItem = next;
    if (prev)
        prev->pNextItem = node;
    else
        m_pFirst = node;
    if (!next)
        m_pLast = node;
    ++m_uCount;
    return true;
}

CSePendingMultimap::Node* CSePendingMultimap::Erase(Node* prev, Node* node)
{
    BU_ASSERT((prev ? prev->pNextItem : m_pFirst) == node, "erased node is not after its predecessor");
    BU_ASSERT(m_uCount > 0, "erase from an empty list");
    // Read before the node joins the free list, which reuses pNextItem. A caller erasing in a loop
    // goes on from this node with prev unchanged.
    Node* next = node->pNextItem;
    if (prev)
        prev->pNextItem = next;
    else
        m_pFirst = next;
    if (m_pLast == node)
        m_pLast = prev;
    node->pNextItem = m_pFree;
    m_pFree = node;
    --m_uCount;
    return next;
}
