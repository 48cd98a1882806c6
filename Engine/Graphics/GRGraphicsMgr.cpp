/*
 * Ties the engine's drawing together: it publishes the clipping, light, shadow and effect managers
 * through globals, steps the effects and octree animation in Update, and prepares lights and
 * cameras in Render before the platform part draws. Registered octrees are held both in a handle
 * table and in a linked list, newest first, and the active environment maps are rebuilt from that
 * list. StopRendering ends drawing while the managers stay in place until destruction.
 */
#include "Engine/Graphics/GRGraphicsMgr.h"

#include <new>

#include "Engine/GECallTrace.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRDecalsMgr.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

// Makes a manager and publishes it.
template <class T>
T* CreatePublished(T*& global)
{
    // When memory runs out the global becomes null, which is why users of these managers test for
    // null first.
    T* manager = new (std::nothrow) T;
    global = manager;
    return manager;
}

// Withdraws a manager published by CreatePublished and deletes it.
template <class T>
void DeletePublished(T* manager, T*& global)
{
    // The global is cleared before the delete, so code run by the destructor cannot reach a
    // half-destroyed manager through it. If another manager has been published since, its pointer
    // stays.
    if (global == manager)
        global = nullptr;
    delete manager;
}

} // namespace

GRGraphicsMgr::GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::GRGraphicsMgr");
    gpClippingMgrPtr = &mClippingMgr;
    mpFoliageMgr = CreatePublished(gpFoliageMgrPtr);
    mpDecalsMgr = CreatePublished(gpDecalsMgrPtr);
    mpWebMgr = CreatePublished(gpWebMgrPtr);
    mpMotionTrailMgr = CreatePublished(gpMotionTrailMgrPtr);
    gpLightsMgr = &mLightsMgr;
    gpLightGridsMgr = &mLightGridsMgr;
    gp3dObjShadowsMgr = &m3dObjShadowsMgr;
    gpLightShadowsMgr = &mLightShadowsMgr;
}

GRGraphicsMgr::~GRGraphicsMgr()
{
    GECallTrace::Record("GRGraphicsMgr::~GRGraphicsMgr");
    GRMaterialBC::StaticRelease();
    // Trails and webs return their clip entries as they go.
    DeletePublished(mpMotionTrailMgr, gpMotionTrailMgrPtr);
    DeletePublished(mpWebMgr, gpWebMgrPtr);
    // This global has to outlast the two deletions above, which still need the clipping manager.
    if (gpClippingMgrPtr == &mClippingMgr)
        gpClippingMgrPtr = nullptr;
    DeletePublished(mpDecalsMgr, gpDecalsMgrPtr);
    DeletePublished(mpFoliageMgr, gpFoliageMgrPtr);
    if (gpLightsMgr == &mLightsMgr)
        gpLightsMgr = nullptr;
    if (gpLightGridsMgr == &mLightGridsMgr)
        gpLightGridsMgr = nullptr;
    if (gp3dObjShadowsMgr == &m3dObjShadowsMgr)
        gp3dObjShadowsMgr = nullptr;
    if (gpLightShadowsMgr == &mLightShadowsMgr)
        gpLightShadowsMgr = nullptr;
}

bool GRGraphicsMgr::Init()
{
    GECallTrace::Record("GRGraphicsMgr::Init");
    GRTexture::StaticInit();
    GRMaterial::StaticInitAll();
    GRCubeMapInfos::StaticInit();
    GROctree::StaticInit();
    mImageCodecMgr.Init();
    // The platform part alone decides the result; the steps before it report nothing here.
    return InitPlatform();
}

void GRGraphicsMgr::Update(float step)
{
    GECallTrace::Record("GRGraphicsMgr::Update");
    if (mpFoliageMgr != nullptr)
        mpFoliageMgr->Update(step);
    if (gpMotionTrailMgrPtr != nullptr)
        gpMotionTrailMgrPtr->Update(step);
    if (mpWebMgr != nullptr)
        mpWebMgr->Update(step);
    for (GROctree* octree = mpOctrees; octree != nullptr; octree = octree->mpNext)
        octree->UpdateEnvMatAnim(step);
}

