// The portable part of the graphics manager: the per-screen display
// parameters and clear colours, the render frame counter, the render-first
// list, the pending post-load packages, delayed deletion of GPU data and
// the geometric helpers that need no device.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/GRDynamicTexture.h"
#include "Engine/Graphics/GRScreens.h"
#include "Engine/Resources/ResourceHandle.h"

class BUMatrix;
class BUTimer;
class BUVector3;
class BUPlane;
class BURect;
class GO3dObj;
class GRCamera;
class GRDelayedDeletion;
class GRTexture;
struct GRCubeMapInfos;
struct Text3DInfo;


class GRGraphicsMgrBase {
public:
    static constexpr uint32_t kScreens = 2;
    static constexpr uint32_t kRenderFirstCapacity = 12;
    static constexpr uint32_t kPendingPackageCapacity = 4096;
    static constexpr uint32_t kClippingPlanes = 6;
    // Destruction work per frame stops once this much time has passed.
    static constexpr float kDelayedDeletionBudget = 0.016666668f;
    static constexpr uint32_t kDynamicTextureSlots = 32;
    static constexpr uint32_t kEnvMapBuckets = 13;
    static constexpr uint32_t kHaloedObjsStep = 16;

    GRGraphicsMgrBase();
    ~GRGraphicsMgrBase();
    GRGraphicsMgrBase(const GRGraphicsMgrBase&) = delete;
    GRGraphicsMgrBase& operator=(const GRGraphicsMgrBase&) = delete;

    // Queues an object whose destruction must wait for the GPU.
    void DelayedDelete(GRDelayedDeletion* object);
    // Destroys the queued objects stamped more than frames before the
    // counter, newest first, within the per-frame time budget.
    void UpdateDelayedDeletion(unsigned frames);
    // Destroys every queued object at once (shutdown).
    void DeleteAllDelayed();

    void AddRenderFirstObj(GameObjHandle object);
    void RemoveRenderFirstObj(GameObjHandle object);
    uint32_t GetRenderFirstCount() const { return muiRenderFirstCount; }
    GameObjHandle GetRenderFirstObj(uint32_t index) const { return mahRenderFirst[index]; }

    // The six planes of an oriented box on the frame m (rows X, Y, Z and
    // the translation T), normals outwards: n.p + d <= 0 inside.
    static void ComputeClippingPlanes(float halfWidth, float back, float front, const BUMatrix& m,
                                      BUPlane planes[kClippingPlanes]);
    // The box swept by a decal of half size `size` from start to end with
    // the given up: its planes, its frame (axes scaled to the half extents,
    // at the midpoint) and the matrix from world to decal texture space.
    static void ComputeClippingPlanesFromDecalInfo(const BUVector3& start, const BUVector3& end, const BUVector3& up,
                                                   float size, BUPlane planes[kClippingPlanes], BUMatrix& boxFrame,
                                                   BUMatrix& textureMatrix);
    // The near-plane rectangle of a normalised screen rectangle.
    void GetScreenZoomRectFromProj(const BURect& normalised, const BUMatrix& proj, float nearDist, BURect& out) const;

    uint32_t GetFrameCounter() const { return muiFrameCounter; }
    Screens_e GetCurrentScreen() const { return Screens_e(mucCurrentScreen); }
    void SetCurrentScreen(Screens_e screen) { mucCurrentScreen = uint8_t(screen); }
    uint32_t GetScreenWidth(uint32_t screen) const { return maScreens[screen].muiWidth; }
    uint32_t GetScreenHeight(uint32_t screen) const { return maScreens[screen].muiHeight; }
    float GetScreenAspect(uint32_t screen) const { return maScreens[screen].mfAspect; }
    // 0x00RRGGBB.
    uint32_t GetScreenClearColor(uint32_t screen) const { return maScreens[screen].muiClearColor; }
    void SetScreenClearColor(uint32_t screen, uint32_t colour) { maScreens[screen].muiClearColor = colour; }
    bool IsRenderingStopped() const { return mucRenderingStopped != 0; }
    // Dynamic textures. A handle outside the table is an empty slot.
    // A new dynamic texture in the lowest free slot, its texture in out;
    // -1 (and null) when the table is full or no memory can be had.
    int DynamicTextureGetNewHandle(GRTexture** out);
    GRDynamicTexture* DynamicTextureGetObject(DynamicTextureHandle handle) const;
    // Empties the slot and releases its texture; false for an empty slot.
    bool DynamicTextureFreeHandle(DynamicTextureHandle handle);
    // Asks for the upper screen to be captured into the target at the next
    // frame; the notify object gets message 154 once the copy is done.
    void DynamicTextureGrabScreenshot(DynamicTextureHandle target, GameObjHandle notify, bool hideHUD);
    // Whether HUD windows are to keep out of the screenshot being taken.
    bool IsHUDHiddenForScreenshot() const { return mucScreenshotPending != 0 && mucScreenshotHideHUD != 0; }

