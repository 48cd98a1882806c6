#include "Engine/Graphics/GRGraphicsMgr.h"

#include "Engine/GECallTrace.h"

GRGraphicsMgr::GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::GRGraphicsMgr");
}

GRGraphicsMgr::~GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::~GRGraphicsMgr");
}

bool GRGraphicsMgr::Init()
{
    GECallTrace::Record("GRGraphicsMgr::Init");
    return InitPlatform();
}

void GRGraphicsMgr::Update(float)
{
    GECallTrace::Record("GRGraphicsMgr::Update");
}

void GRGraphicsMgr::Render()
{
    GECallTrace::Record("GRGraphicsMgr::Render");
    if (!IsRenderingStopped())
        PlatformRender();
}

void GRGraphicsMgr::StopRendering()
{
    GECallTrace::Record("GRGraphicsMgr::StopRendering");
    mucRenderingStopped = 1;
    GetDevice().Terminate();
    GetRenderer().Release();
}
