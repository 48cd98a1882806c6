#include "Engine/Physic/PSPhysicMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColPlane.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSObjColPrim.h"

PSPhysicMgr::PSPhysicMgr()
{
    GECallTrace::Record("PSPhysicMgr::PSPhysicMgr");
    PSObjColPrimDynamicData::StaticInit();
    PSColBox::StaticInit();
    PSColSweptSphere::StaticInit();
    PSColSphere::StaticInit();
    PSObjColPrim::StaticInit();
    PSColConvexHull::StaticInit();
    PSColPlane::StaticInit();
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
