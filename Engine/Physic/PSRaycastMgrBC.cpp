#include "Engine/Physic/PSRaycastMgrBC.h"

#include "Engine/GECallTrace.h"

PSRaycastMgrBC::PSRaycastMgrBC()
{
    GECallTrace::Record("PSRaycastMgrBC::PSRaycastMgrBC");
}

PSRaycastMgrBC::~PSRaycastMgrBC()
{
    GECallTrace::Record("PSRaycastMgrBC::~PSRaycastMgrBC");
}

void PSRaycastMgrBC::LaunchRaycastJobs()
{
    GECallTrace::Record("PSRaycastMgrBC::LaunchRaycastJobs");
}