bool GRGraphicsMgr::Register(GROctree* octree)
{
    const uint32_t handle = mOctreeHandles.Allocate(octree);
    // Handle 0 means none could be given; the octree is then neither listed nor counted.
    if (handle == 0)
        return false;
    octree->SetHandle(handle);
    octree->mpNext = mpOctrees;
    mpOctrees = octree;
    mClippingMgr.RegisterEnvMap(octree);
    ++muiOctreeRegistrations;
    octree->ApplyEnvMap();
    octree->RegisterText3D();
    return true;
}

void GRGraphicsMgr::Unregister(GROctree* octree)
{
    // An octree that is not registered here has a handle that does not lead back to it, so a
    // repeated Unregister changes nothing.
    if (mOctreeHandles.Get(octree->GetHandle()) != octree)
        return;
    mClippingMgr.UnregisterEnvMap(octree);
    // The table entry is released while the octree still knows its handle; only then is the handle
    // reset.
    mOctreeHandles.Release(octree->GetHandle());
    octree->SetHandle(GROctree::kNoHandle);
    // Counts up on removal as well: a changed value tells that the set changed, not how many
    // octrees there are.
    ++muiOctreeRegistrations;
    // link is the address of the pointer that leads to the current octree, so the head and later
    // entries are removed in the same way.
    for (GROctree** link = &mpOctrees; *link != nullptr; link = &(*link)->mpNext) {
        if (*link == octree) {
            *link = octree->mpNext;
            break;
        }
    }
    octree->mpNext = nullptr;
    octree->UnregisterText3D();
    // Its cube maps leave the active ones with it.
    if (octree->GetCubeMapCount() != 0)
        RefreshActiveEnvMap();
}

void GRGraphicsMgr::RefreshActiveEnvMap()
{
    // The octrees are counted first because the array taken from the work buffer needs its size up
    // front.
    uint32_t count = 0;
    for (GROctree* octree = mpOctrees; octree != nullptr; octree = octree->mpNext)
        ++count;
    if (count == 0) {
        ClearActiveEnvMap(false);
        return;
    }
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const unsigned bytes = unsigned(count * sizeof(GROctree*));
    auto** octrees = static_cast<GROctree**>(work.Get(bytes));
    // This comes before the clear, so a lack of work memory leaves the previous active maps in
    // place.
    if (octrees == nullptr)
        return;
    uint32_t i = 0;
    // With three octrees registered in turn, the array reads third, second, first; the backward
    // loop below then applies first, second, third, the same order as their registration.
    for (GROctree* octree = mpOctrees; octree != nullptr; octree = octree->mpNext)
        octrees[i++] = octree;
    ClearActiveEnvMap(false);
    // The list is newest first; the oldest octree applies its maps first.
    while (i != 0)
        octrees[--i]->ApplyEnvMap();
    work.Free(bytes, octrees);
}

void GRGraphicsMgr::PrepareEnvMatAnims(MMBuffer* buffer)
{
    for (GROctree* octree = mpOctrees; octree != nullptr; octree = octree->mpNext)
        octree->PrepareEnvMatAnims(buffer);
}

// The cameras are updated, listed and clipped before anything is drawn.
void GRGraphicsMgr::Render()
{
    GECallTrace::Record("GRGraphicsMgr::Render");
    // Objects under the render-position override are drawn where the
    // override object puts them, and go back to their own place after.
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->UpdateRenderPosOverride();
    // The lights are updated after the override has moved its objects and before the cameras.
    mLightsMgr.Update();
    if (gpCameraMgrPtr != nullptr)
        gpCameraMgrPtr->UpdateCameras();
    // Stopping skips the drawing alone: lights and cameras are still updated, and overridden
    // positions are still restored below.
    if (!IsRenderingStopped())
        PlatformRender();
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->RestoreRenderPosOverride();
}

void GRGraphicsMgr::StopRendering()
{
    GECallTrace::Record("GRGraphicsMgr::StopRendering");
    // Raised before the codec, device and renderer are shut down, so a later Render does not draw
    // with them.
    mucRenderingStopped = 1;
    mImageCodecMgr.Stop();
    GetDevice().Terminate();
    GetRenderer().Release();
    if (mpWebMgr != nullptr)
        mpWebMgr->Terminate();
}

bool GRGraphicsMgr::RegisterCubeMapZones(GOZone* zone)
{
    // A zone is not looked up first, so registering it twice takes two slots.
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
    // There is no early exit, because a zone may hold several slots and a pointer left in one
    // would outlive its registration.
    for (GOZone*& slot : mapCubeMapZones) {
        if (slot == zone)
            slot = nullptr;
    }
}
