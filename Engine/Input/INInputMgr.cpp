/*
 * Adds a call-trace record to each lifecycle step of the input manager and leaves the work of Init
 * and Update to the platform base class.
 */
#include "Engine/Input/INInputMgr.h"

#include "Engine/GECallTrace.h"

INInputMgr::INInputMgr()
{
    GECallTrace::Record("INInputMgr::INInputMgr");
}

INInputMgr::~INInputMgr()
{
    GECallTrace::Record("INInputMgr::~INInputMgr");
    // Bits 0 and 1 are dropped; bit 2, kFlagNoMessage, keeps its value.
    muiFlags &= ~kFlagsClearedOnDestruction;
}

bool INInputMgr::Init()
{
    GECallTrace::Record("INInputMgr::Init");
    return INInputMgrImp::Init();
}

void INInputMgr::Update(float step)
{
    GECallTrace::Record("INInputMgr::Update");
    INInputMgrImp::Update(step);
}

void INInputMgr::Terminate()
{
    GECallTrace::Record("INInputMgr::Terminate");
}
