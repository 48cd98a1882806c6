// The bank manager's command queue: commands are queued by any thread and
// run in order by ExecuteCommand, each ending with its completion callback.
#include <cstdio>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "nn/fnd.h"

// Keeps a first-in, first-out list of bank commands and carries each one out against the bank
// list. InitQueue links a block of nodes into a free list, QueueBankCommand fills a node and
// appends it, and ExecuteCommand copies the command out under m_queueLock and runs it through
// ExecuteOne with that lock released. The handlers find and change slots under the separate
// m_BankListLock. They finish in NotifyCompletion, except that unloading a loaded bank passes its
// callback to the slot, which KillBank hands to the audio thread.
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

// Tells nodes inside the preallocated block from nodes allocated singly, which decides whether a
// finished node returns to the free list or to the memory manager. The end of the block is
// exclusive, and a null block gives false.
bool IsPreallocated(const void* node, const void* block, size_t blockSize)
{
    const auto* p = static_cast<const unsigned char*>(node);
    const auto* b = static_cast<const unsigned char*>(block);
    return block && p >= b && p < b + blockSize;
}

// Frees what a command owns: a media file's name, or an array of ids.
void FreeItemMemory(const SeBankQueueItem& item)
{
    switch (item.eType) {
    case QueueItemLoadMediaFile:
    case QueueItemLoadMediaFileSwap:
        SE::MemoryMgr::Free(g_DefaultPoolId, item.mediaFile.pszAllocatedFileName);
        break;
    case QueueItemPrepareEvent:
    case QueueItemUnprepareEvent:
        // A single id is stored in the item itself and owns no memory; only two or more ids come
        // as an allocated array.
        if (item.prepare.numEvents > 1)
            SE::MemoryMgr::Free(g_DefaultPoolId, item.prepare.pEventID);
        break;
    case QueueItemSupportedGameSync:
        if (item.gameSync.uNumGameSync > 1)
            SE::MemoryMgr::Free(g_DefaultPoolId, item.gameSync.pGameSyncID);
        break;
    default:
        break;
    }
}

} // namespace

// The node block is freed last because IsPreallocated compares each queued node with it. The free
// list can simply be dropped, since ExecuteCommand puts only nodes of that block on it. With all
// pointers back to null, InitQueue may run again.
void CSeBankMgr::TermQueue()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    const size_t blockSize = kPreallocatedQueueNodes * sizeof(QueueNode);
    // Queued commands never run; their cookies stay unanswered.
    while (QueueNode* node = m_pQueueHead) {
        m_pQueueHead = node->pNext;
        FreeItemMemory(node->item);
        if (!IsPreallocated(node, m_pNodeBlock, blockSize))
            SE::MemoryMgr::Free(g_DefaultPoolId, node);
    }
    m_pQueueTail = nullptr;
    m_uNumQueued = 0;
    m_pFreeNodes = nullptr;
    SE::MemoryMgr::Free(g_DefaultPoolId, m_pNodeBlock);
    m_pNodeBlock = nullptr;
}

// SE_Success means the command was queued, not that it has run; its own result comes later through
// the callback. On a failure the item was not queued and nothing here frees its file name or id
// array, so these stay with the caller.
SERESULT CSeBankMgr::QueueBankCommand(const SeBankQueueItem& item)
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    if (item.callbackInfo.pfnBankCallback) {
        // Registering the cookie first means a refusal leaves the queue untouched. Commands
        // without a callback register nothing, and the failure path below has to make the same
        // distinction.
        const SERESULT result = m_CallbackMgr.AddCookie(item.callbackInfo.pCookie);
        if (result != SE_Success)
            return result;
    }
    // Preallocated nodes are used up first; when kPreallocatedQueueNodes commands are already
    // waiting, further nodes are allocated one by one.
    QueueNode* node = m_pFreeNodes;
    if (node)
        m_pFreeNodes = node->pNext;
    else
        node = static_cast<QueueNode*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(QueueNode)));
    if (!node) {
        // No completion will ever answer a command that did not enter the queue, so its cookie is
        // withdrawn again.
        if (item.callbackInfo.pfnBankCallback)
            m_CallbackMgr.RemoveOneCookie(item.callbackInfo.pCookie);
        return SE_Fail;
    }
    node->pNext = nullptr;
    node->item = item;
    // A null tail means the queue is empty, and then the head has to point to the new node as
    // well. ExecuteCommand reads the head under the same lock, so it cannot see a half-linked
    // node.
    if (m_pQueueTail)
        m_pQueueTail->pNext = node;
    else
        m_pQueueHead = node;
    m_pQueueTail = node;
    ++m_uNumQueued;
    m_eventQueue.Signal();
    return SE_Success;
}

