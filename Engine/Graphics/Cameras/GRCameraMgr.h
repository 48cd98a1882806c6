// The owner of every render camera made for game cameras: the main camera
// of each screen and the cameras that draw into textures. Once a frame it
// destroys released cameras whose grace period is over, updates the
// enabled ones from their game cameras, lists each screen's cameras in
// drawing order (texture cameras, then the main camera; children before
// their parent) and hands every frustum to the visibility manager. Main
// thread only.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUHandle.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/GRScreens.h"

class BURect;
class GOCamera;

class GRCameraFactory {
public:
    // Type 1 a main camera, type 8 a texture camera; null for any other type.
    static GRCameraBC* CreateCamera(CameraTypes_e type, unsigned texture, const BURect* rect);
};

class GRCameraMgr {
public:
    static constexpr unsigned kMaxCameras = 16;
    static constexpr unsigned kScreens = 2;
    static constexpr unsigned kPendingReleases = 24;
    static constexpr unsigned kTextureCamGrowth = 2;
    static constexpr int kNoSlot = -1;

    GRCameraMgr();
    ~GRCameraMgr();
    GRCameraMgr(const GRCameraMgr&) = delete;
    GRCameraMgr& operator=(const GRCameraMgr&) = delete;

    void SetRenderCam(GOCamera* camera, unsigned screen);
    // The slot of the camera's texture camera, or -1; texture -1 removes it.
    int SetTextureCam(GOCamera* camera, unsigned texture, const BURect* rect);
    void RemoveRenderCam(const GOCamera* camera);
    // A camera handle, or -1 (as unsigned) when no slot or no camera can be had.
    unsigned AllocCam(unsigned index, CameraTypes_e type, unsigned texture = 0, const BURect* rect = nullptr);
    // Releases the camera and, first, its children; stale handles are ignored.
    void FreeCam(unsigned handle);
    // With force every released camera is destroyed at once; without, one
    // frame of their countdown.
    void FreeCameras(bool force);
    GRCameraBC* FindGRCamera(const GOCamera* camera, CameraTypes_e types) const;
    // 0 or 1 for a screen's render camera, the render index of a texture
    // camera, else -1.
    int GetRenderCamIdx(unsigned handle) const;
    void UpdateCameras();
    void SortCameras();
    void SortCameraChildren(Screens_e screen, GRCameraBC* camera, unsigned int& count);
    void Clip();

    GRCameraBC* GetCamera(unsigned handle) const { return mHandles.Get(handle); }
    GRCameraBC* GetCameraInSlot(unsigned slot) const { return mapCameras[slot]; }
    uint32_t GetLiveCount() const { return muiLiveCount; }
    GOCamera* GetScreenGameCamera(unsigned screen) const { return mapScreenCameras[screen]; }
    uint32_t GetAssignedCount() const { return muiAssignedCount; }
    uint32_t GetMainCamVisibilityMask() const { return muiMainCamMask; }
    // A screen's cameras in drawing order.
    GRCameraBC* const* GetScreenCameras(Screens_e screen, uint32_t& count) const;
    uint32_t GetPendingReleaseCount() const { return mPending.GetCount(); }
    uint32_t GetTextureCamCount() const { return mTextureCams.GetCount(); }

private:
    static unsigned ScreenIndex(Screens_e screen) { return screen == SCREEN_BOTTOM ? 1u : 0u; }
    int ChooseSlot(unsigned index, CameraTypes_e type) const;
    int FindFreeSlotFrom(unsigned first) const;
    void DestroyDueCameras(bool force);
    bool IsListed(const GRCameraBC* camera, CameraTypes_e type, Screens_e screen) const;
    void ClearScreenEntry(const GOCamera* camera);
    void RemoveTextureCamEntry(const GOCamera* camera);
    void RemoveTextureCam(const GOCamera* camera);
    bool InTextureCamList(const GOCamera* camera) const;
    void FillClipCam(GRCameraBC& camera);

    BUHandle<GRCameraBC, kMaxCameras> mHandles;
    GRCameraBC* mapCameras[kMaxCameras] = {};
    uint32_t muiLiveCount = 0;
    GOCamera* mapScreenCameras[kScreens] = {};
    uint32_t muiAssignedCount = 0;
    uint32_t muiMainCamMask = 0;
    BUArray<GOCamera*> mTextureCams;
    GRCameraBC* mapScreenLists[kScreens][kMaxCameras] = {};
    uint32_t mauiScreenListCounts[kScreens] = {};
    // Released cameras waiting out their countdown; grows past its first 24
    // entries rather than lose one.
    BUArray<GRCameraBC*> mPending;
};

extern GRCameraMgr* gpCameraMgrPtr;
