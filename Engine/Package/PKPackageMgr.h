// Stand-in: the package manager until packages land. Nothing is read: the
// main package is loaded and post-initialised at once, or fails when a test
// asks for it.
#pragma once

#include <cstdint>

#include "Engine/Package/PKPackage.h"

class PKPackageMgr {
public:
    static constexpr uint32_t kPackageCount = 4096;
    static constexpr uint32_t kMainPackage = 1;

    PKPackageMgr();
    virtual ~PKPackageMgr();

    PKPackage* LoadPackage(uint32_t index, uint32_t requester, uint32_t loadFlags, uint32_t priority);
    void ProcessLoadQueue(bool force);
    void Update(float step, bool force);
    bool ActivatePackage(uint32_t index);
    void Free();
    void UpdateActiveLanguage(bool waitForLoads);

    // The package of the table, null when none (or the index is out of range).
    PKPackage* GetPackage(uint32_t index) const;
    // The package whose loading thread runs, null when none.
    PKPackage* GetLoadingPackage() const { return mpLoadingPackage; }

    // Test switches: the main package fails; packages placed in the table.
    static bool smbStandInFailMainPackage;
    void SetStandInPackage(uint32_t index, PKPackage* package);
    void SetStandInLoadingPackage(PKPackage* package) { mpLoadingPackage = package; }

private:
    PKPackage mMainPackage;
    PKPackage* mpPackages[kPackageCount] = {};
    PKPackage* mpLoadingPackage = nullptr;
};

extern PKPackageMgr* gpPackageMgrPtr;