uint32_t CSeBankMgr::NumQueuedCommands() const
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    return m_uNumQueued;
}

// Runs until the queue is empty, including commands added meanwhile. The lock covers only the
// removal of a node, so other threads can go on queueing while a long load is running.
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
            // Without this the tail would still point to the node being recycled, and the next
            // QueueBankCommand would link its command behind it, out of reach of the head.
            if (!m_pQueueHead)
                m_pQueueTail = nullptr;
            BU_ASSERT(m_uNumQueued > 0, "bank queue count underflow");
            --m_uNumQueued;
            // The command is copied because its node is reused or freed before the command runs.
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

// Chooses the handler by the command's type. Some cases notify here, while others leave it to
// their handler; UnloadBankCommand, for one, answers by itself or through the slot, so a
// notification added after its call would answer the command twice.
void CSeBankMgr::ExecuteOne(SeBankQueueItem& item)
{
    switch (item.eType) {
    case QueueItemLoad: {
        // A bank only prepared so far is loaded into its slot.
        CSeUsageSlot* const listed = m_BankList.Get(item.load.BankID);
        CSeUsageSlot* slot = listed;
        // What the prepared slot held before the load is noted so that a failure takes back only
        // what this load added. If it held 12 items and the load fails after adding 5,
        // UndoFailedLoad is given 12 as the place to start removing.
        const uint32_t itemsBefore = listed ? listed->NumLoadedItems() : 0;
        const bool hadIndex = listed && listed->m_paLoadedMedia;
        // LoadBank may set slot to a new one, so listed keeps the old value for comparison. On
        // failure, a slot other than the listed one came from this load and is destroyed whole,
        // while the listed one keeps its prepared content. SE_BankAlreadyLoaded leaves the listed
        // slot untouched.
        const SERESULT result = LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
        if (result == SE_Success) {
            BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
            // A prepared slot now also holds the load's reference.
            if (slot == listed)
                nn::fnd::Interlocked::Increment(&slot->m_iRefCount);
            slot->m_bWasLoadedAsABank = true;
            m_BankList.Set(slot);
        } else if (slot && slot != listed) {
            DestroySlot(slot);
        } else if (slot && result != SE_BankAlreadyLoaded) {
            UndoFailedLoad(slot, itemsBefore, hadIndex);
        }
        if (result != SE_Success && result != SE_BankAlreadyLoaded)
            std::fprintf(stderr, "SoundEngine: bank %u refused (result %d)\n", item.load.BankID,
                         static_cast<int>(result));
        NotifyCompletion(item, result);
        break;
    }
    case QueueItemUnload:
        UnloadBankCommand(item);
        break;
    case QueueItemPrepareBank: {
        // Only SeBankContent_All asks for the media as well; with other flags just the structure
        // is prepared.
        const SeLoadBankDataMode mode = item.bankPreparation.uFlags == SeBankContent_All
                                            ? SeLoadBankDataMode_MediaAndStructure
                                            : SeLoadBankDataMode_Structure;
        NotifyCompletion(item, PrepareBankInternal(item, item.bankPreparation.BankID, mode, true));
        break;
    }
    case QueueItemUnprepareBank:
        UnprepareBankCommand(item);
        break;
    case QueueItemClearBanks:
        ClearBanksInternal(item);
        break;
    case QueueItemLoadMediaFile:
        LoadMediaFileCommand(item);
        break;
    case QueueItemUnloadMediaFile:
        UnloadMediaFileCommand(item);
        break;
    case QueueItemLoadMediaFileSwap:
        MediaSwap(item);
        break;
    case QueueItemSupportedGameSync:
        SupportedGameSyncCommand(item);
        break;
    case QueueItemPrepareEvent:
        PrepareEventCommand(item);
        break;
    case QueueItemUnprepareEvent:
        UnprepareEventCommand(item);
        break;
    case QueueItemUnprepareAllEvents:
        ClearPreparedEvents();
        NotifyCompletion(item, SE_Success);
        break;
    default:
        // Commands not served by this manager yet.
        FreeItemMemory(item);
        NotifyCompletion(item, SE_Fail);
        break;
    }
}

