// Loads one bank into one usage slot on the bank thread: header checks,
// media index and data, hierarchy objects (created, or shared with the
// bank that loaded them first), bank file names, global settings and the
// obstruction/occlusion curves. Every count and size read from the bank is
// bounded by its chunk before use. Commands reach it through its queue and
// run one by one on its bank thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeBankCallbackMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankList.h"
#include "SoundEngine/SeAudiolib/CSeBankReader.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

class CSeActionPlay;
class CSeBodyReader;
class CSeEvent;

enum SeLoadBankDataMode : uint8_t {
    SeLoadBankDataMode_OneBlock = 0,
    SeLoadBankDataMode_MediaAndStructure = 1,
    SeLoadBankDataMode_Structure = 2,
    SeLoadBankDataMode_Media = 3,
};

// A sound's source as its bank describes it.
struct SeBankSourceData {
    uint32_t m_PluginID;
    SeMediaInformation m_MediaInfo;
    // Plug-in parameters in place in the bank data.
    const void* m_pParam;
    uint32_t m_uSize;
};

// Where one copy of a media lies; pAllocatedPtr is set for a copy to give
// back with the free hook (the engine's own image, or a media file).
struct SeMediaInfo {
    const uint8_t* pInMemoryData;
    uint32_t uInMemoryDataSize;
    uint8_t* pAllocatedPtr;
};

// Every copy of one media: its own copy (none yet) and the banks whose
// data holds it, with the number of its users.
struct SeMediaEntry {
    struct BankSlotRecord {
        CSeUsageSlot* pSlot;
        SeMediaInfo info;
    };
    // Pool of prepared copies: the start-up setting, or the default pool.
    static SeMemPoolId m_uPrepareEventMemoryPoolID;

    SeMediaInfo m_preparedMediaInfo = {};
    BankSlotRecord* m_BankSlots = nullptr;
    uint32_t m_uNumBankSlots = 0;
    uint32_t uRefCount = 1;
    SeUniqueID m_sourceID = SE_INVALID_UNIQUE_ID;
};

// A bank command's completion, for a caller that waits for it
// (SE::SoundEngine::DefaultBankCallbackFunc signals it).
struct SeBankCompletion {
    nn::os::LightEvent event{false};
    SERESULT result = SE_Fail;
    SeMemPoolId poolId = SE_INVALID_POOL_ID;
};

class CSeBankMgr {
public:
    // Buckets of the bank-id-to-file-name table.
    static constexpr uint32_t kFileNameBuckets = 31;
    // Bytes before the bank id in a whole bank, and the least a bank image
    // must hold to have one.
    static constexpr uint32_t kBankIDOffset = 12;
    static constexpr uint32_t kMinBankSize = 24;

    // Preallocated nodes of the command queue.
    static constexpr uint32_t kPreallocatedQueueNodes = 10;
    // Records added at a time to the preparation accumulator.
    static constexpr uint32_t kAccumulatorGrowBy = 8;
    // The codec id travels in the upper half of a source's plug-in id.
    static constexpr uint32_t kCodecShift = 16;

    // Sets up the list, reader, media index and queue, then starts the bank
    // thread (SE_Fail when one already runs or it cannot start).
    SERESULT Init();
    // Drops the queued commands (none runs), releases every bank still in
    // the list, frees the media index, closes the reader and frees the file
    // name table.
    void Term();
    // Ends the bank thread once the queue it is running is done, and frees
    // its stack. Commands queued afterwards stay queued until Term.
    void StopThread();
    static void BankThreadFunc(void* arg);

    // Appends a command (its cookie registered first); SE_Fail when no
    // queue node could be had.
    SERESULT QueueBankCommand(const SeBankQueueItem& item);
    // Runs the queued commands in order until the queue is empty, each
    // ending with its completion callback.
    void ExecuteCommand();
    void NotifyCompletion(const SeBankQueueItem& item, SERESULT result);
    // The master bus is gone: every state group goes with it.
    static void SignalLastBankUnloaded();
    uint32_t NumQueuedCommands() const;
    CSeBankList& BankList() { return m_BankList; }
    CSeBankCallbackMgr& CallbackMgr() { return m_CallbackMgr; }

    // Loads the bank of the item into io_slot: a slot found in the bank
    // list by the caller, or null (then a new one is made and returned,
    // also on failure, for the caller to release).
    SERESULT LoadBank(const SeBankQueueItem& item, CSeUsageSlot*& io_slot, SeLoadBankDataMode mode,
                      bool fromPrepareBank);
    SERESULT ProcessHircChunk(CSeUsageSlot* slot, SeUniqueID bankID, uint32_t size);
    SERESULT ProcessStringMappingChunk(uint32_t size, CSeUsageSlot* slot);
    SERESULT ProcessGlobalSettingsChunk(uint32_t size, CSeUsageSlot* slot);
    SERESULT ProcessEnvSettingsChunk(uint32_t size);
    SERESULT SetFileReader(uint32_t fileID, uint32_t fileOffset, uint32_t codecID, void* cookie,
                           bool isLanguageSpecific);
    static void AddLoadedItem(CSeUsageSlot* slot, CSeIndexable* object) { slot->AddLoadedItem(object); }
    // The reader of the bank being loaded, for the readers of other item types.
    CSeBankReader& BankReader() { return m_BankReader; }

