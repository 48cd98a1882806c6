// Portable part of a HUD window's 3D attribute: one game object shown live
// in the window through the HUD camera, with a scale per axis, a projection
// centre and a field of view (0: orthographic). It binds the object (marking
// it and its children as shown on a HUD), builds the view matrix that keeps
// the object in place when the window is clipped, and projects points of the
// object's space to window coordinates.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector2.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Hud/HUD3dWndParam.h"

class BUMatrix;
class BURect;
class HUDWindow;
struct GetObjParams;

class HUD3DWindowBC {
public:
    // Object flags of a bound object: shown on a HUD, and shown.
    static constexpr uint32_t kObjFlagHUD = 0x800;
    static constexpr uint32_t kObjFlagsBound = 0x880;
    // Projection modes: add the window's position; keep pixels.
    static constexpr unsigned kModeScreen = 0x1;
    static constexpr unsigned kModePixels = 0x2;

    HUD3DWindowBC(HUDWindow* window, const HUD3dWndParam& params);
    virtual ~HUD3DWindowBC() = default;
    HUD3DWindowBC(const HUD3DWindowBC&) = delete;
    HUD3DWindowBC& operator=(const HUD3DWindowBC&) = delete;

    bool GetWndParams(HUD3dWndParam* params) const;
    bool SetWndParams(const HUD3dWndParam* params);

    // -1 unbinds and leaves the object's flags alone; 0x80000001 takes the
    // running logic instance's object (cached into params when given);
    // 0x80000006 the object cached in params (none without).
    void SetObj(GameObjHandle handle, GetObjParams* params);
    // Unbinds and clears the HUD mark on the object and its children.
    void RemoveObj();

    static void GenerateViewMat(BUMatrix& view, BUVector3& eye, const BUMatrix& projection, float aspect,
                                const BUVector3& scale, const BURect& windowRect, const BURect& visibleRect);
    // Fractions of the window (mode 0), pixels in it (2) or on the screen (3).
    void Wnd3DGetScreenCoordFrom3d(unsigned mode, BUVector3 point, BUVector2* out) const;

    HUDWindow* GetWindow() const { return mpWindow; }
    GameObjHandle GetObj() const { return mhObject; }
    const float* GetScale() const { return mafScale; }
    const float* GetCentre() const { return mafCentre; }
    float GetReservedScale() const { return mfReservedScale; }
    float GetFov() const { return mfFov; }
    void SetFov(float fov) { mfFov = fov; }
    // The same scale on the three axes.
    void SetScaling(float scale) { mafScale[0] = mafScale[1] = mafScale[2] = scale; }

protected:
    friend struct HUD3DWindowTestAccess;

    void Take(const HUD3dWndParam& params);

    HUDWindow* mpWindow;
    GameObjHandle mhObject = kNoGameObjHandle;
    float mafScale[3] = {1.0f, 1.0f, 1.0f};
    float mafCentre[2] = {0.5f, 0.5f};
    float mfReservedScale = 1.0f;
    float mfFov = 0.0f;
};
