#include "Engine/Animation/ANAnimationMgr.h"

#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"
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
    ANAnimCue::StaticInit();
    ANAnimationKF::StaticInit();
    ANBlender::StaticInit();
    ANTreeAnim::StaticInit();
    ANTreeUtil::StaticInit();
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