// When preparing, the media are first accumulated over all the ids and then processed together,
// and a failure in either stage undoes the ids in reverse order. The accumulating flag stays set
// until the undo is over.
void CSeBankMgr::SupportedGameSyncCommand(const SeBankQueueItem& item)
{
    const SeBankQueueItem::GameSyncInfo& sync = item.gameSync;
    const SeUniqueID* ids = sync.uNumGameSync == 1 ? &sync.uGameSyncID : sync.pGameSyncID;
    const bool preparing = sync.bSupported;
    if (preparing)
        m_bAccumulating = true;
    SERESULT result = SE_Success;
    uint32_t done = 0;
    for (; done < sync.uNumGameSync && result == SE_Success; ++done)
        result = g_pStateMgr->PrepareGameSync(sync.eGroupType, sync.uGroupID, ids[done], preparing);
    // The loop raises done once more after the failing call, so done is one past the failed id.
    // With three ids and the second failing, done is 2, the undo starts at i = 1 and touches only
    // ids[0].
    if (result != SE_Success) {
        // The one that failed changed nothing: undo those before it.
        for (uint32_t i = done - 1; i > 0; --i)
            g_pStateMgr->PrepareGameSync(sync.eGroupType, sync.uGroupID, ids[i - 1], false);
    } else if (preparing) {
        result = ProcessAccumulated();
        if (result != SE_Success) {
            // Here each id had succeeded before the accumulated media failed, so the undo covers
            // the full count.
            for (uint32_t i = sync.uNumGameSync; i > 0; --i)
                g_pStateMgr->PrepareGameSync(sync.eGroupType, sync.uGroupID, ids[i - 1], false);
        }
    }
    // With more than one id, ids points into the array freed here, so it must not be used below.
    FreeItemMemory(item);
    if (preparing) {
        m_bAccumulating = false;
        ClearAccumulator();
    }
    NotifyCompletion(item, result);
}

// Prepares all the events or none: if one fails, or the gathered media cannot be processed, those
// already prepared are unprepared in reverse order before the result is reported.
void CSeBankMgr::PrepareEventCommand(const SeBankQueueItem& item)
{
    const SeBankQueueItem::PrepareEventInfo& prepare = item.prepare;
    const SeUniqueID* ids = prepare.numEvents == 1 ? &prepare.eventID : prepare.pEventID;
    // Media are gathered, then read in file order once all events agreed.
    m_bAccumulating = true;
    SERESULT result = SE_Success;
    uint32_t done = 0;
    // The break leaves done at the index of the failed event, which is also the number that
    // succeeded. If the second of three fails, done is 1 and only ids[0] is undone; the game sync
    // loop counts differently and needs done - 1.
    for (; done < prepare.numEvents; ++done) {
        result = PrepareEvent(item, ids[done]);
        if (result != SE_Success)
            break;
    }
    if (result == SE_Success) {
        result = ProcessAccumulated();
        if (result != SE_Success)
            done = prepare.numEvents;
    }
    if (result != SE_Success) {
        // The one that failed undid itself; still accumulating, so no
        // media is released twice.
        for (uint32_t i = done; i > 0; --i)
            UnprepareEvent(ids[i - 1]);
    }
    FreeItemMemory(item);
    m_bAccumulating = false;
    ClearAccumulator();
    NotifyCompletion(item, result);
}

// Stops at the first event that fails and reports that result; events before it stay unprepared
// and those after it are not touched.
void CSeBankMgr::UnprepareEventCommand(const SeBankQueueItem& item)
{
    const SeBankQueueItem::PrepareEventInfo& prepare = item.prepare;
    const SeUniqueID* ids = prepare.numEvents == 1 ? &prepare.eventID : prepare.pEventID;
    SERESULT result = SE_Success;
    for (uint32_t i = 0; i < prepare.numEvents && result == SE_Success; ++i)
        result = UnprepareEvent(ids[i]);
    FreeItemMemory(item);
    NotifyCompletion(item, result);
}

