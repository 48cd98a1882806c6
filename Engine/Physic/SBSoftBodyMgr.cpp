#include "Engine/Physic/SBSoftBodyMgr.h"

#include "Engine/GECallTrace.h"

SBSoftBodyMgr::SBSoftBodyMgr()
{
    GECallTrace::Record("SBSoftBodyMgr::SBSoftBodyMgr");
}

SBSoftBodyMgr::~SBSoftBodyMgr()
{
    GECallTrace::Record("SBSoftBodyMgr::~SBSoftBodyMgr");
    if (mbOwnsArray)
        operator delete(mpArray);
    mpArray = nullptr;
    muiCount = 0;
}

// No spring system is ever attached until soft bodies land.
void SBSoftBodyMgr::RemoveAllSpringSystemsOfGO(GOGameObj*) {}
