#include "Engine/3ds/GEStreetPassMgr.h"

#include "Engine/GECallTrace.h"

GEStreetPassMgr::GEStreetPassMgr()
{
    GECallTrace::Record("GEStreetPassMgr::GEStreetPassMgr");
}

GEStreetPassMgr::~GEStreetPassMgr()
{
    GECallTrace::Record("GEStreetPassMgr::~GEStreetPassMgr");
}

void GEStreetPassMgr::Init()
{
    GECallTrace::Record("GEStreetPassMgr::Init");
}

void GEStreetPassMgr::Terminate()
{
    GECallTrace::Record("GEStreetPassMgr::Terminate");
}
