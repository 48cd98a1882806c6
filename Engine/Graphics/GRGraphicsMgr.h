// The graphics manager: the singleton through which the engine draws. Each
// rendered frame flips the display buffers, records every render camera of
// the upper and lower screens into the camera's own command buffer, chains
// them with movies and HUD into one command list per output (upper left
// eye, upper right eye, lower screen) and destroys released GPU objects
// once the GPU is done with them.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Image/GRImageCodecMgr.h"
#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"

class GOZone;
class GRDecalsMgr;
struct GRVertex;
class GRFoliageMgrImp;
class GROctree;
class GRWebMgrBC;
class GRMotionTrailMgrBC;
class MMBuffer;

class GRGraphicsMgr : public GRGraphicsMgrImp {
public:
    static constexpr uint32_t kCubeMapZoneSlots = 16;
    static constexpr uint32_t kDomeSlots = 16;

    // A sky dome and the priority it is drawn by (ascending).
    struct Dome {
        GameObjHandle handle = kNoGameObjHandle;
        uint32_t priority = 0;
    };
    static constexpr uint32_t kOctreeHandles = 1024;

    GRGraphicsMgr();
    ~GRGraphicsMgr();

    // Device, renderer and display buffers. False (and nothing is ever
    // drawn) when the GPU device cannot start.
    bool Init();
    void Update(float step);
    void Render();
    void StopRendering();

    // Zones whose cube-map table is in use (main thread only). Register
    // takes the first free slot, false when all are taken; Unregister
    // clears every slot that holds the zone.
    bool RegisterCubeMapZones(GOZone* zone);
    void UnregisterCubeMapZones(GOZone* zone);
    GOZone* GetCubeMapZone(uint32_t slot) const { return slot < kCubeMapZoneSlots ? mapCubeMapZones[slot] : nullptr; }

    // Adds a 3D object as a sky dome, after the domes of equal priority, or
    // moves it to its new priority; the object is put at the world origin.
    // Domes whose objects are gone are dropped first; beyond 16 domes the
    // new one is refused.
    void AddDome(GameObjHandle handle, unsigned priority);
    // Removes the first dome of the handle.
    void RemoveDomeWithHandle(unsigned handle);
    uint32_t GetDomeCount() const { return muiDomeCount; }
    const Dome& GetDome(uint32_t index) const { return maDomes[index]; }
    // World octrees drawn and animated while registered: a handle, a place
    // in the list and entries with the visibility manager. Main thread.
    bool Register(GROctree* octree);
    void Unregister(GROctree* octree);
    GROctree* GetFirstOctree() const { return mpOctrees; }
    GROctree* GetOctree(uint32_t handle) const { return mOctreeHandles.Get(handle); }
    // Changes with every octree registered or unregistered.
    uint32_t GetOctreeRegistrationCounter() const { return muiOctreeRegistrations; }
    // The active environment maps again: the persistent ones, then each
    // registered octree's cube maps, oldest octree first.
    void RefreshActiveEnvMap();
    // Each registered octree's animation values for this frame's draws.
    void PrepareEnvMatAnims(MMBuffer* buffer);

    // The environment's triangles in the box swept by a decal, as textured
    // vertices: in a work-buffer block of maxTriangles x 3 (16 bits) vertices
    // the caller gives back when keepInWorkBuffer, else in a heap array of
    // their own. False (outputs untouched) when none was found or memory
    // ran out.
    bool ProjectInOctrees(const BUVector3& start, const BUVector3& end, const BUVector3& up, float size,
                          unsigned& outCount, GRVertex*& outVertices, unsigned maxTriangles, unsigned materialMask,
                          bool keepInWorkBuffer);

    GRClippingMgrImp& GetClippingMgr() { return mClippingMgr; }
    GR3dObjShadowsMgr& Get3dObjShadowsMgr() { return m3dObjShadowsMgr; }
    GRLightShadowsMgr& GetLightShadowsMgr() { return mLightShadowsMgr; }

    // Image operations on a dynamic texture: a picture file decoded into
    // it or its pixels encoded into one (queued for the codec thread), or
    // pixels copied from or into a buffer (raw format: at once, message 158
    // posted; another format: queued). Results of GRImageResult_e: 4 for
    // an empty slot, 1 for a format no codec handles, 0 queued, 5 done.
    uint8_t DynamicTextureLoadImage(GameObjHandle notify, GRImageFormat_e format, char* fileName,
                                    DynamicTextureHandle handle);
    uint8_t DynamicTextureSaveImage(GameObjHandle notify, DynamicTextureHandle handle, GRImageFormat_e format,
                                    char* fileName);
    uint8_t DynamicTextureLoadImage(GameObjHandle notify, GRImageData& data, DynamicTextureHandle handle);
    uint8_t DynamicTextureSaveImage(GameObjHandle notify, DynamicTextureHandle handle, const GRImageData& data);

    GRImageCodecMgr& GetImageCodecMgr() { return mImageCodecMgr; }

private:
    // Queues an operation that holds the dynamic texture until it has run.
    uint8_t QueueTextureOperation(GRImageCodecOperation& operation, GRDynamicTexture* texture);
    // A picture file decoded into a dynamic texture, or one encoded into a file.
    uint8_t QueueFileOperation(uint8_t kind, GameObjHandle notify, GRImageFormat_e format, char* fileName,
                               DynamicTextureHandle handle);

    // The visibility, lights and shadow managers live and die with the graphics manager.
    GRClippingMgrImp mClippingMgr;
    // The effect managers, published through their global pointers; null
    // when no memory could be had.
    GRFoliageMgrImp* mpFoliageMgr = nullptr;
    GRDecalsMgr* mpDecalsMgr = nullptr;
    GRWebMgrBC* mpWebMgr = nullptr;
    GRMotionTrailMgrBC* mpMotionTrailMgr = nullptr;
    GRLightsMgrImp mLightsMgr;
    GRLightGridsMgrImp mLightGridsMgr;
    GR3dObjShadowsMgr m3dObjShadowsMgr;
    GRLightShadowsMgr mLightShadowsMgr;
    GRImageCodecMgr mImageCodecMgr;
    GOZone* mapCubeMapZones[kCubeMapZoneSlots] = {};
    Dome maDomes[kDomeSlots];
    uint32_t muiDomeCount = 0;
    GROctree* mpOctrees = nullptr;
    BUHandle<GROctree, kOctreeHandles> mOctreeHandles;
    uint32_t muiOctreeRegistrations = 0;
};

extern GRGraphicsMgr* gpGraphicsMgrPtr;
