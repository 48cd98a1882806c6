#include "Engine/Package/PKPackage.h"

#include <nn/os.h>

#include "Engine/GEEngineMgrBC.h"

PKPackage::~PKPackage()
{
    while (HasLoadingThread()) {
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(20));
        Update();
    }
}

// A thread is joined once it has stopped. A failed load is never
// post-loaded; its file error is reported when the thread is joined, so that
// it is never missed.
void PKPackage::Update()
{
    const uint32_t state = GetState();
    if (const GEEngineMgrBC* engine = Engine(); engine != nullptr) {
        mfStreamAge.fetch_add(engine->GetStep(), std::memory_order_relaxed);
        if ((state & kStateActive) != 0)
            mfUserTime += engine->GetStep();
    }
    if ((state & kStateUnloadPending) != 0) {
        if (HasLoadingThread() && ((state & kStateThreadRunning) == 0 || (state & kStateFailed) != 0))
            JoinLoadingThread();
    } else if (HasLoadingThread()) {
        if ((state & kStateThreadRunning) != 0) {
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(1));
        } else {
            JoinLoadingThread();
            if ((state & kStateFailed) != 0) {
                ReportFileError();
            } else {
                PostLoad();
            }
            SetState(kStateJoined);
        }
    }
    PKPackageBC::Update();
}
