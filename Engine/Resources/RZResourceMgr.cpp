#include "Engine/Resources/RZResourceMgr.h"

#include "Engine/GECallTrace.h"

RZResourceMgr::RZResourceMgr()
{
    GECallTrace::Record("RZResourceMgr::RZResourceMgr");
}

RZResourceMgr::~RZResourceMgr()
{
    GECallTrace::Record("RZResourceMgr::~RZResourceMgr");
}

bool RZResourceMgr::Init()
{
    GECallTrace::Record("RZResourceMgr::Init");
    return true;
}

void RZResourceMgr::Update(float)
{
    GECallTrace::Record("RZResourceMgr::Update");
}

void RZResourceMgr::Terminate()
{
    GECallTrace::Record("RZResourceMgr::Terminate");
}

void RZResourceMgr::UnloadAllRes()
{
    GECallTrace::Record("RZResourceMgr::UnloadAllRes");
}

void RZResourceMgr::StopRefResRequestThread()
{
    GECallTrace::Record("RZResourceMgr::StopRefResRequestThread");
}