    // Parses a source description from a sound's body.
    static SERESULT LoadSource(CSeBodyReader& cursor, SeBankSourceData& out);
    static SeUniqueID GetBankIDFromInMemorySpace(const void* data, uint32_t size);

    // Media index. LoadMedia registers the media of a bank's data (media
    // whose place passes the data are left out); UnloadMedia takes them
    // back. GetMedia finds a media for a source (null data when it is
    // nowhere), taking a reference on the entry and on the bank that
    // serves it (outSlot), both given back by ReleaseMedia and the slot.
    SERESULT LoadMedia(const uint8_t* data, CSeUsageSlot* slot);
    void UnloadMedia(CSeUsageSlot* slot);
    SeMediaInfo GetMedia(SeUniqueID mediaID, CSeUsageSlot*& outSlot);
    void ReleaseMedia(SeUniqueID mediaID);
    // The media's own copy (a media file or a prepared copy), no reference
    // taken; empty when it has none. Only the media lock is taken, so a
    // holder of it may ask.
    SeMediaInfo CurrentMediaCopy(SeUniqueID mediaID);
    uint32_t NumMedia() const { return m_uNumMedia; }

    // Preparation of media into copies of their own. PrepareMedia copies
    // the media of a bank's DATA chunk (read forward from the reader, or
    // from a bank that holds them); UnPrepareMedia gives them back.
    SERESULT PrepareMedia(CSeUsageSlot* slot, uint32_t dataChunkSize);
    void UnPrepareMedia(CSeUsageSlot* slot);
    // One source's media: copied from a bank, or read from its file.
    SERESULT LoadSingleMedia(const SeSrcTypeInfo& info);
    // As LoadSingleMedia, or gathered (in file and offset order) while a
    // preparation accumulates, for ProcessAccumulated.
    SERESULT PrepareSingleMedia(const SeSrcTypeInfo& info);
    void UnprepareSingleMedia(SeUniqueID mediaID);
    void ReleaseSingleMedia(SeUniqueID mediaID);
    // Registers the engine's own image of a media, without a copy; its
    // last release frees it with the free hook.
    SERESULT GELoadSingleMedia(const SeSrcTypeInfo& info);
    // Loads the accumulated media in order; on a failure those loaded
    // before it are given back (the caller undoes the preparations that
    // gathered them while still accumulating, which releases no media).
    SERESULT ProcessAccumulated();

    // Event preparation: the banks of the event's play actions and their
    // targets' media, counted per event (SE_IDNotFound for an id not in the
    // index). UnprepareEvent(event, complete) drops one count, or all.
    SERESULT PrepareEvent(const SeBankQueueItem& item, SeUniqueID eventID);
    SERESULT UnprepareEvent(SeUniqueID eventID);
    void UnprepareEvent(CSeEvent* event, bool complete);
    // Unprepares every prepared event completely.
    void ClearPreparedEvents();
    // Empties the accumulator and gives its memory back.
    void ClearAccumulator();
    uint32_t NumAccumulated() const { return m_uNumAccumulated; }
    const SeSrcTypeInfo& Accumulated(uint32_t index) const
    {
        BU_ASSERT(index < m_uNumAccumulated, "accumulated media index out of range");
        return m_PreparationAccumulator[index];
    }
    // Preparation gathers media instead of loading them one by one.
    bool m_bAccumulating = false;

    // A media file read whole into memory from the alloc hook, its start
    // aligned.
    struct SeAlignedPtrSet {
        void* pAllocated;
        uint8_t* pAlignedPtr;
        uint32_t uMediaSize;
    };
    SERESULT LoadMediaFile(const char* fileName, SeAlignedPtrSet& out);

    // The file name an STID chunk gave the bank ("name.bnk"), or null.
    const char* GetFileName(SeUniqueID bankID) const;
    void FlushFileNameTable();

    // Set once a bus was loaded: the first one becomes the master bus.
    bool m_bIsFirstBusLoaded = false;
    bool m_bFeedbackInBank = false;
    // Pool of the slots loaded for preparation: the start-up setting as
    // given, -1 when not set.
    SeMemPoolId m_uPrepareEventMemoryPoolID = SE_INVALID_POOL_ID;

private:
    // The one bank thread: its handle and the stack it was given.
    struct BankThread {
        nn::os::Thread thread;
        void* pStack = nullptr;
        uint32_t uStackSize = 0;
        bool bStarted = false;
    };
    static BankThread m_BankMgrThread;

    struct FileNameEntry {
        FileNameEntry* pNext;
        SeUniqueID bankID;
        char* pszName;
    };

