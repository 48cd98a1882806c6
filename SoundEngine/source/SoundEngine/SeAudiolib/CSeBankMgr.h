// Loads one bank into one usage slot on the bank thread: header checks,
// media index and data, hierarchy objects (created, or shared with the
// bank that loaded them first), bank file names, global settings and the
// obstruction/occlusion curves. Every count and size read from the bank is
// bounded by its chunk before use. The bank queue and its thread (still the
// stand-in's) call in here.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeBankCallbackMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankList.h"
#include "SoundEngine/SeAudiolib/CSeBankReader.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeManagersStandIn.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBodyReader;

enum SeLoadBankDataMode : uint8_t {
    SeLoadBankDataMode_OneBlock = 0,
    SeLoadBankDataMode_MediaAndStructure = 1,
    SeLoadBankDataMode_Structure = 2,
    SeLoadBankDataMode_Media = 3,
};

// Source types of a source description.
inline constexpr uint8_t SrcTypeFile = 1;
inline constexpr uint8_t SrcTypeMemory = 3;

// A sound's source as its bank describes it.
struct SeBankSourceData {
    uint32_t m_PluginID;
    SeMediaInformation m_MediaInfo;
    // Plug-in parameters in place in the bank data.
    const void* m_pParam;
    uint32_t m_uSize;
};

// Where one copy of a media lies.
struct SeMediaInfo {
    const uint8_t* pInMemoryData;
    uint32_t uInMemoryDataSize;
};

// Every copy of one media: its own copy (none yet) and the banks whose
// data holds it, with the number of its users.
struct SeMediaEntry {
    struct BankSlotRecord {
        CSeUsageSlot* pSlot;
        SeMediaInfo info;
    };
    SeMediaInfo m_preparedMediaInfo = {};
    BankSlotRecord* m_BankSlots = nullptr;
    uint32_t m_uNumBankSlots = 0;
    uint32_t uRefCount = 1;
    SeUniqueID m_sourceID = SE_INVALID_UNIQUE_ID;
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

    SERESULT Init();
    // Drops the queued commands (none runs), releases every bank still in
    // the list, closes the reader and frees the file name table.
    void Term();

    // Appends a command (its cookie registered first); SE_Fail when no
    // queue node could be had.
    SERESULT QueueBankCommand(const SeBankQueueItem& item);
    // Runs the queued commands in order until the queue is empty, each
    // ending with its completion callback.
    void ExecuteCommand();
    void NotifyCompletion(const SeBankQueueItem& item, SERESULT result);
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
    uint32_t NumMedia() const { return m_uNumMedia; }

    // The file name an STID chunk gave the bank ("name.bnk"), or null.
    const char* GetFileName(SeUniqueID bankID) const;
    void FlushFileNameTable();

    // Set once a bus was loaded: the first one becomes the master bus.
    bool m_bIsFirstBusLoaded = false;
    bool m_bFeedbackInBank = false;
    // Pool of the slots loaded for preparation, -1 when not set.
    SeMemPoolId m_uPrepareEventMemoryPoolID = SE_INVALID_POOL_ID;

private:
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
    // Removes and destroys every bank in the list.
    void UnloadAll();

    CSeBankReader m_BankReader;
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
    FileNameEntry* m_BankIDToFileName[kFileNameBuckets] = {};
};
