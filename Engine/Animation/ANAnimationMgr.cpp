#include "Engine/Animation/ANAnimationMgr.h"

#include "Engine/GECallTrace.h"

bool ANAnimationMgr::smbStandInFrameOpen = false;
float ANAnimationMgr::smfStandInFrameStep = 0.0f;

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

void ANAnimationMgr::AnimUpdateStart(float step)
{
    smbStandInFrameOpen = true;
    smfStandInFrameStep = step;
}

void ANAnimationMgr::AnimUpdateEnd()
{
    smbStandInFrameOpen = false;
}
