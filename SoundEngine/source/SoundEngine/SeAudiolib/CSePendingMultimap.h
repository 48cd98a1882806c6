// A key-sorted singly linked multimap of waiting actions. Its nodes come
// from one preallocated block first, then one by one from the pool; freed
// nodes go to a free list and are returned to the pool only at Term.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class SePendingAction;

class CSePendingMultimap {
public:
    // Nodes in the block made at Init.
    static constexpr uint32_t kPreallocatedNodes = 32;

    struct Node {
        Node* pNextItem;
        uint32_t key;
        SePendingAction* item;
    };

    CSePendingMultimap() = default;
    CSePendingMultimap(const CSePendingMultimap&) = delete;
    CSePendingMultimap& operator=(const CSePendingMultimap&) = delete;

    SERESULT Init();
    // Frees every node (the list must be empty).
    void Term();

    // Inserts after every node whose key is not greater; false when no node
    // can be had.
    bool Insert(uint32_t key, SePendingAction* item);
    // Unlinks node (whose predecessor is prev, null for the head) and returns
    // it to the free list; the next node.
    Node* Erase(Node* prev, Node* node);

    Node* First() const { return m_pFirst; }
    uint32_t Length() const { return m_uCount; }
    bool IsEmpty() const { return m_pFirst == nullptr; }

private:
    Node* NewNode();
    bool IsInBlock(const Node* node) const;

    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
    Node* m_pFree = nullptr;
    uint32_t m_ulMaxNumListItems = UINT32_MAX;
    uint32_t m_uCount = 0;
    Node* m_pBlock = nullptr;
};
