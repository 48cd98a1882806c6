#include "Engine/Physic/PSPhysicMgr.h"

#include "Engine/GECallTrace.h"

PSPhysicMgr::PSPhysicMgr()
{
    GECallTrace::Record("PSPhysicMgr::PSPhysicMgr");
}

PSPhysicMgr::~PSPhysicMgr()
{
    GECallTrace::Record("PSPhysicMgr::~PSPhysicMgr");
}

bool PSPhysicMgr::Init()
{
    GECallTrace::Record("PSPhysicMgr::Init");
    return true;
}

void PSPhysicMgr::Update(float)
{
    GECallTrace::Record("PSPhysicMgr::Update");
}