// Adds one preparation to a bank, loading only what its slot still lacks. It does not notify; the
// result is returned so that the caller can answer the command once.
SERESULT CSeBankMgr::PrepareBankInternal(const SeBankQueueItem& item, SeUniqueID bankID, SeLoadBankDataMode mode,
                                         bool fromPrepareBank)
{
    CSeUsageSlot* slot = nullptr;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        slot = m_BankList.Get(bankID);
        if (slot) {
            // Both counts rise before the list lock is released. The second counts only
            // preparations asked for as a bank, which lets UnPrepareAllBank pass over slots that
            // are prepared through events alone.
            nn::fnd::Interlocked::Increment(&slot->m_iPrepareRefCount);
            ++slot->m_iWasPreparedAsABankCounter;
            if (mode == SeLoadBankDataMode_Structure || slot->m_bIsMediaPrepared)
                return SE_Success;
            // Its objects are there: only the media are left to prepare.
            mode = SeLoadBankDataMode_Media;
        }
    }
    // The bank is opened by its id.
    SeBankQueueItem load{};
    load.eType = QueueItemLoad;
    load.callbackInfo = item.callbackInfo;
    load.bankLoadFlag = SeBankLoadFlag_None;
    load.load.BankID = bankID;
    load.load.memPoolId = SE_INVALID_POOL_ID;
    const SERESULT result = LoadBank(load, slot, mode, fromPrepareBank);
    if (result == SE_Success) {
        m_BankList.Set(slot);
    } else if (result != SE_BankAlreadyLoaded && slot) {
        m_BankList.Remove(slot);
        slot->ReleasePrepare(false);
    }
    return result;
}

// An unknown bank also completes with SE_Success. The counter is kept from going below zero, and
// the list lock is given up before ReleasePrepare is called.
void CSeBankMgr::UnprepareBankCommand(const SeBankQueueItem& item)
{
    CSeUsageSlot* slot = m_BankList.Get(item.bankPreparation.BankID);
    if (slot) {
        {
            BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
            if (slot->m_iWasPreparedAsABankCounter > 0)
                --slot->m_iWasPreparedAsABankCounter;
        }
        slot->ReleasePrepare(false);
    }
    NotifyCompletion(item, SE_Success);
}

void CSeBankMgr::UnPrepareAllBank()
{
    // Ids first: a release may take the slot out of the list.
    uint32_t count = 0;
    SeUniqueID* ids = nullptr;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        const uint32_t listed = m_BankList.Length();
        if (listed == 0)
            return;
        // The array is sized by the list's length, an upper bound for the ids gathered under the
        // same lock. If it cannot be allocated, nothing is unprepared.
        ids = static_cast<SeUniqueID*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, listed * sizeof(SeUniqueID)));
        if (!ids)
            return;
        m_BankList.ForEach([&](CSeUsageSlot* slot) {
            if (slot->m_iWasPreparedAsABankCounter > 0) {
                BU_ASSERT(count < listed, "bank list longer than its count");
                ids[count++] = slot->m_BankID;
            }
        });
    }
    for (uint32_t i = count; i > 0; --i) {
        CSeUsageSlot* slot = nullptr;
        {
            BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
            // The lock was free between the passes, so the slot is looked up and its counter
            // tested again; one that has gone meanwhile is skipped.
            slot = m_BankList.Get(ids[i - 1]);
            if (!slot || slot->m_iWasPreparedAsABankCounter <= 0)
                continue;
            --slot->m_iWasPreparedAsABankCounter;
        }
        slot->ReleasePrepare(true);
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, ids);
}

