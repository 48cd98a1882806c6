// The first-in first-out queue of the lower engine's context notifications
// (play, pause, resume, to-destroy). A block of entries is kept on a free
// list; beyond it entries are allocated one at a time and freed when used.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSePBI;
enum SeCtxState : uint8_t;
enum SeCtxDestroyReason : uint8_t;

struct ContextNotif {
    CSePBI* pPBI;
    SeCtxState state;
    SeCtxDestroyReason DestroyReason;
    // Milliseconds of the source as the lower engine estimates them.
    float fEstimatedLength;
};

class SeContextNotifQueue {
public:
    struct Item {
        Item* pNextItem;
        ContextNotif notif;
    };

    // Puts in_ulMinNumListItems entries, allocated in one block, on the free
    // list; SE_InsufficientMemory when the block cannot be had.
    SERESULT Init(uint32_t in_ulMinNumListItems);
    // Frees every entry and the block.
    void Term();

    // False when no entry can be had.
    bool AddLast(const ContextNotif& notif);
    bool IsEmpty() const { return m_pFirst == nullptr; }
    const ContextNotif& First() const { return m_pFirst->notif; }
    void RemoveFirst();
    // Takes the item that follows prev (the head when prev is null) out.
    void RemoveNext(Item* prev);

    Item* Begin() const { return m_pFirst; }
    uint32_t Length() const { return m_ulNumListItems; }
    uint32_t NumFree() const;

private:
    bool IsInBlock(const Item* item) const;
    void Release(Item* item);

    Item* m_pFirst = nullptr;
    Item* m_pLast = nullptr;
    Item* m_pFree = nullptr;
    Item* m_pBlock = nullptr;
    uint32_t m_ulMinNumListItems = 0;
    uint32_t m_ulNumListItems = 0;
};
