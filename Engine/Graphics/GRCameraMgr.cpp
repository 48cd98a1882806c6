/*
 * Leaves a call-trace record for construction, destruction and each FreeCameras request; no camera
 * is touched here.
 */
#include "Engine/Graphics/GRCameraMgr.h"

#include "Engine/GECallTrace.h"

GRCameraMgr::GRCameraMgr()
{
    GECallTrace::Record("GRCameraMgr::GRCameraMgr");
}

GRCameraMgr::~GRCameraMgr()
{
    GECallTrace::Record("GRCameraMgr::~GRCameraMgr");
}

void GRCameraMgr::FreeCameras(bool)
{
    GECallTrace::Record("GRCameraMgr::FreeCameras");
}
