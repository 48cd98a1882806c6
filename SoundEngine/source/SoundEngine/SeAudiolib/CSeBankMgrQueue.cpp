// The bank manager's command queue: commands are queued by any thread and
// run in order by ExecuteCommand, each ending with its completion callback.
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

SERESULT CSeBankMgr::InitQueue()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    BU_ASSERT(!m_pNodeBlock, "bank queue initialised twice");
    m_pNodeBlock = static_cast<QueueNode*>(
        SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(kPreallocatedQueueNodes * sizeof(QueueNode))));
    if (!m_pNodeBlock)
        return SE_InsufficientMemory;
    for (uint32_t n = 0; n < kPreallocatedQueueNodes; ++n) {
        m_pNodeBlock[n].pNext = m_pFreeNodes;
        m_pFreeNodes = &m_pNodeBlock[n];
    }
    return SE_Success;
}

namespace {

bool IsPreallocated(const void* node, const void* block, size_t blockSize)
{
    const auto* p = static_cast<const unsigned char*>(node);
    const auto* b = static_cast<const unsigned char*>(block);
    return block && p >= b && p < b + blockSize;
}

} // namespace

void CSeBankMgr::TermQueue()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    const size_t blockSize = kPreallocatedQueueNodes * sizeof(QueueNode);
    // Queued commands never run; their cookies stay unanswered.
    while (QueueNode* node = m_pQueueHead) {
        m_pQueueHead = node->pNext;
        if (!IsPreallocated(node, m_pNodeBlock, blockSize))
            SE::MemoryMgr::Free(g_DefaultPoolId, node);
    }
    m_pQueueTail = nullptr;
    m_uNumQueued = 0;
    m_pFreeNodes = nullptr;
    SE::MemoryMgr::Free(g_DefaultPoolId, m_pNodeBlock);
    m_pNodeBlock = nullptr;
}

SERESULT CSeBankMgr::QueueBankCommand(const SeBankQueueItem& item)
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    if (item.callback) {
        const SERESULT result = m_CallbackMgr.AddCookie(item.cookie);
        if (result != SE_Success)
            return result;
    }
    QueueNode* node = m_pFreeNodes;
    if (node)
        m_pFreeNodes = node->pNext;
    else
        node = static_cast<QueueNode*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(QueueNode)));
    if (!node) {
        if (item.callback)
            m_CallbackMgr.RemoveOneCookie(item.cookie);
        return SE_Fail;
    }
    node->pNext = nullptr;
    node->item = item;
    if (m_pQueueTail)
        m_pQueueTail->pNext = node;
    else
        m_pQueueHead = node;
    m_pQueueTail = node;
    ++m_uNumQueued;
    return SE_Success;
}

uint32_t CSeBankMgr::NumQueuedCommands() const
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    return m_uNumQueued;
}

void CSeBankMgr::ExecuteCommand()
{
    const size_t blockSize = kPreallocatedQueueNodes * sizeof(QueueNode);
    for (;;) {
        SeBankQueueItem item;
        {
            BUScopedLock<CSeLock> guard(m_queueLock);
            QueueNode* node = m_pQueueHead;
            if (!node)
                return;
            m_pQueueHead = node->pNext;
            if (!m_pQueueHead)
                m_pQueueTail = nullptr;
            BU_ASSERT(m_uNumQueued > 0, "bank queue count underflow");
            --m_uNumQueued;
            item = node->item;
            if (IsPreallocated(node, m_pNodeBlock, blockSize)) {
                node->pNext = m_pFreeNodes;
                m_pFreeNodes = node;
            } else {
                SE::MemoryMgr::Free(g_DefaultPoolId, node);
            }
        }
        ExecuteOne(item);
    }
}

void CSeBankMgr::ExecuteOne(SeBankQueueItem& item)
{
    switch (item.eType) {
    case QueueItemLoad: {
        // A bank only prepared so far is loaded into its slot.
        CSeUsageSlot* const listed = m_BankList.Get(item.bankID);
        CSeUsageSlot* slot = listed;
        const SERESULT result = LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
        if (result == SE_Success) {
            slot->m_bWasLoadedAsABank = true;
            m_BankList.Set(slot);
        } else if (slot && slot != listed) {
            DestroySlot(slot);
        }
        NotifyCompletion(item, result);
        break;
    }
    case QueueItemUnload:
        UnloadBankCommand(item);
        break;
    default:
        // Commands not served by this manager yet.
        NotifyCompletion(item, SE_Fail);
        break;
    }
}

void CSeBankMgr::UnloadBankCommand(const SeBankQueueItem& item)
{
    CSeUsageSlot* slot = nullptr;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        slot = m_BankList.Get(item.bankID);
        if (slot && slot->m_bWasLoadedAsABank)
            m_BankList.Remove(slot);
        else
            slot = nullptr;
    }
    // Unknown, or only prepared: the slot stays as it is.
    if (!slot) {
        NotifyCompletion(item, SE_Success);
        return;
    }
    // The completion comes from the slot's last release, once nothing
    // plays from it any more.
    slot->RemoveContent();
    slot->m_pfnBankCallback = item.callback;
    slot->m_pCookie = item.cookie;
    slot->m_bUsageProhibited = true;
    KillBank(slot);
}

void CSeBankMgr::KillBank(CSeUsageSlot* slot)
{
    // The audio thread stops what plays from the slot, then releases it.
    SeQueuedMsg_KillBank kill{};
    kill.type = QueuedMsgType_KillBank;
    kill.pUsageSlot = slot;
    // The queue waits for room; only an oversized message is refused.
    const SERESULT queued = g_pAudioMgr->Enqueue(kill, sizeof kill);
    BU_ASSERT(queued == SE_Success, "bank kill message refused");
    (void)queued;
    SE::SoundEngine::RenderAudio();
}

void CSeBankMgr::NotifyCompletion(const SeBankQueueItem& item, SERESULT result)
{
    SeUniqueID id = 0;
    SeMemPoolId pool = SE_INVALID_POOL_ID;
    if (item.eType == QueueItemLoad || item.eType == QueueItemUnload) {
        id = item.bankID;
        pool = item.memPoolId;
    } else if (item.eType == QueueItemPrepareBank || item.eType == QueueItemUnprepareBank) {
        id = item.bankID;
    }
    m_CallbackMgr.DoCallback(item.callback, id, result, pool, item.cookie);
}

void CSeBankMgr::DestroySlot(CSeUsageSlot* slot)
{
    slot->RemoveContent();
    slot->Release(true);
}

void CSeBankMgr::UnloadAll()
{
    for (;;) {
        CSeUsageSlot* slot = nullptr;
        {
            BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
            slot = m_BankList.First();
            if (slot)
                m_BankList.Remove(slot);
        }
        if (!slot)
            return;
        DestroySlot(slot);
    }
}
