/*
 * Keeps notifications in a singly linked list with head and tail pointers. AddLast takes an entry
 * from the free list, or from the default pool once that is empty, and RemoveNext unlinks one and
 * passes it to Release, which decides by address where it goes back.
 */
#include "SoundEngine/SeAudiolib/SeContextNotifQueue.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SERESULT SeContextNotifQueue::Init(uint32_t in_ulMinNumListItems)
{
    BU_ASSERT(!m_pBlock && !m_pFirst, "notification queue set up twice");
    const uint64_t bytes = uint64_t{in_ulMinNumListItems} * sizeof(Item);
    m_pBlock = static_cast<Item*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!m_pBlock)
        return SE_InsufficientMemory;
    m_ulMinNumListItems = in_ulMinNumListItems;
    // Each entry is pushed at the front, so a block of three is handed out as 2, 1, 0.
    for (uint32_t i = 0; i < in_ulMinNumListItems; ++i) {
        m_pBlock[i].pNextItem = m_pFree;
        m_pFree = &m_pBlock[i];
    }
    return SE_Success;
}

void SeContextNotifQueue::Term()
{
    // Entries go first, while m_pBlock is still set: IsInBlock needs it to tell block entries from
    // single allocations.
    while (m_pFirst)
        RemoveFirst();
    m_pFree = nullptr;
    if (m_pBlock)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pBlock);
    m_pBlock = nullptr;
    m_ulMinNumListItems = 0;
}

bool SeContextNotifQueue::AddLast(const ContextNotif& notif)
{
    Item* item = m_pFree;
    if (item)
        m_pFree = item->pNextItem;
    else
        item = static_cast<Item*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Item)));
    if (!item)
        return false;
    item->pNextItem = nullptr;
    item->notif = notif;
    if (m_pLast)
        m_pLast->pNextItem = item;
    else
        m_pFirst = item;
    m_pLast = item;
    ++m_ulNumListItems;
    return true;
}

void SeContextNotifQueue::RemoveFirst()
{
    RemoveNext(nullptr);
}

void SeContextNotifQueue::RemoveNext(Item* prev)
{
    Item* item = prev ? prev->pNextItem : m_pFirst;
    BU_ASSERT(item, "removing past the end of the notification queue");
    if (prev)
        prev->pNextItem = item->pNextItem;
    else
        m_pFirst = item->pNextItem;
    // The predecessor becomes the tail; it is null when the only entry was removed, which leaves
    // both ends null.
    if (m_pLast == item)
        m_pLast = prev;
    --m_ulNumListItems;
    Release(item);
}

uint32_t SeContextNotifQueue::NumFree() const
{
    uint32_t count = 0;
    for (const Item* item = m_pFree; item; item = item->pNextItem)
        ++count;
    return count;
}

bool SeContextNotifQueue::IsInBlock(const Item* item) const
{
    // The range is half open: with 4 entries, m_pBlock + 3 belongs to the block and m_pBlock + 4
    // does not.
    return m_pBlock && item >= m_pBlock && item < m_pBlock + m_ulMinNumListItems;
}

void SeContextNotifQueue::Release(Item* item)
{
    if (IsInBlock(item)) {
        item->pNextItem = m_pFree;
        m_pFree = item;
        return;
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, item);
}
