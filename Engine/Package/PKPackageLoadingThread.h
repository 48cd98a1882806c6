// The loading thread of one package load ("Package %s (%u) loading").
#pragma once

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"

class PKPackageBC;

class PKPackageLoadingThread : public BUThreadImp {
public:
    static constexpr int kPriority = 17;
    static constexpr unsigned kStackSize = 0x8000;
    static constexpr unsigned kWorkBufferSize = 0x18000;
    static constexpr unsigned kNameSize = 64;

    explicit PKPackageLoadingThread(PKPackageBC& package) : mPackage(package) {}

    // Starts the thread, named after the package's information name.
    void Start(const char* infoName, unsigned int index);
    int MainThreadEntryFn() override;

    const char* GetName() const { return mszName; }

private:
    void WaitForCurrentLoad();

    PKPackageBC& mPackage;
    char mszName[kNameSize] = {};
};
