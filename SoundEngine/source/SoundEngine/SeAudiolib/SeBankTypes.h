// The bank manager's shared types: bank commands as they are queued, their
// completion callback, and where a source's media lies.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

enum SeBankLoadFlag : uint8_t {
    SeBankLoadFlag_None = 0,
    SeBankLoadFlag_InMemory = 1,
    SeBankLoadFlag_UsingFileID = 2,
};

using SeBankCallbackFunc = void (*)(SeUniqueID bankID, SERESULT result, SeMemPoolId memPoolId, void* cookie);

// Commands of the bank queue.
enum SeBankQueueItemType : uint8_t {
    QueueItemLoad = 0,
    QueueItemUnload = 1,
    QueueItemPrepareEvent = 2,
    QueueItemUnprepareEvent = 3,
    QueueItemSupportedGameSync = 4,
    QueueItemUnprepareAllEvents = 5,
    QueueItemPrepareBank = 6,
    QueueItemUnprepareBank = 7,
    QueueItemClearBanks = 8,
    QueueItemLoadMediaFile = 9,
    QueueItemUnloadMediaFile = 10,
    QueueItemLoadMediaFileSwap = 11,
};

// What a bank preparation loads.
enum SeBankContent : uint32_t {
    SeBankContent_StructureOnly = 0,
    SeBankContent_All = 1,
};

// Who is told when a bank command ends.
struct SeBankCallbackInfo {
    SeBankCallbackFunc pfnBankCallback;
    void* pCookie;
};

// A bank command as the bank queue takes it: what it works on depends on
// its type.
struct SeBankQueueItem {
    // Load and unload.
    struct LoadInfo {
        SeUniqueID BankID;
        SeMemPoolId memPoolId;
        const void* pInMemoryBank;
        uint32_t ui32InMemoryBankSize;
    };
    // Prepare and unprepare events: one id, or an array of them from the
    // default pool that the bank thread frees.
    struct PrepareEventInfo {
        uint32_t numEvents;
        union {
            SeUniqueID eventID;
            SeUniqueID* pEventID;
        };
    };
    // Game-sync support: one id or an array, as for events.
    struct GameSyncInfo {
        SeGroupType eGroupType;
        bool bSupported;
        SeUniqueID uGroupID;
        uint32_t uNumGameSync;
        union {
            SeUniqueID uGameSyncID;
            SeUniqueID* pGameSyncID;
        };
    };
    // Prepare and unprepare bank.
    struct PrepareBankInfo {
        SeUniqueID BankID;
        SeBankContent uFlags;
    };
    // Media files: the file name comes from the default pool and is freed
    // by the bank thread once used.
    struct MediaFileInfo {
        SeUniqueID MediaID;
        char* pszAllocatedFileName;
    };

    SeBankQueueItemType eType;
    SeBankCallbackInfo callbackInfo;
    SeBankLoadFlag bankLoadFlag;
    union {
        LoadInfo load;
        PrepareEventInfo prepare;
        GameSyncInfo gameSync;
        PrepareBankInfo bankPreparation;
        MediaFileInfo mediaFile;
    };
};

// Source types of a source description: streamed from a file, produced by a
// source plug-in, or media in memory.
inline constexpr uint8_t SrcTypeNone = 0;
inline constexpr uint8_t SrcTypeFile = 1;
inline constexpr uint8_t SrcTypeModelled = 2;
inline constexpr uint8_t SrcTypeMemory = 3;

// Where a source's media is.
struct SeMediaInformation {
    SeUniqueID sourceID;
    uint32_t uFileID;
    uint32_t uFileOffset;
    uint32_t uInMemoryMediaSize;
    bool bIsLanguageSpecific;
    bool bPrefetch;
    uint8_t Type;
    bool bHasSource;
    bool bExternallySupplied;
    bool bIsFromRSX;
};

struct SeSrcTypeInfo {
    SeMediaInformation mediaInfo;
    const void* pInMemoryData;
    uint32_t dwID;
};
