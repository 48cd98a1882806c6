#include "Engine/Graphics/GRGraphicsMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "host_runtime.h"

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
    return true;
}

void GRGraphicsMgr::Update(float)
{
    GECallTrace::Record("GRGraphicsMgr::Update");
}

void GRGraphicsMgr::Render()
{
    GECallTrace::Record("GRGraphicsMgr::Render");
    ++muiFrameCounter;
    // Nothing is drawn or presented once the program is on its way out.
    if (!gpEngineMgrPtr->IsQuitCountdownIdle())
        return;
    Flip();
}

void GRGraphicsMgr::StopRendering()
{
    GECallTrace::Record("GRGraphicsMgr::StopRendering");
}

void GRGraphicsMgr::Flip()
{
    // Playing movies get a moment to deliver their next picture.
    if (gpMovieMgr)
        gpMovieMgr->MoviePreVSync(gpEngineMgrPtr->GetRawFrameTime());
    host::OnFramePresented();
    // The HOME menu opens once the frame has been presented.
    if (gpEngineMgrPtr->IsHomeButtonPending())
        gpEngineMgrPtr->ProcessHomeButton();
}
