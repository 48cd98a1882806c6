/*
 * Records a call-trace entry for construction, destruction and a language update, and does nothing
 * else.
 */
#include "Engine/Hud/HUDMgrImp.h"

#include "Engine/GECallTrace.h"

HUDMgrImp::HUDMgrImp()
{
    GECallTrace::Record("HUDMgrImp::HUDMgrImp");
}

HUDMgrImp::~HUDMgrImp()
{
    GECallTrace::Record("HUDMgrImp::~HUDMgrImp");
}

void HUDMgrImp::UpdateActiveLanguage()
{
    GECallTrace::Record("HUDMgrBC::UpdateActiveLanguage");
}
