// Portable part of a package: one per package index that is loaded or being
// loaded. It reads its file on a loading thread of its own, dispatching each
// top-level chunk to code of its own or to the loader registered for the
// chunk's type, initialises its game objects, and is then post-initialised,
// activated, deactivated and finally deleted on the main thread.
//
//   package->Preload(index, requester, flags, priority, cachePriority);
//   package->StartLoad();          // the loading thread runs Load()
//   ...                            // PKPackage::Update every frame
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameLogic/GLPostedMessageList.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/PKHUDLibs.h"
#include "Engine/Package/PKLoadingPriorities.h"
#include "Engine/Package/PKStringTableLib.h"

class ADOcclusionMap;
class BUStream;
class GEEngineMgrBC;
class GOGameObj;
class GRFoliageInfo;
class GRProjectedDecalInfo;
class LDChunk;
class NMNavMeshMap;
class PKPackageLoadingThread;
class PKPackage;
class PKEnvironment;
class PKPackageMgrBC;
class STIOStream;

class PKPackageBC {
public:
    // State word; every change is an atomic OR or AND.
    static constexpr uint32_t kStateActive = 0x1;
    static constexpr uint32_t kStateUnloadPending = 0x2;
    static constexpr uint32_t kStateQueued = 0x4;
    static constexpr uint32_t kStateActivationRequested = 0x8;
    static constexpr uint32_t kStateThreadRunning = 0x10;
    static constexpr uint32_t kStateKeepState = 0x40;
    static constexpr uint32_t kStateFailed = 0x100;
    static constexpr uint32_t kStateLoaded = 0x200;
    static constexpr uint32_t kStateWaitingDiscardable = 0x400;
    static constexpr uint32_t kStateInitialisingObjects = 0x1000;
    static constexpr uint32_t kStatePostLoading = 0x2000;
    static constexpr uint32_t kStateJoined = 0x4000;
    static constexpr uint32_t kStateChunksRead = 0x8000;
    static constexpr uint32_t kStatePostInitialised = 0x10000;
    static constexpr uint32_t kStateRenderCamMaskPending = 0x20000;
    static constexpr uint32_t kStateReload = 0x40000;

    // Load flags.
    static constexpr uint32_t kLoadFlagCachedOpen = 0x1;
    static constexpr uint32_t kLoadFlagHiResRefresh = 0x4;
    static constexpr uint32_t kLoadFlagHiResDisabled = 0x8;
    static constexpr uint32_t kLoadFlagLockedMemory = 0x20;
    static constexpr uint32_t kLoadFlagQuietMissing = 0x40;
    static constexpr uint32_t kLoadFlagNoFile = 0x80;

    static constexpr unsigned int kMainPackage = 1;
    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;
    static constexpr GameObjHandle kNoRequester = kNoGameObjHandle;
    static constexpr unsigned int kLanguageSlotCount = 32;
    static constexpr unsigned int kHeaderRecordSize = 264;
    static constexpr unsigned int kTextsPayloadMax = 512;
    static constexpr unsigned int kPackageValuesSize = 16;
    static constexpr unsigned int kNameSize = 128;
    static constexpr unsigned int kParentInfoCapacity = 1024;
    // An environment's handle: package index above, environment index below.
    static constexpr unsigned int kEnvironmentShift = 16;
    static constexpr unsigned int kMaxEnvironments = 1u << kEnvironmentShift;
    // Engine messages.
    static constexpr unsigned int kMsgPackageLoaded = 8;
    static constexpr unsigned int kMsgFileError = 13;

    explicit PKPackageBC(PKPackageMgrBC& manager);
    virtual ~PKPackageBC();
    PKPackageBC(const PKPackageBC&) = delete;
    PKPackageBC& operator=(const PKPackageBC&) = delete;

