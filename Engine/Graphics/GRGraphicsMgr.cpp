#include "Engine/Graphics/GRGraphicsMgr.h"

#include "Engine/GECallTrace.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRTexture.h"

GRGraphicsMgr::GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::GRGraphicsMgr");
    gpClippingMgrPtr = &mClippingMgr;
    gpLightsMgr = &mLightsMgr;
    gpLightGridsMgr = &mLightGridsMgr;
}

GRGraphicsMgr::~GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::~GRGraphicsMgr");
    GRMaterialBC::StaticRelease();
    if (gpClippingMgrPtr == &mClippingMgr)
        gpClippingMgrPtr = nullptr;
    if (gpLightsMgr == &mLightsMgr)
        gpLightsMgr = nullptr;
    if (gpLightGridsMgr == &mLightGridsMgr)
        gpLightGridsMgr = nullptr;
}

bool GRGraphicsMgr::Init()
{
    GECallTrace::Record("GRGraphicsMgr::Init");
    GRTexture::StaticInit();
    GRMaterial::StaticInitAll();
    mImageCodecMgr.Init();
    return InitPlatform();
}

void GRGraphicsMgr::Update(float)
{
    GECallTrace::Record("GRGraphicsMgr::Update");
}

// The cameras are updated, listed and clipped before anything is drawn.
void GRGraphicsMgr::Render()
{
    GECallTrace::Record("GRGraphicsMgr::Render");
    mLightsMgr.Update();
    if (gpCameraMgrPtr != nullptr)
        gpCameraMgrPtr->UpdateCameras();
    if (!IsRenderingStopped())
        PlatformRender();
}

void GRGraphicsMgr::StopRendering()
{
    GECallTrace::Record("GRGraphicsMgr::StopRendering");
    mucRenderingStopped = 1;
    mImageCodecMgr.Stop();
    GetDevice().Terminate();
    GetRenderer().Release();
}

bool GRGraphicsMgr::RegisterCubeMapZones(GOZone* zone)
{
    for (GOZone*& slot : mapCubeMapZones) {
        if (slot == nullptr) {
            slot = zone;
            return true;
        }
    }
    return false;
}

void GRGraphicsMgr::UnregisterCubeMapZones(GOZone* zone)
{
    for (GOZone*& slot : mapCubeMapZones) {
        if (slot == zone)
            slot = nullptr;
    }
}
