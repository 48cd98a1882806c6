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
