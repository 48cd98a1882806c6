/*
 * Stores the items of a continuation list in raw pool memory, building and destroying them by hand
 * as the list grows and shrinks. Each item owns its position record and counts its container and
 * node, but only points at the alternate list. That one is given back through the node, which Term
 * does for the whole list and the code that removes a single branch does itself.
 */
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

// The alternate list is left alone on purpose: Grow destroys old items whose copies still point at
// it.
CSeContinueListItem::~CSeContinueListItem()
{
    if (m_pContainerInfo)
        m_pContainerInfo->Destroy();
    m_pContainerInfo = nullptr;
    SetMultiPlayNode(nullptr);
    SetContainer(nullptr);
}

CSeContinueListItem& CSeContinueListItem::operator=(const CSeContinueListItem& other)
{
    if (this == &other)
        return *this;
    SetContainer(other.m_pContainer);
    if (m_pContainerInfo)
        m_pContainerInfo->Destroy();
    m_pContainerInfo = nullptr;
    if (other.m_pContainerInfo && other.m_pContainer)
        m_pContainerInfo = other.m_pContainerInfo->Clone(other.m_pContainer->GetPlaylistLength());
    m_LoopingInfo = other.m_LoopingInfo;
    SetMultiPlayNode(other.m_pMultiPlayNode);
    m_pAlternateContList = other.m_pAlternateContList;
    return *this;
}

void CSeContinueListItem::SetContainer(CSeRanSeqCntr* container)
{
    // The new reference is taken before the old one is dropped, so setting the same container
    // again cannot free it in between.
    if (container)
        container->AddRef();
    if (m_pContainer)
        m_pContainer->Release();
    m_pContainer = container;
}

void CSeContinueListItem::SetMultiPlayNode(CSeMultiPlayNode* node)
{
    if (node)
        node->AddRef();
    if (m_pMultiPlayNode)
        m_pMultiPlayNode->Release();
    m_pMultiPlayNode = node;
}

CSeContinuationList* CSeContinuationList::Create()
{
    return SeNew<CSeContinuationList>(g_DefaultPoolId);
}

int32_t CSeContinuationList::Release()
{
    BU_ASSERT(m_iRefCount > 0, "release of a free continuation list");
    const int32_t left = --m_iRefCount;
    if (left == 0)
        SeDelete(g_DefaultPoolId, this);
    return left;
}

// The alternate lists go back first, while the items still hold the nodes that ContUnrefList is
// called on.
void CSeContinuationList::Term()
{
    for (uint32_t i = 0; i < m_uLength; ++i) {
        CSeContinueListItem& item = m_pItems[i];
        if (item.m_pMultiPlayNode && item.m_pAlternateContList)
            item.m_pMultiPlayNode->ContUnrefList(item.m_pAlternateContList);
    }
    while (m_uLength > 0)
        RemoveLast();
    if (m_pItems)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
    m_pItems = nullptr;
    m_uReserved = 0;
}

// Capacity goes 0, 2, 4 and so on. The items move to a new block, so a reference from Last or the
// index operator does not survive an AddLast that grows the list.
bool CSeContinuationList::Grow()
{
    const uint32_t reserved = m_uReserved + kItemsGrowBy;
    auto* items = static_cast<CSeContinueListItem*>(
        SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(sizeof(CSeContinueListItem) * reserved)));
    if (!items)
        return false;
    for (uint32_t i = 0; i < m_uLength; ++i) {
        // Assignment needs a constructed target: it releases and destroys what the target held
        // before, which raw memory would fill with garbage.
        new (&items[i]) CSeContinueListItem();
        items[i] = m_pItems[i];
        m_pItems[i].~CSeContinueListItem();
    }
    if (m_pItems)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
    m_pItems = items;
    m_uReserved = reserved;
    return true;
}

CSeContinueListItem* CSeContinuationList::AddLast()
{
    if (m_uLength == m_uReserved && !Grow())
        return nullptr;
    return new (&m_pItems[m_uLength++]) CSeContinueListItem();
}

void CSeContinuationList::RemoveLast()
{
    BU_ASSERT(m_uLength > 0, "removal from an empty continuation list");
    m_pItems[--m_uLength].~CSeContinueListItem();
}

CSeContinueListItem& CSeContinuationList::operator[](uint32_t index)
{
    BU_ASSERT(index < m_uLength, "continuation item past the end");
    return m_pItems[index];
}