    void Preload(unsigned int index, GameObjHandle requester, unsigned int loadFlags, LoadingPriorities_e priority,
                 unsigned int cachePriority);
    // Starts the loading thread.
    void StartLoad();
    // The loading itself, on the loading thread.
    void Load();
    // The chunk loop over the package's stream; nonzero when it stopped
    // early (failed stream, quit).
    int LoadChunks(BUStream& stream, bool inMemory);
    virtual void PostLoad();
    // Main thread, every frame: post-initialisation, activation, clean-up.
    void Update();
    void Activate(bool on);
    void CleanUp();

    void AddGameObj(GOGameObj* object);
    void RegisterGameObjs();
    void SetGlobalRenderCamMask(unsigned int mask);
    void Pause(unsigned int mask);
    // Called by the game-object loader after chunk 4, on the loading thread.
    void PostGameObjLoadChunk();
    // Parent links of the package's objects, noted by the game-object loader
    // and applied once the objects of chunk 4 are loaded. False (nothing
    // noted) for a parent hash of 0 or 0xFFFFFFFF or when the table is full.
    bool AddParentInfoForGO(GameObjHandle child, unsigned int parentCRC, unsigned int boneCRC);
    // Attaches every noted child to its parent, in order, then frees the table.
    void ProcessParentInfoForGO();
    unsigned int GetParentInfoCount() const { return muiParentInfoCount; }
    // Within one scope, hold the stream lock with BUScopedLock; LockStream
    // and UnlockStream are for a hold that spans calls (a package acquired,
    // then released by another function).
    BUCriticalSection& GetStreamLock() { return mStreamLock; }
    void LockStream() { mStreamLock.Enter(); }
    void UnlockStream() { mStreamLock.Leave(); }
    bool AnyPostMessagePending() const;
    bool HasDependentPackage() const;
    // visited: indexes already looked at, or null.
    bool IsAllDiscardableDataLoaded(std::bitset<4096>* visited) const;

    // Language map (chunk 25) and the language selection it drives; a new
    // selection reads the string tables again.
    void LoadLanguageMap(LDChunk& chunk, BUStream& stream);
    void UpdateActiveLanguage();

    // String tables (chunk 18).
    void LoadStringTableLibrary(LDChunk& chunk, BUStream& stream);
    const PKStringTableLib& GetStringTables() const { return mStringTables; }
    const char16_t* GetLocalizedString(unsigned int table, unsigned int string, unsigned int sub) const
    {
        return mStringTables.GetLocalizedString(table, string, sub);
    }
    unsigned int GetSubStringCount(unsigned int table, unsigned int string) const
    {
        return mStringTables.GetSubStringCount(table, string);
    }
    bool GetSubStringTimes(unsigned int table, unsigned int string, unsigned int sub, float& start, float& end) const
    {
        return mStringTables.GetSubStringTimes(table, string, sub, start, end);
    }

    // HUD windows (chunk 19) and HUD 3D objects (chunk 67).
    void LoadHUDWindowsLib(LDChunk& chunk, BUStream& stream);
    void LoadHUD3DObjLib(LDChunk& chunk, BUStream& stream);
    const PKHUDLibs& GetHUDLibs() const { return mHUDLibs; }

    // The package's foliage (chunk 24) and projected decals (chunk 71),
    // registered while the package is active; null without.
    void LoadFoliage(LDChunk& chunk, BUStream& stream);
    void LoadProjectedDecals(LDChunk& chunk, BUStream& stream);
    GRFoliageInfo* GetFoliage() const { return mpFoliage; }
    GRProjectedDecalInfo* GetProjectedDecals() const { return mpProjectedDecals; }

