#include "Engine/Animation/ANAnimationMgr.h"

#include "Engine/GECallTrace.h"

ANAnimationMgr::ANAnimationMgr()
{
    GECallTrace::Record("ANAnimationMgr::ANAnimationMgr");
}

ANAnimationMgr::~ANAnimationMgr()
{
    GECallTrace::Record("ANAnimationMgr::~ANAnimationMgr");
}

bool ANAnimationMgr::Init()
{
    GECallTrace::Record("ANAnimationMgr::Init");
    return true;
}