    SERESULT ReadHeader();
    SERESULT ProcessMediaIndex(CSeUsageSlot* slot, uint32_t size);
    SERESULT ProcessData(CSeUsageSlot* slot, uint32_t size);
    SERESULT ProcessHircObject(CSeUsageSlot* slot, uint8_t type, uint32_t size);
    SERESULT SkipBytes(uint32_t size);
    SERESULT AddFileName(SeUniqueID bankID, uint8_t length);

    struct MediaItem {
        MediaItem* pNextItem;
        SeUniqueID key;
        SeMediaEntry entry;
    };
    MediaItem* FindMedia(SeUniqueID mediaID) const;
    // The media's entry, made with its first user when missing (existed
    // tells which); null without memory.
    MediaItem* FindOrCreateMedia(SeUniqueID mediaID, bool& existed);
    void FreeOwnCopy(SeMediaInfo& copy);
    void StoreOwnCopy(MediaItem* item, const SeMediaInfo& copy);
    static const SeMediaInfo* FirstBankCopy(const SeMediaEntry& entry);
    SERESULT CopyFromBank(SeMediaEntry& entry, const SeMediaInfo& bankCopy);
    SERESULT PrepareOne(MediaHeader& media, uint32_t& pendingSkip, uint32_t& lastPosition);
    void TermMediaIndex();
    void LoadMediaFileCommand(const SeBankQueueItem& item);
    void MediaSwap(const SeBankQueueItem& item);
    void UnloadMediaFileCommand(const SeBankQueueItem& item);
    SERESULT StartThread();
    // Drops one user; the last one unlinks and frees the entry.
    void ReleaseMediaEntry(MediaItem* item);
    // Records the slot's copy of the media; false without memory.
    static bool SetBankSlot(SeMediaEntry& entry, CSeUsageSlot* slot, const SeMediaInfo& info);

    struct QueueNode {
        QueueNode* pNext;
        SeBankQueueItem item;
    };
    SERESULT InitQueue();
    void TermQueue();
    void ExecuteOne(SeBankQueueItem& item);
    void UnloadBankCommand(const SeBankQueueItem& item);
    // Hands an unloaded slot to the audio thread (message kind 26).
    void KillBank(CSeUsageSlot* slot);
    // Releases the slot's objects and its reference, without a callback.
    void DestroySlot(CSeUsageSlot* slot);
    // A load failed into a prepared slot: what it added goes (its data and
    // media, its index when the slot had none, the objects from itemsBefore
    // on); the prepared part stays.
    void UndoFailedLoad(CSeUsageSlot* slot, uint32_t itemsBefore, bool hadIndex);
    // Unprepares every event and every bank, then removes and destroys every bank left in
    // the list.
    void UnloadAll();
    SERESULT PrepareBankInternal(const SeBankQueueItem& item, SeUniqueID bankID, SeLoadBankDataMode mode,
                                 bool fromPrepareBank);
    void UnprepareBankCommand(const SeBankQueueItem& item);
    // Prepares (or gives back) the game syncs of a group, with the media
    // their nodes need.
    void SupportedGameSyncCommand(const SeBankQueueItem& item);
    void PrepareEventCommand(const SeBankQueueItem& item);
    void UnprepareEventCommand(const SeBankQueueItem& item);
    // One play action of an event: its bank gains a preparation, then its
    // target's media; undone by UnpreparePlayAction.
    SERESULT PreparePlayAction(const SeBankQueueItem& item, const CSeActionPlay& play);
    void UnpreparePlayAction(const CSeActionPlay& play);
    // Gives back one preparation of a listed bank.
    void ReleaseBankPreparation(SeUniqueID bankID);
    void UnPrepareAllBank();
    // Unloads every bank loaded as a bank (prepared-only banks stay), each
    // waited for until the audio thread has released it.
    void ClearBanksInternal(const SeBankQueueItem& item);

    CSeBankReader m_BankReader;
    // Wakes the bank thread: a command was queued, or it is asked to end.
    nn::os::LightEvent m_eventQueue{false};
    std::atomic<bool> m_bStopThread{false};
    // Guards the command queue and its free nodes (cookie registration
    // happens under it too).
    mutable CSeLock m_queueLock;
    QueueNode* m_pQueueHead = nullptr;
    QueueNode* m_pQueueTail = nullptr;
    QueueNode* m_pFreeNodes = nullptr;
    QueueNode* m_pNodeBlock = nullptr;
    uint32_t m_uNumQueued = 0;
    CSeBankList m_BankList;
    CSeBankCallbackMgr m_CallbackMgr;
    // Guards the media index: its buckets, entries and their counts.
    CSeLock m_MediaLock;
    MediaItem* m_MediaHashTable[SE_HASH_SIZE] = {};
    uint32_t m_uNumMedia = 0;
    // Used by the bank thread only.
    SeSrcTypeInfo* m_PreparationAccumulator = nullptr;
    uint32_t m_uNumAccumulated = 0;
    uint32_t m_uAccumulatorCapacity = 0;
    FileNameEntry* m_BankIDToFileName[kFileNameBuckets] = {};
};