    // Environments (chunk 48): one a sub-chunk after the count; a record
    // whose header the package's language rejects leaves its slot empty.
    void LoadEnvironments(LDChunk& chunk, BUStream& stream);
    void LoadEnvironment(LDChunk& chunk, BUStream& stream, unsigned int index);
    void LoadOcclusionPrims(LDChunk& chunk, BUStream& stream, unsigned int index);
    unsigned int GetEnvironmentCount() const { return muiEnvironmentCount; }
    const PKEnvironment* GetEnvironment(unsigned int index) const;
    // The parts of the environment to register (PKEnvironment::kActivate*):
    // on an active package the changed ones register or unregister at once.
    // Out of range does nothing. Main thread.
    void ActivateEnvironment(unsigned int index, unsigned int bits);
    // Stored, and applied to the environment's octree and registered occluders.
    void SetEnvRenderCamMask(unsigned int index, unsigned int mask);
    // One occlusion primitive with the clipping manager, with the package's mask.
    void RegisterOccluder(unsigned int env, unsigned int prim);
    void UnregisterOccluder(unsigned int env, unsigned int prim);
    unsigned int GetEnvRenderCamMask(unsigned int index) const;
    int FindOccluderIndexFromCRC(unsigned int env, unsigned int crc) const;
    int FindLightGridIndexFromCRC(unsigned int env, unsigned int crc) const;
    // The environment's audio occlusion map, or null.
    ADOcclusionMap* GetAudioOcclusionMap(unsigned int env) const;
    // A material of that map by name hash, or -1.
    int FindAudioOcclusionMatIndexFromCRC(unsigned int env, unsigned int crc) const;
    // The environment's navigation-mesh map, or null; its mesh count, or 0;
    // a mesh of it by name hash, or -1.
    NMNavMeshMap* GetNavMeshMap(unsigned int env) const;
    unsigned int GetNavMeshCount(unsigned int env) const;
    int FindNavMeshIndexFromCRC(unsigned int env, unsigned int crc) const;

    uint32_t GetState() const { return muiState.load(); }
    void SetState(uint32_t bits) { muiState.fetch_or(bits); }
    void ClearState(uint32_t bits) { muiState.fetch_and(~bits); }
    bool IsLoading() const { return (GetState() & kStateQueued) != 0; }
    // True on the package's own loading thread while it runs.
    bool IsCallerLoadingThread() const;
    bool HasLoadingThread() const { return mpLoadingThread.load() != nullptr; }
    PKPackageLoadingThread* GetLoadingThread() const { return mpLoadingThread.load(); }
    bool IsStreamFailed() const;
    STIOStream* GetStream() const { return mpStream; }
    // Something the package's data describes could not be created (no
    // memory, a full table): logged with its name and the reason, counted
    // for the exit summary; the load then stops and fails rather than leave
    // the package half-built.
    void ReportCreationFailure(const char* what, unsigned int nameCRC, const char* why);
    bool HasCreationFailed() const { return mbCreationFailed.load(); }
    // Creations failed in every package load since the program started.
    static uint32_t GetCreationFailureCount() { return smuiCreationFailures.load(); }

    unsigned int GetIndex() const { return muiIndex; }
    const char* GetName() const { return mszName; }
    const char* GetDescription() const { return mszDescription; }
    const uint8_t* GetPackageValues() const { return maPackageValues; }
    GOGameObj* GetFirstObject() const { return mpObjects; }
    const uint8_t* GetLanguageMap() const { return maLanguageMap; }
    unsigned int GetLanguageSlotCount() const { return muiLanguageSlotCount; }
    unsigned int GetLanguageSlot() const { return muiLanguageSlot; }
    uint32_t GetLanguageMask() const { return muiLanguageMask; }
    unsigned int GetRenderCamMask() const { return muiRenderCamMask; }
    unsigned int GetPausedMask() const { return muiPausedMask; }
    GLPostedMessageList& GetDelayedMessages() { return mDelayedMessages; }
    GameObjHandle GetRequester() const { return mhRequester; }

    // Test hook: the engine the packages ask (quit flag, language, frame
    // counter, step); null asks the engine manager.
    static GEEngineMgrBC* smpEngine;

