// The package manager: the table of package descriptions (the main package
// and those named by package-information chunks), the table of loaded
// packages with their reference and activation counts across dependencies,
// the load queue (one load at a time) and the deletion of unloaded packages.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Package/PKLoadingPriorities.h"
#include "Engine/Package/PKPackageInfo.h"

class GOGameObj;
class PKPackageBC;

class PKPackageMgrBC : public LDLoader {
public:
    static constexpr unsigned int kPackageCount = 4096;
    static constexpr unsigned int kMainPackage = 1;
    static constexpr unsigned int kMaxQueued = 255;
    static constexpr unsigned int kNoHandle = 0xFFFFFFFFu;

    // Package state word.
    static constexpr uint32_t kStateActive = 0x1;
    static constexpr uint32_t kStateUnloadPending = 0x2;
    static constexpr uint32_t kStateQueued = 0x4;
    static constexpr uint32_t kStateActivationRequested = 0x8;
    static constexpr uint32_t kStateThreadRunning = 0x10;
    static constexpr uint32_t kStateKeepState = 0x40;
    static constexpr uint32_t kStateFailed = 0x100;
    static constexpr uint32_t kStateLoaded = 0x200;
    static constexpr uint32_t kStatePostLoading = 0x2000;
    static constexpr uint32_t kStateJoined = 0x4000;
    static constexpr uint32_t kStatePostInitialised = 0x10000;
    static constexpr uint32_t kStateReload = 0x40000;

    PKPackageMgrBC();
    ~PKPackageMgrBC() override;

    PKPackageBC* LoadPackage(unsigned int index, unsigned int requester, unsigned int loadFlags,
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
    void UpdateActiveLanguage(bool waitForLoads);
    void AddGOToDelete(GOGameObj* object);
    void RemoveCRCFromPak(unsigned int index);

    // Environment names of loaded packages: name CRC to environment handle.
    void AddEnvironmentName(unsigned int nameCRC, unsigned int handle);
    unsigned int FindEnvironment(unsigned int nameCRC) const;

    PKPackageBC* GetPackage(unsigned int index) const;
    const PKPackageInfo* GetPackageInfo(unsigned int index) const;
    PKPackageBC* GetFirstPackage() const { return mpPackageList; }
    PKPackageBC* GetCurrentLoad() const { return mpCurrentLoad; }
    unsigned int GetQueueCount() const { return muiQueueCount; }
    bool HasUnloadMark(unsigned int index) const { return index < kPackageCount && maUnloadMarks[index] != 0; }

private:
    bool StoreInfo(unsigned int index, const PKPackageInfo& info);
    void DropCyclicInfos(const std::vector<unsigned int>& written);
    bool OnCycle(unsigned int index, std::vector<uint8_t>& colour) const;
    void Revive(PKPackageBC* package);
    void MarkUnloaded(PKPackageBC* package);
    void AppendToList(PKPackageBC* package);
    void Unlink(PKPackageBC* package);
    void RemoveFromQueue(PKPackageBC* package);
    void WaitForLoadEnd(PKPackageBC* package);
    void DeletePackage(PKPackageBC* package);
    unsigned int SweepPass(bool& locksTaken);
    bool KeptBySweep(PKPackageBC* package);
    void DeleteObjects(bool whatever);

    PKPackageBC* mpPackageList = nullptr;
    uint8_t maUnloadMarks[kPackageCount] = {};
    PKPackageBC* mapPackages[kPackageCount] = {};
    PKPackageInfo* mapInfos[kPackageCount] = {};
    unsigned int muiQueueCount = 0;
    PKPackageBC* mapQueue[kMaxQueued] = {};
    PKPackageBC* mpCurrentLoad = nullptr;
    // Stand-in for the lockable environment hash table (109 buckets), until
    // the containers land: pairs of name CRC and handle.
    std::vector<std::pair<unsigned int, unsigned int>> mEnvironmentNames;
    mutable BUCriticalSection mLock;
    // Stand-in for the list linked through the objects' package link.
    std::vector<GOGameObj*> mObjectsToDelete;
};
