// Stand-in: the resource manager until resources land.
#pragma once

#include "Engine/Resources/RZDiscardableDataLoadingThread.h"

class RZResourceMgr {
public:
    RZResourceMgr();
    virtual ~RZResourceMgr();

    bool Init();
    void Update(float step);
    void Terminate();
    void UnloadAllRes();
    void StopRefResRequestThread();

    RZDiscardableDataLoadingThread& GetDiscardableLoader() { return mDiscardableLoader; }

private:
    RZDiscardableDataLoadingThread mDiscardableLoader;
};

extern RZResourceMgr* gpResourceMgrPtr;