    unsigned int muiLoadFlags = 0;
    unsigned int muiCachePriority = 100;
    // Set on the main thread, raised by the discardable-data loader's thread.
    std::atomic<LoadingPriorities_e> meLoadingPriority{LOADING_PRIORITY_NORMAL};
    PKPackage* mpNext = nullptr;
    int32_t miRefCount = 1;
    int32_t miActivationCount = 0;
    std::atomic<int32_t> miStreamUsers{0};
    float mfTimeScale = 1.0f;
    // Seconds of engine time the package has spent active, counted by its
    // per-frame update; the debug family hands out its address. Main thread.
    float mfUserTime = 0.0f;
    // Seconds since the stream was last used: aged by the main thread, read
    // and reset by the discardable-data loader.
    std::atomic<float> mfStreamAge{0.0f};

private:
    static std::atomic<uint32_t> smuiCreationFailures;
    // Set by the loading thread, read by the loaders it runs and the update.
    std::atomic<bool> mbCreationFailed{false};

protected:
    static GEEngineMgrBC* Engine();
    static bool IsQuitting();
    PKPackageMgrBC& Manager() const { return mManager; }
    void JoinLoadingThread();
    void ReportFileError();
    void SendToRequester();
    void HandOverDelayedMessages();
    void ActivateNow();
    void RegisterEnvironments(bool on);
    // The HUD windows' active flag and the HUD 3D objects' flag, set or cleared.
    void ActivateHUD(bool on);
    // The foliage and the decals with their managers.
    void RegisterEffects(bool on);
    // Resolution of the HUD parts after the objects of chunk 4 are loaded.
    void ResolveHUD();
    void LoadVisibleHUDWindowsData();
    void ApplyEffectsRenderCamMask(unsigned int mask);
    void ReleaseEffects();

private:
    friend class PKPackageLoadingThread;

    struct ParentInfo {
        GameObjHandle child;
        uint32_t parentCRC;
        uint32_t boneCRC;
    };

    void SetStreamPriority();
    bool OpenStream();
    void ReportReadFailure() const;
    void ReportRefusedPart(unsigned int index, const char* part) const;
    void WaitForDiscardableData();
    void InitObjects();
    void DispatchChunk(LDChunk& chunk, BUStream& stream, bool& stop);
    void LoadHeader(LDChunk& chunk, BUStream& stream);
    void LoadTexts(LDChunk& chunk, BUStream& stream);
    void LoadPackageValues(LDChunk& chunk, BUStream& stream);
    void SelectLanguageSlot();
    void ReloadStringTables();
    void DeleteObjects();

    PKPackageMgrBC& mManager;
    uint8_t maPackageValues[kPackageValuesSize] = {};
    uint8_t maLanguageMap[kLanguageSlotCount] = {};
    unsigned int muiLanguageSlotCount = 0;
    unsigned int muiLanguageSlot = 0;
    uint32_t muiLanguageMask = 0;
    unsigned int muiRenderCamMask = 15;
    std::atomic<uint32_t> muiState{0};
    STIOStream* mpStream = nullptr;
    unsigned int muiIndex = kNoIndex;
    char mszName[kNameSize] = {};
    char mszDescription[kNameSize] = {};
    GOGameObj* mpObjects = nullptr;
    GameObjHandle mhRequester = kNoRequester;
    unsigned int muiPausedMask = 0;
    unsigned long long muiStringTableLibraryPos = ~0ull;
    PKEnvironment* mpEnvironments = nullptr;
    unsigned int muiEnvironmentCount = 0;
    PKStringTableLib mStringTables;
    PKHUDLibs mHUDLibs;
    GRFoliageInfo* mpFoliage = nullptr;
    GRProjectedDecalInfo* mpProjectedDecals = nullptr;
    GLPostedMessageList mDelayedMessages;
    // Serialises the users of the file stream: the loading thread and the discardable-data loader.
    BUCriticalSection mStreamLock;
    std::atomic<PKPackageLoadingThread*> mpLoadingThread{nullptr};
    // Set by the loading thread while it runs: the system id of that thread.
    std::atomic<uint32_t> muiLoadingThreadID{0};
    bool mbGameObjChunkSeen = false;
    // Allocated at the first entry, freed once processed.
    ParentInfo* mpParentInfo = nullptr;
    unsigned int muiParentInfoCount = 0;
};
