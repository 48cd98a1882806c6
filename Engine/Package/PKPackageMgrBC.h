// The package manager: the table of package descriptions (the main package
// and those named by package-information chunks), the table of loaded
// packages with their reference and activation counts across dependencies,
// the load queue (one load at a time) and the deletion of unloaded packages.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Package/PKLoadingPriorities.h"
#include "Engine/Package/PKPackageBC.h"
#include "Engine/Package/PKPackageInfo.h"

class GOGameObj;
class PKPackage;

class PKPackageMgrBC : public LDLoader {
public:
    static constexpr unsigned int kPackageCount = 4096;
    static constexpr unsigned int kMainPackage = 1;
    static constexpr unsigned int kMaxQueued = 255;
    static constexpr unsigned int kNoHandle = 0xFFFFFFFFu;

    // Package state word.
    static constexpr uint32_t kStateActive = PKPackageBC::kStateActive;
    static constexpr uint32_t kStateUnloadPending = PKPackageBC::kStateUnloadPending;
    static constexpr uint32_t kStateQueued = PKPackageBC::kStateQueued;
    static constexpr uint32_t kStateActivationRequested = PKPackageBC::kStateActivationRequested;
    static constexpr uint32_t kStateThreadRunning = PKPackageBC::kStateThreadRunning;
    static constexpr uint32_t kStateKeepState = PKPackageBC::kStateKeepState;
    static constexpr uint32_t kStateFailed = PKPackageBC::kStateFailed;
    static constexpr uint32_t kStateLoaded = PKPackageBC::kStateLoaded;
    static constexpr uint32_t kStatePostLoading = PKPackageBC::kStatePostLoading;
    static constexpr uint32_t kStateJoined = PKPackageBC::kStateJoined;
    static constexpr uint32_t kStatePostInitialised = PKPackageBC::kStatePostInitialised;
    static constexpr uint32_t kStateReload = PKPackageBC::kStateReload;

    PKPackageMgrBC();
    ~PKPackageMgrBC() override;

    PKPackage* LoadPackage(unsigned int index, unsigned int requester, unsigned int loadFlags,
                           LoadingPriorities_e priority);
    void UnkillPackage(unsigned int index);
    void UnloadPackage(unsigned int index);
    void ReloadPackage(unsigned int index, unsigned int requester, unsigned int loadFlags,
                       LoadingPriorities_e priority);
    bool ActivatePackage(unsigned int index);
    bool DeactivatePackage(unsigned int index, bool keepState);
    void ProcessLoadQueue(bool force);
    void Update(float step, bool force);
    void Free();

    int LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package) override;
    // Reads a package-information chunk held by the package of holderIndex.
    void LoadPackagesInfo(LDChunk& chunk, BUStream& stream, unsigned int holderIndex);

    void SetPackageLoadFlags(unsigned int index, unsigned int flags);
    void SetPackageCachePriority(unsigned int index, unsigned int priority);
    bool IsChildOf(unsigned int index, unsigned int other) const;
    // Every package takes the active language. With waitForLoads (the
    // discardable-data loader's thread), a package still reading its chunks
    // is waited for first.
    void UpdateActiveLanguage(bool waitForLoads);
    void AddGOToDelete(GOGameObj* object);
    void RemoveCRCFromPak(unsigned int index);

    // Environment names of loaded packages: name CRC to environment handle;
    // a name entered again takes the new handle.
    void AddEnvironmentName(unsigned int nameCRC, unsigned int handle);
    unsigned int FindEnvironment(unsigned int nameCRC) const;

    // Enters a package that named its own index (chunk 17) in the table.
    void EnterPackage(unsigned int index, PKPackage* package);

    PKPackage* GetPackage(unsigned int index) const;
    // Under the lock: the package with one more stream user, or null when
    // it does not exist or is marked for unloading. A package is not deleted
    // while it has stream users; the caller takes the count back.
    PKPackage* AcquireStreamUser(unsigned int index);
    const PKPackageInfo* GetPackageInfo(unsigned int index) const;
    PKPackage* GetFirstPackage() const { return mpPackageList; }
    // The current load: the package whose loading thread has been started
    // and whose load has not been forgotten yet; null when none. Any thread.
    PKPackage* GetLoadingPackage() const { return mpCurrentLoad.load(); }
    unsigned int GetQueueCount() const { return muiQueueCount; }
    bool HasUnloadMark(unsigned int index) const { return index < kPackageCount && maUnloadMarks[index] != 0; }

private:
    bool StoreInfo(unsigned int index, const PKPackageInfo& info);
    void DropCyclicInfos(const std::vector<unsigned int>& written);
    // The dependency walk's marks of a record, and one record of its path
    // with the position of the next dependency to look at.
    enum WalkMark : uint8_t { kWalkUnseen, kWalkOnPath, kWalkClear, kWalkLeadsToCycle };
    struct WalkStep {
        unsigned int uiIndex;
        unsigned int uiNext;
    };
    bool LeadsToCycle(unsigned int start, std::vector<uint8_t>& marks, std::vector<WalkStep>& path) const;
    void Revive(PKPackage* package);
    void MarkUnloaded(PKPackage* package);
    void SetUnloadMark(unsigned int index, uint8_t mark);
    void AppendToList(PKPackage* package);
    bool IsHoldable(const PKPackage* package) const;
    bool IsReadingChunks(const PKPackage* package) const;
    void Unlink(PKPackage* package);
    void RemoveFromQueue(PKPackage* package);
    void WaitForLoadEnd(PKPackage* package);
    void DeletePackage(PKPackage* package);
    // The resource loaders' locks, taken before the first deletion of an
    // update and held to the end of its sweep: the discardable loader's
    // loading-manager lock, then the reference-request thread's.
    class SweepLocks {
    public:
        void Take();

    private:
        std::optional<BUScopedLock<BUCriticalSection>> mLoader;
        std::optional<BUScopedLock<BUCriticalSection>> mRefRequests; // left first
    };
    unsigned int SweepPass(SweepLocks& locks);
    bool KeptBySweep(PKPackage* package);
    void DeleteObjects(bool whatever);

    PKPackage* mpPackageList = nullptr;
    uint8_t maUnloadMarks[kPackageCount] = {};
    PKPackage* mapPackages[kPackageCount] = {};
    PKPackageInfo* mapInfos[kPackageCount] = {};
    unsigned int muiQueueCount = 0;
    PKPackage* mapQueue[kMaxQueued] = {};
    std::atomic<PKPackage*> mpCurrentLoad{nullptr};
    // Stand-in for the lockable environment hash table (109 buckets), until
    // the containers land: pairs of name CRC and handle.
    std::vector<std::pair<unsigned int, unsigned int>> mEnvironmentNames;
    // Guards the package and information tables, the unload marks, the package
    // list's links, the stream-user counts as they are taken, and the environment names.
    mutable BUCriticalSection mLock;
    // Stand-in for the list linked through the objects' package link.
    std::vector<GOGameObj*> mObjectsToDelete;
};
