#include "Engine/Movie/MVMovieMgr.h"

#include "Engine/GECallTrace.h"

MVMovieMgr::MVMovieMgr()
{
    GECallTrace::Record("MVMovieMgr::MVMovieMgr");
}

MVMovieMgr::~MVMovieMgr()
{
    GECallTrace::Record("MVMovieMgr::~MVMovieMgr");
}

bool MVMovieMgr::Init()
{
    GECallTrace::Record("MVMovieMgr::Init");
    return true;
}

void MVMovieMgr::Update(float)
{
    GECallTrace::Record("MVMovieMgr::Update");
}
