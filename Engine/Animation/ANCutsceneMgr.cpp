#include "Engine/Animation/ANCutsceneMgr.h"

#include "Engine/GECallTrace.h"

ANCutsceneMgr::ANCutsceneMgr()
{
    GECallTrace::Record("ANCutsceneMgr::ANCutsceneMgr");
}

ANCutsceneMgr::~ANCutsceneMgr()
{
    GECallTrace::Record("ANCutsceneMgr::~ANCutsceneMgr");
}

void ANCutsceneMgr::StopAll()
{
    GECallTrace::Record("ANCutsceneMgr::StopAll");
}
