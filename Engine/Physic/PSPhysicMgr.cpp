#include "Engine/Physic/PSPhysicMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSCollidable.h"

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

void PSPhysicMgr::Register(PSCollidable* collidable, bool)
{
    if (collidable == nullptr || collidable->mbRegistered)
        return;
    collidable->mbRegistered = true;
    ++muiRegisteredCount;
}

void PSPhysicMgr::Unregister(PSCollidable* collidable)
{
    if (collidable == nullptr || !collidable->mbRegistered)
        return;
    collidable->mbRegistered = false;
    --muiRegisteredCount;
}