void CSeBankMgr::ClearBanksInternal(const SeBankQueueItem& item)
{
    // Every bank loaded as a bank leaves the list at once.
    uint32_t count = 0;
    CSeUsageSlot** slots = nullptr;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        const uint32_t listed = m_BankList.Length();
        if (listed > 0)
            slots = static_cast<CSeUsageSlot**>(
                SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(listed * sizeof(CSeUsageSlot*))));
        if (slots) {
            m_BankList.ForEach([&](CSeUsageSlot* slot) {
                if (slot->m_bWasLoadedAsABank) {
                    BU_ASSERT(count < listed, "bank list longer than its count");
                    slots[count++] = slot;
                }
            });
            // Removal waits until ForEach is done, so the list does not change while it is being
            // walked.
            for (uint32_t i = 0; i < count; ++i)
                m_BankList.Remove(slots[i]);
        }
    }
    // A null array is normal when the list was empty, and the command then succeeds; with banks
    // still listed it means the allocation failed.
    if (!slots && m_BankList.Length() > 0) {
        NotifyCompletion(item, SE_InsufficientMemory);
        return;
    }
    // One at a time, each waited for until the audio thread released it.
    for (uint32_t i = count; i > 0; --i) {
        CSeUsageSlot* slot = slots[i - 1];
        // This record lives on the stack and the slot is given its address, so the iteration must
        // not end before the event has been signalled.
        SeBankCompletion released;
        released.event.Initialize(false);
        if (m_CallbackMgr.AddCookie(&released) != SE_Success) {
            // Without a record to wait on, the slot is still handed over.
            slot->RemoveContent();
            slot->m_bUsageProhibited = true;
            KillBank(slot);
            continue;
        }
        slot->RemoveContent();
        slot->m_pfnBankCallback = SE::SoundEngine::DefaultBankCallbackFunc;
        slot->m_pCookie = &released;
        slot->m_bUsageProhibited = true;
        KillBank(slot);
        released.event.Wait();
        released.event.Finalize();
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, slots);
    NotifyCompletion(item, SE_Success);
}

// Removes all state groups under the main lock, and does nothing when there is no state manager.
void CSeBankMgr::SignalLastBankUnloaded()
{
    BUScopedLock<CSeLock> main(g_csMain);
    if (g_pStateMgr)
        g_pStateMgr->RemoveAllStateGroups(true);
}

void CSeBankMgr::UnloadBankCommand(const SeBankQueueItem& item)
{
    CSeUsageSlot* slot = nullptr;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        // Lookup and removal share one lock, so no other thread can fetch the slot from the list
        // in between.
        slot = m_BankList.Get(item.load.BankID);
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
    // Callback and cookie have to be in the slot before KillBank. Once the message is queued the
    // audio thread may release the slot at any moment, so nothing here touches it afterwards.
    slot->m_pfnBankCallback = item.callbackInfo.pfnBankCallback;
    slot->m_pCookie = item.callbackInfo.pCookie;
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
    // Asks for audio processing so that the message is picked up; ClearBanksInternal blocks until
    // that has happened.
    SE::SoundEngine::RenderAudio();
}

// Picks the id and pool to report from the part of the item its type uses; other types report id 0
// and SE_INVALID_POOL_ID. Several handlers have freed the id array by now, so only values held in
// the item may be read.
void CSeBankMgr::NotifyCompletion(const SeBankQueueItem& item, SERESULT result)
{
    SeUniqueID id = 0;
    SeMemPoolId pool = SE_INVALID_POOL_ID;
    if (item.eType == QueueItemLoad || item.eType == QueueItemUnload) {
        id = item.load.BankID;
        pool = item.load.memPoolId;
    } else if (item.eType == QueueItemPrepareBank || item.eType == QueueItemUnprepareBank) {
        id = item.bankPreparation.BankID;
    } else if (item.eType == QueueItemPrepareEvent || item.eType == QueueItemUnprepareEvent) {
        // The event's id when there was just one.
        id = item.prepare.numEvents == 1 ? item.prepare.eventID : 0;
    }
    m_CallbackMgr.DoCallback(item.callbackInfo.pfnBankCallback, id, result, pool, item.callbackInfo.pCookie);
}

// Brings a listed slot back to its state before a failed load. An index that was already there
// belongs to the earlier preparation and is kept.
void CSeBankMgr::UndoFailedLoad(CSeUsageSlot* slot, uint32_t itemsBefore, bool hadIndex)
{
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        slot->FreeData();
        if (!hadIndex)
            slot->FreeIndex();
    }
    slot->RemoveContentFrom(itemsBefore);
}

// The content goes first, because the slot may no longer exist after its release.
void CSeBankMgr::DestroySlot(CSeUsageSlot* slot)
{
    slot->RemoveContent();
    slot->Release(true);
}

// Drops prepared events and banks first, then takes slots off the list one by one until it is
// empty. Slots are released directly from the calling thread, without the KillBank message and the
// wait that ClearBanksInternal uses.
void CSeBankMgr::UnloadAll()
{
    ClearPreparedEvents();
    UnPrepareAllBank();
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
        // Only prepared (through events): its preparation goes.
        if (slot->m_iRefCount == 0)
            slot->ReleasePrepare(true);
        else
            DestroySlot(slot);
    }
}