    // Active environment maps by id. Each record's texture replaces the
    // one its id holds (a new id takes a pool entry with the record's
    // persistent flag); the entry keeps a reference on it.
    void SetActiveEnvMap(unsigned count, GRCubeMapInfos* infos);
    // Removes every entry, or with all false those not persistent.
    void ClearActiveEnvMap(bool all);
    // A persistent map from a texture resource handle; -1 for none. A
    // handle that is not a texture changes nothing.
    void SetEnvMapTexture(unsigned id, ResourceHandle texture);
    void SetCubeMapIDOffset(unsigned offset) { muiCubeMapIDOffset = offset; }
    uint32_t GetCubeMapIDOffset() const { return muiCubeMapIDOffset; }
    // The entry of an id; null without one.
    GRCubeMapInfos* FindActiveEnvMap(unsigned id) const;
    uint32_t GetActiveEnvMapCount() const { return muiEnvMapCount; }

    // Objects drawn with a halo (main thread only); an object on the list
    // carries the halo render flag.
    void AddHaloedObj(GO3dObj* object);
    void RemoveHaloedObj(GO3dObj* object);
    uint32_t GetHaloedObjCount() const { return mHaloedObjs.GetCount(); }
    GO3dObj* GetHaloedObj(uint32_t index) const { return mHaloedObjs[index]; }
    // The haloed objects in view of the camera and within their render
    // distance, in list order; out holds GetHaloedObjCount() pointers. 0
    // when the camera has no clip camera.
    unsigned GetVisibleHaloedObjs(GO3dObj** out, GRCamera* camera) const;

    // 3D texts of the environment, in the order they were added.
    void AddEnvText3DInfo(Text3DInfo* text);
    void RemoveEnvText3DInfo(Text3DInfo* text);
    Text3DInfo* GetFirstEnvText3DInfo() const { return mpEnvTextHead; }
    uint32_t GetEnvText3DInfoCount() const { return muiEnvTextCount; }

    // Whether the load factor may only fall; nothing sets it yet.
    bool GetLoadFactorHold() const { return mucLoadFactorHold != 0; }

protected:
    struct ScreenParams {
        uint32_t muiWidth = 0;
        uint32_t muiHeight = 0;
        float mfAspect = 0.0f;
        uint32_t muiClearColor = 0;
    };

    // Screenshot state while a request is active.
    static constexpr uint8_t kScreenshotActive = 6;

    void SetScreenParams(uint32_t screen, uint32_t width, uint32_t height);
    static bool IsDynamicTextureHandle(DynamicTextureHandle handle)
    {
        return handle >= 0 && uint32_t(handle) < kDynamicTextureSlots;
    }
    void DestroyDueObjects(unsigned frames, const BUTimer& budget);
    // Unlinks an entry, releases its texture and gives it back to the pool.
    void FreeEnvMap(GRCubeMapInfos** link);

    GameObjHandle mahRenderFirst[kRenderFirstCapacity] = {};
    uint32_t muiRenderFirstCount = 0;
    // Guards the pending post-load packages.
    BUCriticalSection mPendingPackagesCS;
    uint32_t mauiPendingPackages[kPendingPackageCapacity] = {};
    uint32_t muiPendingPackageCount = 0;
    uint8_t mucCurrentScreen = 0;
    ScreenParams maScreens[kScreens];
    uint8_t mucRenderingStopped = 0;
    GRDelayedDeletion* mpDelayedDeletions = nullptr;
    // Guards the delayed-deletion list. Taken after the resource manager's
    // deletion lock when both are held.
    BUCriticalSection mDelayedDeletionCS;
    uint32_t muiFrameCounter = 0;
    uint8_t mucOctreesChanged = 1;
    uint8_t mucLoadFactorHold = 0;
    GRDynamicTexture* mapDynamicTextures[kDynamicTextureSlots] = {};
    uint8_t mucScreenshotPending = 0;
    uint8_t mucScreenshotState = 0;
    DynamicTextureHandle mhScreenshotTarget = kNoDynamicTexture;
    GameObjHandle mhScreenshotNotify = kNoGameObjHandle;
    uint8_t mucScreenshotHideHUD = 0;
    int32_t miScreenshotCountdown = -1;
    GRCubeMapInfos* mapEnvMaps[kEnvMapBuckets] = {};
    uint32_t muiEnvMapCount = 0;
    uint32_t muiCubeMapIDOffset = 0;
    BUArray<GO3dObj*> mHaloedObjs{kHaloedObjsStep, kHaloedObjsStep, false};
    Text3DInfo* mpEnvTextHead = nullptr;
    Text3DInfo* mpEnvTextTail = nullptr;
    uint32_t muiEnvTextCount = 0;
};
