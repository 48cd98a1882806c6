#include "Engine/Package/PKPackageLoadingThread.h"

#include <nn/os.h>

#include <cstdio>

#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgrBC.h"

void PKPackageLoadingThread::Start(const char* infoName, unsigned int index)
{
    // A long package name is cut short: the name only labels the thread.
    if (std::snprintf(mszName, sizeof mszName, "Package %s (%u) loading", infoName != nullptr ? infoName : "", index) <
        0)
        mszName[0] = '\0';
    mbStopRequested.store(false);
    Create(kPriority, kStackSize + BUThreadBC::GetExtraStackSize(), mszName);
}

// Loads run one at a time: a thread started while another package is the
// current load waits for that load to end.
void PKPackageLoadingThread::WaitForCurrentLoad()
{
    const PKPackageMgrBC& manager = mPackage.Manager();
    for (;;) {
        const PKPackageBC* current = manager.GetLoadingPackage();
        if (current == nullptr || current == &mPackage || !current->IsLoading())
            return;
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(10));
    }
}

int PKPackageLoadingThread::MainThreadEntryFn()
{
    mPackage.muiLoadingThreadID.store(nn::os::Thread::GetCurrentId());
    WaitForCurrentLoad();
    MTThreadData* data = MTThreadMgr::GetThreadData();
    data->mWorkBuffer.Init(kWorkBufferSize);
    // Objects made on this thread post their delayed messages to the package.
    data->mpDelayedMsgList = &mPackage.GetDelayedMessages();
    mPackage.Load();
    data->mWorkBuffer.Release();
    if (gpMemoryMgr != nullptr)
        gpMemoryMgr->DestroyLoadingWorkBuffer();
    data->mpDelayedMsgList = nullptr;
    mPackage.muiLoadingThreadID.store(0);
    mPackage.ClearState(PKPackageBC::kStateQueued | PKPackageBC::kStateThreadRunning);
    return 0;
}
