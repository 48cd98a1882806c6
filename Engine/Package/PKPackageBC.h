// Stand-in: a package of the package table until package loading lands. It
// keeps the state word and the counters the package manager works with;
// StartLoad starts no thread: tests end a load by clearing 0x4 and 0x10.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Package/PKLoadingPriorities.h"

class PKPackageMgrBC;

class PKPackageBC {
public:
    explicit PKPackageBC(PKPackageMgrBC& manager) : mManager(manager) {}
    virtual ~PKPackageBC() = default;

    void Preload(unsigned int index, unsigned int requester, unsigned int loadFlags, LoadingPriorities_e priority,
                 unsigned int cachePriority);
    void StartLoad();
    // Joins a finished load (0x10 clear) and marks it loaded.
    void Update();
    void Activate(bool on);
    void CleanUp();
    bool AnyPostMessagePending() const { return mbStandInPostMessagePending; }
    bool HasDependentPackage() const;
    void UpdateActiveLanguage() {}

    uint32_t GetState() const { return muiState.load(); }
    void SetState(uint32_t bits) { muiState.fetch_or(bits); }
    void ClearState(uint32_t bits) { muiState.fetch_and(~bits); }

    unsigned int muiIndex = 0xFFFFFFFFu;
    unsigned int muiLoadFlags = 0;
    unsigned int muiCachePriority = 100;
    LoadingPriorities_e meLoadingPriority = LOADING_PRIORITY_NORMAL;
    unsigned int muiRequester = 0xFFFFFFFFu;
    PKPackageBC* mpNext = nullptr;
    int32_t miRefCount = 1;
    int32_t miActivationCount = 0;
    std::atomic<int32_t> miStreamUsers{0};
    bool mbHasLoadingThread = false;
    bool mbStreamFailed = false;
    bool mbStandInPostMessagePending = false;

private:
    PKPackageMgrBC& mManager;
    std::atomic<uint32_t> muiState{0};
};
